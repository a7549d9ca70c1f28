// The chat column beside a found video, over simulated page trees, through the program as composed.
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "video/ChatColumnFinder.h"
#include "video/VideoDetection.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace nokto {
namespace {
namespace chat_column_finder_test {

using json = nlohmann::json;

constexpr pid_t streamPid = 710;
// The video ends at x = 40 + 960 = 1000 and the page at 1400, which leaves a 400 pt strip on the
// right. The site rule's expected column, {1000, 100, 400, 800}, is that strip over the page's
// full height.
const WindowRect bounds{0, 0, 1400, 900};
const WindowRect page{0, 100, 1400, 800};
const WindowRect video{40, 140, 960, 540};

json chatNode(const std::string& role, const WindowRect& r, json classes = json::array(), json children = json::array()) {
    return json{{"role", role}, {"frame", {{r.x, r.y}, {r.width, r.height}}}, {"classes", classes}, {"children", children}};
}

// The video goes in as the page's first child, so every fixture has it in the tree ahead of the
// chat candidates.
json streamWindow(json content) {
    content.insert(content.begin(), chatNode("AXVideo", video));
    json web = chatNode("AXWebArea", page, json::array(), content);
    return {{"windows", {chatNode("AXWindow", bounds, json::array(), {web})}}};
}

// A marked element gives the column only if its size and place fit: the panel is cut to the 600 pt
// its scroll area shows, while 120 pt of width or covering half the video rules it out. A strong
// mark on a 30 pt strip yields the embedded frame around it. With no mark, only a hint naming a
// chat site helps, in any letter case.
TEST(ChatColumnFinderTest, ChatColumns) {
    struct Case {
        const char* name;
        json fixture;
        std::string hint;
        std::optional<WindowRect> chat;
    };
    const Case cases[] = {
        {"a side panel marked chat-room, clipped to its scroll area",
         streamWindow({chatNode("AXScrollArea", {1040, 120, 340, 600}, json::array(),
                                {chatNode("AXGroup", {1040, 100, 340, 700}, {"chat-room"})})}),
         "", WindowRect{1040, 120, 340, 600}},
        {"live-chat only 120 pt wide", streamWindow({chatNode("AXGroup", {1040, 120, 120, 600}, {"live-chat"})}), "",
         std::nullopt},
        {"chat covering half the video", streamWindow({chatNode("AXGroup", {40, 140, 480, 540}, {"chat"})}), "",
         std::nullopt},
        {"an embedded chat frame with a thin strong element",
         streamWindow({chatNode("AXWebArea", {1030, 120, 350, 700}, json::array(),
                                {chatNode("AXGroup", {1030, 130, 300, 30}, {"live-chat"})})}),
         "", WindowRect{1030, 120, 350, 700}},
        {"an unmarked page on a chat site", streamWindow({chatNode("AXGroup", {1010, 200, 300, 400}, {"list"})}),
         "Streamer - TIKTOK", WindowRect{1000, 100, 400, 800}},
        {"an unmarked page elsewhere", streamWindow({chatNode("AXGroup", {1010, 200, 300, 400}, {"list"})}),
         "Streamer - Video site", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new desk and program for each row keep one fixture's tree and results out of the next.
        // The desk is declared first so that it outlives the program built on its platform.
        SimDesktop desk;
        auto program = composeProgram(desk.platform());
        desk.accessibility().loadApp(streamPid, c.fixture);
        EXPECT_EQ(program->controller().videoDetection().chatColumn(streamPid, c.hint, bounds, video), c.chat);
    }
}

TEST(ChatColumnFinderTest, AnEmptyWordListLeavesOnlyTheSiteRule) {
    SimDesktop desk;
    auto program = composeProgram(desk.platform());
    // The list is emptied after the program is composed and must still take effect. The
    // "chat-room" panel that would otherwise match is then ignored.
    desk.defaults().set("chatMatch", Value(Value::Array{}));
    desk.accessibility().loadApp(streamPid, streamWindow({chatNode("AXGroup", {1040, 120, 340, 600}, {"chat-room"})}));
    VideoDetection& finder = program->controller().videoDetection();
    EXPECT_FALSE(finder.chatColumn(streamPid, "", bounds, video));
    // The answer is the strip beside the video, not the panel's own {1040, 120, 340, 600}, which
    // shows that the hint and not the mark produced it.
    EXPECT_EQ(finder.chatColumn(streamPid, "kick", bounds, video), (WindowRect{1000, 100, 400, 800}));
}

// The column runs from the video's right edge to the page's: 1450 - 850 = 600 pt is the widest
// accepted, and moving the video's edge to 849 makes it 601 and gives nothing.
TEST(ChatColumnFinderTest, TheColumnBesideTheVideoHasItsLimits) {
    const WindowRect inside{1010, 200, 300, 400};
    EXPECT_EQ(chatColumnBesideVideo({inside}, {0, 100, 850, 480}, {0, 100, 1450, 800}),
              (WindowRect{850, 100, 600, 800}));
    EXPECT_FALSE(chatColumnBesideVideo({inside}, {0, 100, 849, 480}, {0, 100, 1450, 800})) << "601 pt wide";
    // Tokens are lower-cased and split at underscores as well as hyphens, so class names written
    // in different styles compare equal.
    EXPECT_EQ(textTokens("Live_Chat-room"), (std::vector<std::string>{"live", "chat", "room"}));
}

} // namespace
} // anonymous namespace
} // namespace nokto
