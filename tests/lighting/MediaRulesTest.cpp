/*
 * Tests which windows, and which parts of a window, stay lit because they play media. The tests
 * fill the state behind L() by hand, with the playing processes in mediaNow.appPIDs, set switches
 * in the simulated defaults, then ask c() and compare rectangles or window numbers. Three of the
 * four rule functions are called inside inScene, while mediaVideoWindows is called directly.
 */
#include "LightingFixture.h"

namespace nokto {
namespace {
namespace media_rules_test {

class MediaRulesTest : public LightingFixture {
protected:
    // The result leaves the lambda through out, so inScene has to run its callback before it
    // returns.
    std::vector<WindowRect> stream(const WindowInfo& w, std::optional<WindowRect> video) {
        std::vector<WindowRect> out;
        inScene([&] { out = c().streamLitParts(w, video); });
        return out;
    }
    // Keeps the order of its input, so comparing the result checks front-to-back order as well as
    // membership.
    static std::vector<std::uint32_t> ids(const std::vector<WindowInfo>& windows) {
        std::vector<std::uint32_t> out;
        for (const WindowInfo& w : windows)
            out.push_back(w.id);
        return out;
    }
};

TEST_F(MediaRulesTest, StreamPartsByLayout) {
    const WindowInfo w{9, 10, "Player", {100, 100, 1000, 700}, 0};
    L().chats[w.id] = {2000, 100, 300, 700}; // outside the window
    struct Case {
        const char* name;
        bool videoOnly;
        std::string layout;
        std::optional<WindowRect> video;
        std::vector<WindowRect> expected;
    };
    // The window spans 100 to 1100 across. A video at 140 to 940 loses 1 pt per side, giving 141
    // to 939, width 798. At the left edge it loses 2 pt there, giving 102 to 899. From 140.5 the
    // inset gives 141.5 to 939.5, rounded inward to 142 to 939, width 797. A width of 151 would
    // shrink to 149, under 150, so that video stays as it is. A missing video lights the whole
    // window, but a present one of zero size lights nothing.
    const Case cases[] = {
        {"video only off", false, "video", WindowRect{140, 140, 800, 450}, {w.bounds}},
        {"no video found", true, "video", std::nullopt, {w.bounds}},
        {"zero video lights nothing", true, "video", WindowRect{}, {}},
        {"40 pt inside: 1 pt clear", true, "video", WindowRect{140, 140, 800, 450}, {{141, 141, 798, 448}}},
        {"against the left edge: 2 pt", true, "video", WindowRect{100, 140, 800, 450}, {{102, 141, 797, 448}}},
        {"fractions to whole points", true, "video", WindowRect{140.5, 140.5, 800, 450}, {{142, 142, 797, 447}}},
        {"160 pt square is not inset", true, "video", WindowRect{140, 140, 160, 160}, {{140, 140, 160, 160}}},
        {"inset would leave under 150 pt", true, "video", WindowRect{140, 140, 151, 400}, {{140, 140, 151, 400}}},
        {"video outside the window", true, "video", WindowRect{3000, 0, 800, 450}, {w.bounds}},
        {"whole layout", true, "whole", WindowRect{140, 140, 800, 450}, {w.bounds}},
        {"chat column outside: video alone", true, "videoChat", WindowRect{140, 140, 800, 450}, {{141, 141, 798, 448}}},
    };
    // Here c is the Case and hides the fixture's c(), so the rule is reached through stream().
    for (const Case& c : cases) {
        desk.defaults().set("videoOnly", Value(c.videoOnly));
        desk.defaults().set("streamLayout", Value(c.layout));
        EXPECT_EQ(stream(w, c.video), c.expected) << c.name;
    }
}

TEST_F(MediaRulesTest, MediaVideoWindowsAreAlwaysLitPlayersOfOtherApps) {
    desk.defaults().set("allMedia", Value(true));
    desk.defaults().set("videoOnly", Value(true));
    desk.defaults().set("alwaysLitApps", Value("org.listed"));
    desk.input().setTrusted(true);
    desk.addApp({21, "org.listed", "Listed", "", 0, ActivationPolicy::regular});
    const WindowInfo plays{1, 20, "Tube", {0, 0, 800, 600}, 0};
    const WindowInfo listed{2, 21, "Listed", {0, 0, 800, 600}, 0};
    const WindowInfo pinned{3, 22, "Pinned", {0, 0, 800, 600}, 0};
    const WindowInfo floating{4, 23, "Float", {0, 0, 800, 600}, 3};
    const WindowInfo kept{5, 24, "Kept", {0, 0, 800, 600}, 0};
    const WindowInfo silent{6, 25, "Quiet", {0, 0, 800, 600}, 0};
    c().keep.pins->toggle(pinned.id);
    // Each window but the first fails one condition: listed by app, pinned, on layer 3, the kept
    // window, or of a process that isn't playing. Their sizes are equal so that size can't decide.
    L().alwaysLitNow = {plays, listed, pinned, floating, kept, silent};
    L().kept = kept;
    L().mediaNow.appPIDs = {20, 21, 22, 23, 24};
    EXPECT_EQ(ids(c().mediaVideoWindows()), std::vector<std::uint32_t>{1});
    // The windows and playing processes stay the same; turning accessibility off is enough to
    // empty the answer.
    desk.accessibility().setEnabled(false);
    EXPECT_TRUE(c().mediaVideoWindows().empty());
}

TEST_F(MediaRulesTest, OneMediaWindowPerProcess) {
    desk.defaults().set("allMedia", Value(true));
    const WindowInfo kept = addWindow(10, "Kept", {0, 0, 800, 600});
    const WindowInfo first = addWindow(20, "Tube", {900, 0, 800, 600});
    const WindowInfo second = addWindow(20, "Tube", {900, 620, 800, 400});
    L().mediaNow.appPIDs = {10, 20};
    std::vector<WindowInfo> got;
    const auto read = [&] { inScene([&] { got = c().allMediaWindows(); }); };
    read();
    EXPECT_TRUE(got.empty()) << "nothing without a kept window";
    L().kept = kept;
    read();
    EXPECT_EQ(ids(got), std::vector<std::uint32_t>{second.id}) << "front-most candidate of the process";
    // The preference beats stacking order: first lies behind second, yet it is returned. Process
    // 99 isn't playing, so the same read must also drop its entry.
    L().preferredMediaWindowByPID[20] = first.id;
    L().preferredMediaWindowByPID[99] = 7;
    read();
    EXPECT_EQ(ids(got), std::vector<std::uint32_t>{first.id});
    EXPECT_FALSE(L().preferredMediaWindowByPID.count(99)) << "pruned to the playing processes";
    L().darkMediaWindows[first.id] = {20, "no video is visible and no audio is playing"};
    read();
    EXPECT_EQ(ids(got), std::vector<std::uint32_t>{second.id}) << "the preferred window is held dark";
    // The test leaves the entry in darkMediaWindows alone; audio from process 20 is enough to lift
    // its effect, and the preference for first applies again.
    L().mediaNow.audioPIDs = {20};
    read();
    EXPECT_EQ(ids(got), std::vector<std::uint32_t>{first.id}) << "a candidate again once its process has audio";
}

TEST_F(MediaRulesTest, FloatingPlayers) {
    desk.defaults().set("allFloating", Value(true));
    desk.addApp({30, "com.apple.PIPAgent", "PIP", "", 0, ActivationPolicy::accessory});
    const WindowInfo full = addWindow(20, "Tube", {0, 0, 1920, 1080}, 3);
    const WindowInfo small = addWindow(20, "Tube", {100, 100, 480, 270}, 3);
    const WindowInfo pip = addWindow(30, "PIP", {700, 100, 480, 270}, 3);
    const WindowInfo quiet = addWindow(40, "Other", {1300, 100, 480, 270}, 3);
    L().mediaNow.appPIDs = {20};
    std::vector<WindowInfo> got;
    inScene([&] { got = c().floatingPlayerWindows(); });
    // Process 30 isn't in appPIDs; its window is accepted as a player of com.apple.PIPAgent. The
    // 1920 x 1080 window is left out although its process plays, and the one of process 40 because
    // its process doesn't. The window added later comes first.
    EXPECT_EQ(ids(got), (std::vector<std::uint32_t>{pip.id, small.id}));
    (void)full;
    (void)quiet;
}

} // namespace
} // anonymous namespace
} // namespace nokto
