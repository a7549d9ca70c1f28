// The video finder over simulated accessibility trees, through the program as composed: each case is a
// small page tree and what the search must answer.
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "video/ElementReads.h"
#include "video/VideoDetection.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace nokto {
namespace {
namespace video_finder_test {

using json = nlohmann::json;
using Step = VideoFinder::Step;

constexpr pid_t browserPid = 700;
// findVideo is given these bounds to pick out the window element, so a fixture's window has to
// match them.
const WindowRect windowBounds{0, 0, 1200, 800};
// Starts 80 pt below the window's top. It is also the answer of the last step, when neither a
// video nor a player is found.
const WindowRect pageFrame{0, 80, 1200, 720};

json frame(const WindowRect& r) { return json::array({{r.x, r.y}, {r.width, r.height}}); }

// The role, frame and children arguments overwrite the same keys in extra, so extra can only add
// attributes. Children default to an empty array, not to null.
json node(const std::string& role, const WindowRect& r, json children = json::array(), json extra = json::object()) {
    json n = extra;
    n["role"] = role;
    n["frame"] = frame(r);
    n["children"] = std::move(children);
    return n;
}

// The role description is always set here, while extra can still carry an id for later lookup.
json video(const WindowRect& r, json extra = json::object()) {
    extra["roleDescription"] = "video";
    return node("AXVideo", r, json::array(), extra);
}

// An element with no sign of video of its own; what the search makes of it depends on its classes,
// its children and its size.
json group(const WindowRect& r, json children = json::array(), json classes = json::array()) {
    return node("AXGroup", r, std::move(children), {{"classes", classes}, {"roleDescription", "group"}});
}

json emptyGroup(const WindowRect& r) {
    return node("AXGroup", r, json::array(), {{"subrole", "AXEmptyGroup"}, {"roleDescription", "group"}});
}

// A browser window whose page area holds `content`.
json browserWindow(json content) {
    // Content has to be an array of nodes. A braced list with a single node already becomes one in
    // nlohmann::json, so callers can write {video(player)}.
    json page = node("AXWebArea", pageFrame, std::move(content), {{"roleDescription", "HTML content"}, {"id", "page"}});
    json window = node("AXWindow", windowBounds, json::array({page}), {{"title", "Talk - Chromium"}, {"id", "window"}});
    return json{{"windows", json::array({window})}};
}

// The program is composed but not launched, since the tests call the finder directly and need
// neither a black-out nor media.
class VideoFinderTest : public ::testing::Test {
protected:
    VideoFinderTest() : program(composeProgram(desk.platform())) {}

    VideoDetection& finder() { return program->controller().videoDetection(); }
    // Loads a new tree under the same pid on each call, so elements looked up for an earlier
    // fixture must not be used afterwards.
    VideoFinder::Result find(const json& fixture) {
        desk.accessibility().loadApp(browserPid, fixture);
        return finder().findVideo(browserPid, windowBounds);
    }

