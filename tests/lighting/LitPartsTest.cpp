/*
 * Checks the parts that litParts builds: the holes of each window, the reason tagged on each, and
 * the corner radius and backing. The tests set the lighting state, the scene's spots and the fakes
 * by hand, then read the outcome through parts(), which asks inside a scene transaction. Most
 * window bounds here are in window-server coordinates while holes are in screen coordinates, so
 * expected holes usually pass through onScreen. Lists are compared in order, so the order in which
 * parts are produced counts too.
 */
#include "LightingFixture.h"

#include "scene/ScreenCoverage.h"

namespace nokto {
namespace {
namespace lit_parts_test {

class LitPartsTest : public LightingFixture {};

TEST_F(LitPartsTest, KeptWindowIsLitWholeOrByItsVideo) {
    desk.defaults().set("streamLayout", Value("videoChat"));
    const WindowInfo player = addWindow(10, "Player", {100, 100, 1200, 800});
    const WindowRect video{140, 140, 800, 450};
    const WindowRect chat{1000, 100, 300, 800};
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::vector<Rect> holes;
        std::vector<double> radii;
    };
    const Rect videoHole = onScreen({141, 141, 798, 448}); // 1 pt clear of the edges, whole points
    const Rect chatHole = onScreen(chat);
    const Case cases[] = {
        {"no video found: the whole window, square", [] {}, {onScreen(player.bounds)}, {0}},
        {"video and chat column: only the video rounded",
         [&] { L().video = VideoFinder::Found{video, video, "", VideoFinder::Step::video, std::nullopt, {}}; },
         {videoHole, chatHole},
         {16, 0}},
        {"video page: nothing rounded",
         [&] {
             // A page step keeps the full 800 x 450 rectangle with square corners, where a video
             // step is drawn in to 798 x 448 and rounded by 16.
             L().video = VideoFinder::Found{video, video, "", VideoFinder::Step::page, std::nullopt, {}};
             L().videoPageLit = true;
         },
         {onScreen(video), chatHole},
         {0, 0}},
        {"still looked for: dark", [&] { L().keptPendingVideoID = player.id; }, {}, {}},
        {"held dark", [&] { L().keptDark = KeptDark{player.id, "media stopped"}; }, {}, {}},
    };
    // The rows share one controller, so whatever an earlier row set is put back first. A
    // keptPendingVideoID left from the "still looked for" row, for example, would keep the "held
    // dark" row dark without keptDark doing anything.
    for (const Case& c : cases) {
        L().kept = player;
        L().video.reset();
        L().videoPageLit = false;
        L().keptPendingVideoID.reset();
        L().keptDark.reset();
        // The chat column is present in every row, but it gets a hole of its own only beside a
        // found video: the first row expects the whole window and nothing more.
        L().chats = {{player.id, chat}};
        c.setup();
        const auto lit = parts();
        EXPECT_EQ(holesOf(lit, player.id), c.holes) << c.name;
        std::vector<double> radii;
        for (const LitPart& p : lit)
            if (p.lit.window.id == player.id)
                radii.push_back(p.lit.cornerRadius);
        EXPECT_EQ(radii, c.radii) << c.name;
    }
}

TEST_F(LitPartsTest, OverlayMasksAreCutOutOfTheVideoUnlessTheWholeWindowShows) {
    const WindowInfo player = addWindow(10, "Player", {100, 100, 1200, 800});
    const WindowRect video{100, 100, 1200, 800};
    L().kept = player;
    // The last field holds the masks. This one runs from y 800 to 900, the bottom 100 pt of the
    // video, which leaves 1200 x 700. The video fills its window here, and its outer edges are not
    // drawn in by 1 pt.
    L().video = VideoFinder::Found{video, video, "", VideoFinder::Step::video, std::nullopt, {{100, 800, 1200, 100}}};
    EXPECT_EQ(holesOf(parts(), player.id), (std::vector<Rect>{onScreen({100, 100, 1200, 700})})) << "controls stay dark";
    // The mask is still set, so the layout setting alone brings the bottom strip back.
    desk.defaults().set("streamLayout", Value("whole"));
    EXPECT_EQ(holesOf(parts(), player.id), (std::vector<Rect>{onScreen(player.bounds)}));
}

TEST_F(LitPartsTest, ReasonsGiveOnePartEach) {
    const WindowInfo kept = addWindow(10, "Player", {0, 0, 800, 600});
    const WindowInfo mail = addWindow(11, "Mail", {900, 0, 800, 600});
    const WindowInfo active = addWindow(12, "Editor", {0, 700, 800, 300});
    L().kept = kept;
    L().active = active;
    // Editor is both active and always lit yet gets the active part alone, whereas kept with spot,
    // and pinned with news, give a part for each reason.
    L().alwaysLitNow = {mail, active};
    L().newsLit = {mail};
    c().scene.spot[kept.id] = SpotEntry{kept, 0};
    const auto lit = parts();
    EXPECT_EQ(tagsOf(lit, mail.id), (std::vector<LitBy>{LitBy::pinned, LitBy::news}));
    EXPECT_EQ(tagsOf(lit, kept.id), (std::vector<LitBy>{LitBy::kept, LitBy::spot}));
    EXPECT_EQ(tagsOf(lit, active.id), (std::vector<LitBy>{LitBy::active}));
}

TEST_F(LitPartsTest, AlwaysLitMediaWindowsShowOnlyTheirVideo) {
    desk.defaults().set("allMedia", Value(true));
    desk.defaults().set("videoOnly", Value(true));
    desk.input().setTrusted(true);
    // The bundle identifier is what makes pid 20 a browser here; pid 21 is not registered as an
    // app.
    desk.addApp({20, "org.mozilla.firefox", "Browser", "/usr/bin/firefox", 0, ActivationPolicy::regular});
    const WindowInfo browser = addWindow(20, "Browser", {0, 0, 1000, 700});
    const WindowInfo player = addWindow(21, "Player", {1000, 0, 900, 700});
    L().alwaysLitNow = {browser, player};
    L().mediaNow.appPIDs = {20, 21};
    // Both processes play media, but only the player has a found video. Its 400 x 300 rectangle
    // loses 1 pt on each side and becomes 398 x 298.
    L().extraVideos[player.id] = VideoFinder::Found{{1100, 100, 400, 300}, {1100, 100, 400, 300}, "",
                                                    VideoFinder::Step::video, std::nullopt, {}};
    const auto lit = parts();
    EXPECT_TRUE(tagsOf(lit, browser.id).empty()) << "a browser playing audio with no video found stays dark";
    EXPECT_EQ(holesOf(lit, player.id), std::vector<Rect>{onScreen({1101, 101, 398, 298})});

    // The state is the same as before, yet the browser goes from no part at all to its whole
    // frame, since the video-only rule no longer applies.
    desk.accessibility().setEnabled(false);
    EXPECT_EQ(holesOf(parts(), browser.id), std::vector<Rect>{onScreen(browser.bounds)}) << "without trust: whole";
}

TEST_F(LitPartsTest, PanelsOfLaunchersAndSystemTools) {
    struct Case {
        const char* name;
        std::string owner;
        WindowRect bounds;
        int layer;
        bool focus;
        bool lit;
    };
    // The rows sit on both sides of each limit: a launcher 180 pt wide is refused and one 220 pt
    // wide taken, and a screenshot tool counts at layer 20 but not at 21. Launchers and system
    // panels also need a focus mode, while the screenshot and dictation rows are lit without one.
    const Case cases[] = {
        {"launcher 180 pt wide", "Alfred", {100, 100, 180, 80}, 3, true, false},
        {"launcher 220 x 80 in a focus mode", "Alfred", {100, 100, 220, 80}, 3, true, true},
        {"launcher 220 x 80 outside", "Alfred", {100, 100, 220, 80}, 3, false, false},
        {"screenshot tool at layer 20", "Screenshot", {100, 100, 400, 300}, 20, false, true},
        {"screenshot tool at layer 21", "Screenshot", {100, 100, 400, 300}, 21, false, false},
        {"system panel covering the screen", "SecurityAgent", {1, 1, 1918, 1078}, 3, true, false},
        {"system panel in a focus mode", "SecurityAgent", {100, 100, 400, 300}, 3, true, true},
        {"dictation panel anywhere", "Superwhisper", {100, 100, 200, 100}, 5, false, true},
        {"panel off the covered screens", "SecurityAgent", {3000, 100, 400, 300}, 3, true, false},
    };
    for (const Case& c : cases) {
        // Each row gets a newly composed program, but the desk is not rebuilt, so the tags are
        // looked up by this row's own window number.
        SetUp();
        setFocusExitsLive(c.focus);
        const WindowInfo w = addWindow(20, c.owner, c.bounds, c.layer);
        const auto lit = parts();
        EXPECT_EQ(tagsOf(lit, w.id), c.lit ? std::vector<LitBy>{LitBy::family} : std::vector<LitBy>{}) << c.name;
    }
}

TEST_F(LitPartsTest, NewsScreensAndEdgeRegions) {
    // The first rectangle is the whole screen. The second equals no screen and leaves no part of
    // its own in the expected list.
    L().newsLitScreens = {{0, 0, 1920, 1080}, {0, 0, 100, 100}};
    // The key decides the backing: dock:1 and launcher:1 are backed, while the menu, the
    // screenshot region and the dock marked hidden are not.
    edges.regions = {{"menu:1", {0, 1050, 1920, 30}},
                     {"dock:1", {0, 0, 1920, 80}},
                     {"dock:2:hidden", {0, 0, 1920, 4}},
                     {"launcher:1", {500, 500, 600, 80}},
                     {"screenshot:1", {10, 10, 300, 300}}};
    auto lit = parts();
    std::vector<std::pair<Rect, bool>> laid;
    for (const LitPart& p : lit) {
        ASSERT_EQ(p.by, LitBy::edge);
        // An edge part belongs to no window, which window number 0 expresses.
        EXPECT_EQ(p.lit.window.id, 0u);
        laid.push_back({p.lit.hole, p.lit.backed});
    }
    EXPECT_EQ(laid, (std::vector<std::pair<Rect, bool>>{{{0, 0, 1920, 1080}, false},
                                                         {{0, 1050, 1920, 30}, false},
                                                         {{0, 0, 1920, 80}, true},
                                                         {{0, 0, 1920, 4}, false},
                                                         {{500, 500, 600, 80}, true},
                                                         {{10, 10, 300, 300}, false}}));
    // Of the six parts above, the news screen goes and the five edge regions stay.
    setFocusExitsLive(true);
    lit = parts();
    EXPECT_EQ(lit.size(), 5u) << "news screens only outside the focus modes";
}

TEST_F(LitPartsTest, CompanionsOfAnchorsAreLitAsFamily) {
    const WindowInfo doc = addWindow(10, "Editor", {0, 0, 800, 600});
    const WindowInfo sheet = addWindow(10, "Editor", {100, 0, 400, 300});
    L().alwaysLitNow = {doc};
    // The fake names the sheet as a companion in both halves of the test, so the focus mode is the
    // only difference between them.
    modes.companionsOf[doc.id] = {sheet};
    EXPECT_TRUE(tagsOf(parts(), sheet.id).empty()) << "a pinned window brings companions only in a focus mode";
    setFocusExitsLive(true);
    EXPECT_EQ(tagsOf(parts(), sheet.id), std::vector<LitBy>{LitBy::family});
}

TEST_F(LitPartsTest, CustomModePartsSkipVanishedCompanionsAndLightPanelsAlways) {
    const WindowInfo keep = addWindow(10, "Editor", {0, 0, 800, 600});
    const WindowInfo gone = addWindow(10, "Editor", {100, 0, 400, 300});
    const WindowInfo launcher = addWindow(30, "Raycast", {600, 300, 500, 300}, 23);
    c().blackout.customRunning = true;
    modes.custom.windows = {gone, keep};
    modes.custom.actions = {{keep.id, CustomAction::keep}, {gone.id, CustomAction::vanish}};
    // The vanishing window now has two ways to be lit, as a listed window and as a companion of
    // the kept one; its vanish action has to close both.
    modes.companionsOf[keep.id] = {gone};
    const auto lit = parts();
    EXPECT_EQ(tagsOf(lit, keep.id), std::vector<LitBy>{LitBy::pinned});
    EXPECT_EQ(tagsOf(lit, gone.id), std::vector<LitBy>{}) << "vanished companion";
    EXPECT_EQ(tagsOf(lit, launcher.id), std::vector<LitBy>{LitBy::family}) << "launcher kept though no focus mode";
    std::optional<WindowInfo> seen;
    // The scene is looked up inside a transaction, and the window is copied out for the comparison
    // after it ends.
    inScene([&] { seen = c().sceneWindow(launcher.id); });
    EXPECT_EQ(seen, launcher) << "Custom mode's scene still holds the launcher panel above layer 20";
}

} // namespace
} // anonymous namespace
} // namespace nokto