    SimDesktop desk;
    std::unique_ptr<Program> program;
};

// One page tree with its expected answer; masks is the number of areas that lie over the video and
// are left out of it.
struct WalkCase {
    const char* name;
    json fixture;
    std::optional<Step> step; // none: nothing found
    std::string label;
    WindowRect frame;
    std::size_t masks = 0;
};

std::vector<WalkCase> walkCases() {
    const WindowRect player{100, 120, 800, 450};
    std::vector<WalkCase> cases;
    cases.push_back({"video tag", browserWindow({video(player)}), Step::video, "AXVideo/video", player});
    // The wrapper is described as video playback and is larger, yet the answer is the video inside
    // it, marked by the "inner" in the label.
    cases.push_back({"wrapper with inner video",
                     browserWindow({node("AXGroup", {90, 110, 820, 470}, json::array({video(player)}),
                                         {{"roleDescription", "video playback"}})}),
                     Step::video, "AXVideo/video inner", player});
    // The video spans x from 100 to 1100 and its container from 150 to 1050, so the answer is the
    // visible part, 900 wide.
    cases.push_back({"cropping container",
                     browserWindow({group({150, 120, 900, 560}, {video({100, 120, 1000, 560})})}), Step::video,
                     "AXVideo/video", {150, 120, 900, 560}});
    // The first video is almost six times as large (1100 x 640 against 400 x 300), so size alone
    // would choose the wrong one.
    cases.push_back({"pointer-events-none ancestor loses to a smaller plain video",
                     browserWindow({group({0, 80, 1200, 700}, {video({0, 80, 1100, 640})}, {"pointer-events-none"}),
                                    video({100, 120, 400, 300})}),
                     Step::video, "AXVideo/video", {100, 120, 400, 300}});
    // With no video element in the tree, the group that carries the controls stands for the
    // player, and the result is the wider player step rather than a video.
    cases.push_back({"media controls only",
                     browserWindow({group({100, 120, 640, 360}, {node("AXButton", {110, 430, 40, 40})},
                                          {"media-controls-bar"})}),
                     Step::player, "step 2: media controls", {100, 120, 640, 360}});
    // A web area inside the page's own web area is taken for an embedded player.
    cases.push_back({"embedded page",
                     browserWindow({node("AXWebArea", {100, 120, 640, 360},
                                         {node("AXStaticText", {110, 130, 100, 20})}, {{"roleDescription", "HTML content"}})}),
                     Step::player, "step 2: embedded page", {100, 120, 640, 360}});
    cases.push_back({"empty group of video size", browserWindow({emptyGroup({280, 200, 640, 360})}), Step::video,
                     "AXGroup/AXEmptyGroup video", {280, 200, 640, 360}});
    // The empty group nearly fills the page. Here the surrounding player and its play and volume
    // controls stand behind it, which the label shows.
    cases.push_back({"empty group inside a player with controls",
                     browserWindow({group({40, 100, 1120, 690},
                                          {emptyGroup({60, 110, 1080, 660}), group({60, 740, 300, 30}, {}, {"play-btn"}),
                                           group({400, 740, 100, 30}, {}, {"volume-bar"})},
                                          {"player"})}),
                     Step::video, "AXGroup/AXEmptyGroup player video", {60, 110, 1080, 660}});
    // Has a media controls class like the case above, but the second class marks it as audio, so
    // the search falls through to the page area.
    cases.push_back({"audio player is no player",
                     browserWindow({group({100, 120, 640, 360}, {}, {"media-controls", "spotify-bar"})}), Step::page,
                     "step 3: the page area", pageFrame});
    // Three links inside outweigh the media controls class, so the group is read as a list and not
    // as a player.
    cases.push_back({"link list is no player",
                     browserWindow({group({100, 120, 640, 360},
                                          {node("AXLink", {110, 130, 80, 20}), node("AXLink", {110, 160, 80, 20}),
                                           node("AXLink", {110, 190, 80, 20})},
                                          {"media-controls"})}),
                     Step::page, "step 3: the page area", pageFrame});
    // The 34 x 34 group at (848, 123) encloses the 30 x 30 button at (850, 125), so the two
    // toggles yield a single mask.
    cases.push_back({"chat toggles over the video",
                     browserWindow({video(player), node("AXButton", {850, 125, 30, 30}, json::array(), {{"title", "Show chat"}}),
                                    node("AXGroup", {848, 123, 34, 34}, json::array(), {{"classes", {"chat-toggle"}}})}),
                     Step::video, "AXVideo/video", player, 1});
    // Runs from 50 to 840 while the page runs from 80 to 800, so it sticks out at both ends and is
    // not accepted as a video.
    cases.push_back({"portrait video past the page",
                     browserWindow({video({400, 50, 300, 790})}), Step::page, "step 3: the page area", pageFrame});
    return cases;
}

TEST_F(VideoFinderTest, FixtureTreesGiveTheirVideo) {
    for (const WalkCase& c : walkCases()) {
        SCOPED_TRACE(c.name);
        const VideoFinder::Result result = find(c.fixture);
        // A result fills video for a real match and widened for the fallback steps, never both, so
        // one reference can stand for either.
        const std::optional<VideoFinder::Found>& found = result.video ? result.video : result.widened;
        if (!c.step) {
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_FALSE(result.video && result.widened);
        EXPECT_EQ(found->step, *c.step);
        EXPECT_EQ(result.video.has_value(), *c.step == Step::video);
        EXPECT_EQ(found->label, c.label);
        EXPECT_EQ(found->frame, c.frame);
        EXPECT_EQ(found->overlayMasks.size(), c.masks);
        EXPECT_EQ(found->overlayMaskElements.size(), c.masks);
    }
}

TEST_F(VideoFinderTest, TheMatchedElementsAreNamed) {
    json inner = video({100, 120, 800, 450});
    inner["id"] = "inner";
    json cropper = group({150, 120, 700, 450}, {inner});
    cropper["id"] = "cropper";
    // The video spans x from 100 to 900 and the cropper from 150 to 850, which leaves 700 from
    // 150. The raw frame already has this cut, whereas clip is the page area and not the cropper.
    const auto result = find(browserWindow({cropper}));
    ASSERT_TRUE(result.video);
    EXPECT_EQ(result.video->element, desk.accessibility().element("inner"));
    EXPECT_EQ(result.video->clipElement, desk.accessibility().element("cropper"));
    EXPECT_EQ(result.video->clipElements, std::vector<AXElement>{desk.accessibility().element("cropper")});
    EXPECT_EQ(result.video->clip, pageFrame);
    EXPECT_EQ(result.video->rawFrame, (WindowRect{150, 120, 700, 450}));
}

TEST_F(VideoFinderTest, NoWindowElementNoResult) {
    desk.accessibility().loadApp(browserPid, browserWindow({video({100, 120, 800, 450})}));
    // No window element has these bounds, so there is no tree to search and not even the page area
    // is offered.
    const auto result = finder().findVideo(browserPid, {300, 300, 500, 400});
    EXPECT_FALSE(result.video);
    EXPECT_FALSE(result.widened);
}

TEST_F(VideoFinderTest, TheLimitsCutTheWalk) {
    // Forty-two nested groups: the video below them lies past the depth limit.
    json deep = video({100, 120, 800, 450});
    // Each group is as large as the page, so it is the depth and not a crop that hides the video.
    for (int i = 0; i < 42; ++i)
        deep = group({0, 80, 1200, 720}, {deep});
    // 8000 elements before the video: it is never read.
    json many = json::array();
    // Siblings are read in order, so these small texts use up the limit before the video's turn
    // comes.
    for (int i = 0; i < 8000; ++i)
        many.push_back(node("AXStaticText", {10, 100, 5, 5}));
    many.push_back(video({100, 120, 800, 450}));
    // Three elements in a row that never answer end the walk; two do not.
    const auto silent = [] { return node("AXGroup", {10, 90, 300, 300}, json::array(), {{"timesOut", true}}); };
    json three = json::array({silent(), silent(), silent(), video({100, 120, 800, 450})});
    json two = json::array({silent(), silent(), video({100, 120, 800, 450})});
    json hungWindow = browserWindow({video({100, 120, 800, 450})});
    // Set on the finished tree, because here the window itself is silent, not something below the
    // page.
    hungWindow["windows"][0]["timesOut"] = true;

    struct Case {
        const char* name;
        json fixture;
        bool videoFound;
    } cases[] = {{"depth 40", browserWindow({deep}), false},
                 {"8000 elements", browserWindow(many), false},
                 {"three time-outs in a row", browserWindow(three), false},
                 {"two time-outs in a row", browserWindow(two), true},
                 {"the window element times out", hungWindow, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only video is compared; whether a fallback is offered after a cut walk is left open.
        EXPECT_EQ(find(c.fixture).video.has_value(), c.videoFound);
    }
}

TEST_F(VideoFinderTest, ALargeVideoEndsTheWalkSoon) {
    json content = json::array({video({100, 120, 800, 450})});
    // Forty siblings at 0.05 s each would take 2 s to read, so a walk that went on to the end
    // would show in the clock.
    for (int i = 0; i < 40; ++i)
        content.push_back(node("AXGroup", {10.0 + i, 700, 200, 60}, json::array(), {{"delay", 0.05}}));
    const Seconds start = desk.runLoop().uptime();
    const auto result = find(browserWindow(content));
    ASSERT_TRUE(result.video);
    // Allows a limit of 0.45 s plus one read already under way when it passes, and a hair for
    // rounding.
    EXPECT_LE(desk.runLoop().uptime() - start, 0.45 + 0.05 + 1e-9);
    // The walk does not stop at the first large video either; it goes on for a while in case
    // something better follows.
    EXPECT_GT(desk.runLoop().uptime() - start, 0.4);
}

TEST_F(VideoFinderTest, TheUsersWordsReplaceTheBuiltInOnes) {
    // The word is written in capitals and the class as "Video", so matching ignores case. A plain
    // group then counts as a video by its class alone.
    desk.defaults().set("videoMatch", Value(Value::Array{Value("VIDEO")}));
    json classed = group({100, 120, 800, 450}, {}, {"Video"});
    const auto byClass = find(browserWindow({classed}));
    ASSERT_TRUE(byClass.video);
    EXPECT_EQ(byClass.video->frame, (WindowRect{100, 120, 800, 450}));
    desk.defaults().set("videoMatch", Value(Value::Array{Value("vid")}));
    // The word and the class are equal here and still give no video, so a match of the text is not
    // enough by itself.
    EXPECT_FALSE(find(browserWindow({group({100, 120, 800, 450}, {}, {"vid"})})).video);
}

TEST_F(VideoFinderTest, RefreshFollowsAMovedVideoAndKeepsATallOneSteady) {
    json v = video({100, 120, 800, 450});
    v["id"] = "video";
    auto found = find(browserWindow({v}));
    ASSERT_TRUE(found.video);
    SimAccessibility& ax = desk.accessibility();
    // Moved 100 pt down but still inside the page, which ends at 800, so refreshing needs no new
    // search: it reads the remembered elements again.
    ax.setFrame(ax.element("video"), WindowRect{100, 220, 800, 450});
    const auto moved = finder().refreshVideo(browserPid, *found.video, windowBounds);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->frame, (WindowRect{100, 220, 800, 450}));
    EXPECT_EQ(moved->clip, pageFrame);
    EXPECT_EQ(moved->label, found.video->label);
    EXPECT_EQ(moved->step, Step::video);

    // A portrait video as tall as the page that now runs 10 pt past its bottom keeps its frame.
    json tall = video({400, 80, 360, 720});
    tall["id"] = "tall";
    // The result is replaced along with the tree, because refreshing works on the elements stored
    // in it.
    found = find(browserWindow({tall}));
    ASSERT_TRUE(found.video);
    // The bottom now lies at 810, past the page's 800. Cutting it there would make the frame jump,
    // so the old one is kept.
    ax.setFrame(ax.element("tall"), WindowRect{400, 90, 360, 720});
    const auto steady = finder().refreshVideo(browserPid, *found.video, windowBounds);
    ASSERT_TRUE(steady);
    EXPECT_EQ(steady->frame, found.video->frame);

    // A gone element is a miss.
    ax.remove(ax.element("tall"));
    EXPECT_FALSE(finder().refreshVideo(browserPid, *found.video, windowBounds));
}

TEST_F(VideoFinderTest, RefreshMeasuresTheChatTogglesAgain) {
    json button = node("AXButton", {850, 125, 30, 30}, json::array(), {{"title", "Show chat"}, {"id", "toggle"}});
    const auto found = find(browserWindow({video({100, 120, 800, 450}), button}));
    ASSERT_TRUE(found.video);
    ASSERT_EQ(found.video->overlayMasks.size(), 1u);
    SimAccessibility& ax = desk.accessibility();
    // At 30 x 90 the element no longer passes for a toggle, so refreshing drops its mask instead
    // of keeping the remembered one.
    ax.setFrame(ax.element("toggle"), WindowRect{850, 125, 30, 90});
    const auto refreshed = finder().refreshVideo(browserPid, *found.video, windowBounds);
    ASSERT_TRUE(refreshed);
    EXPECT_TRUE(refreshed->overlayMasks.empty());
}

TEST_F(VideoFinderTest, TheContentKeyChangesWithThePage) {
    json v = video({100, 120, 800, 450});
    v["id"] = "video";
    const auto found = find(browserWindow({v}));
    ASSERT_TRUE(found.video);
    // Refreshes once and returns the content key handed to the callback. The area passed with it
    // is the pid followed by the window's x, y, width and height.
    const auto keyNow = [&] {
        std::string key;
        VideoFinder::refresh(VideoFinder::Services{desk.accessibility(), desk.runLoop(), desk.defaults()}, browserPid,
                             *found.video, windowBounds,
                             [&](const std::string& k, const std::string& area) {
                                 key = k;
                                 EXPECT_EQ(area, "700:0,0,1200,800");
                             });
        return key;
    };
    const std::string first = keyNow();
    // Nothing changed in between, so the key must not change either; a key that wavered would look
    // like new content each time.
    EXPECT_EQ(keyNow(), first);
    // Only the window's title differs; the video's element and frame are as before.
    desk.accessibility().setTitle(desk.accessibility().element("window"), "Another talk - Chromium");
    EXPECT_NE(keyNow(), first);
}

TEST(ElementReadsTest, BadAnswersGiveEmptyFields) {
    SimDesktop desk;
    // Adds the id by which the element is looked up to the attributes under test.
    const auto leaf = [](const char* id, json extra) {
        extra["id"] = id;
        return extra;
    };
    // Each leaf but the last gives one kind of bad answer, and the last is a complete one for
    // comparison.
    desk.accessibility().loadApp(
        3, {{"windows",
             {{{"role", "AXWindow"},
               {"frame", frame({0, 0, 800, 600})},
               {"children",
                {leaf("wrong types", {{"role", 7}, {"subrole", true}, {"classes", {"a", 3}}, {"title", "t"}}),
                 leaf("seven values", {{"role", "AXGroup"}, {"frame", frame({1, 2, 3, 4})}, {"valueCount", 7}}),
                 leaf("position only", {{"role", "AXGroup"}, {"position", {5, 6}}}),
                 leaf("hung", {{"role", "AXGroup"}, {"timesOut", true}}),
                 leaf("good", {{"role", "AXGroup"}, {"classes", {"x"}}, {"frame", frame({1, 2, 3, 4})}})}}}}}});
    SimAccessibility& ax = desk.accessibility();
    const auto read = [&](const char* id) { return VideoFinder::readAttrs(ax, ax.element(id)); };

    const auto wrong = read("wrong types");
    EXPECT_EQ(wrong.role, "");
    EXPECT_EQ(wrong.subrole, "");
    // One entry that is not a string empties the whole class list, while the title, which is well
    // formed, is still read.
    EXPECT_TRUE(wrong.classes.empty());
    EXPECT_EQ(wrong.title, "t");
    const auto seven = read("seven values");
    // An answer with the wrong number of values is dropped as a whole, so even its valid role is
    // lost. It counts as a bad answer, not as a time-out.
    EXPECT_EQ(seven.role, "");
    EXPECT_FALSE(seven.frame);
    EXPECT_FALSE(seven.timedOut);
    // A position without a size is not enough for a frame.
    EXPECT_FALSE(read("position only").frame);
    // Time-outs are flagged apart from other failures, because several in a row end the walk.
    EXPECT_TRUE(read("hung").timedOut);
    const auto good = read("good");
    EXPECT_EQ(good.frame, (WindowRect{1, 2, 3, 4}));
    EXPECT_EQ(good.classes, std::vector<std::string>{"x"});

    // A gone element keeps its handle; its reads fail.
    const AXElement gone = ax.element("good");
    ax.remove(gone);
    EXPECT_EQ(VideoFinder::readAttrs(ax, gone).role, "");
    EXPECT_FALSE(VideoFinder::readAttrs(ax, gone).timedOut);
}

} // namespace
} // anonymous namespace
} // namespace nokto
