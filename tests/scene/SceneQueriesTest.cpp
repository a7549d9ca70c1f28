/*
 * Checks the queries that hand out a transaction's windows, the conversion of window rectangles to
 * screen rectangles, and the filter that drops see-through windows covering a whole screen. Most
 * tests go through the simulated desktop, and one builds a second program whose hit test is
 * scripted, so that the filter's sampling can be steered point by point. The filter remembers its
 * verdicts and the windows it has sampled in the scene, across transactions. The time between two
 * calls therefore decides whether a window is judged again or keeps its verdict.
 */
#include "program/Composition.h"
#include "SceneFixture.h"

#include <functional>

namespace nokto {
namespace {
namespace scene_queries_test {

using SceneQueriesTest = SceneFixture;

// The three lists are filled from one snapshot and narrow in different ways. A 100 by 80 palette
// is visible but missing from sceneWindows, and it can be selected just when its app has no large
// window to pick instead.
TEST_F(SceneQueriesTest, SelectableWindowsLeaveOutPalettesOfAppsWithALargeWindow) {
    const auto big = addWindow(100, "Editor", {0, 0, 800, 600});
    const auto palette = addWindow(100, "Editor", {900, 0, 100, 80});
    const auto lonePalette = addWindow(200, "Picker", {900, 200, 100, 80});
    const auto sliver = addWindow(300, "Bar", {900, 400, 20, 200});
    const auto warning = addWindow(400, "universalAccessAuthWarn", {0, 700, 400, 300});
    const auto dock = addWindow(500, "Dock", {0, 1000, 1920, 80}, 20);
    const auto cursor = addWindow(600, "CursorUIViewService", {1000, 600, 300, 300});
    const auto capture = addWindow(700, "Screenshot", {1300, 600, 300, 300});
    // Marks process 700, the owner of the Screenshot window, as a capture tool. Its window stays
    // in the other two lists and only loses its place among the selectable ones.
    blackout().captureToolPIDs = {700};

    c().withWindowScene([&] {
        const auto selectable = ids(c().sceneSelectableWindows());
        const auto visible = ids(c().sceneVisibleWindows());
        const auto windows = ids(c().sceneWindows());
        const auto has = [](const std::vector<std::uint32_t>& list, std::uint32_t id) {
            return std::find(list.begin(), list.end(), id) != list.end();
        };
        // The three flags are the expected membership in sceneWindows, sceneVisibleWindows and
        // sceneSelectableWindows. The sliver's app has no large window either, yet unlike the lone
        // palette the sliver cannot be selected. The cursor service is in none of the lists,
        // although its window is 300 by 300 on layer 0.
        struct Case {
            const char* name;
            std::uint32_t id;
            bool window, visible, selectable;
        };
        for (const Case& k : {Case{"large window", big, true, true, true},
                              Case{"palette beside a large window", palette, false, true, false},
                              Case{"palette of an app without one", lonePalette, false, true, true},
                              Case{"20 pt sliver", sliver, false, true, false},
                              Case{"accessibility warning", warning, false, true, false},
                              Case{"dock", dock, false, true, false},
                              Case{"cursor service", cursor, false, false, false},
                              Case{"screenshot tool", capture, true, true, false}}) {
            SCOPED_TRACE(k.name);
            EXPECT_EQ(has(windows, k.id), k.window);
            EXPECT_EQ(has(visible, k.id), k.visible);
            EXPECT_EQ(has(selectable, k.id), k.selectable);
        }
    });
}

// Window rectangles count y downwards from the top of the first screen, screen rectangles upwards
// from its bottom. With a height of 1080 the new y is 1080 - 20 - 200 = 860, and converting back
// gives the original.
TEST_F(SceneQueriesTest, WindowRectsConvertToScreensAgainstTheFirstScreen) {
    const std::vector<WindowRect> rects{{10, 20, 300, 200}};
    const auto onScreens = c().toScreenRects(rects);
    EXPECT_EQ(onScreens, (std::vector<Rect>{{10, 860, 300, 200}}));
    EXPECT_EQ(toWindowServer(onScreens.front(), 1080), rects.front());
}

TEST_F(SceneQueriesTest, TransparentScreenOverlayIsIgnoredUntilItTakesClicksAgain) {
    const auto editor = addWindow(100, "Editor", {100, 100, 800, 600});
    const auto overlay = addWindow(800, "Dimmer", {0, 0, 1920, 1080}, 3);
    desk.windows().setWindowPassesClicks(overlay, true);
    black.shown = true;
    // Plants a spot and a pending closing for the overlay, as if it had been lit before. Ignoring
    // a window has to clean up both.
    scene().spot[overlay] = {WindowInfo{overlay, 800, "Dimmer", {0, 0, 1920, 1080}, 3}, 0};
    int cancelled = 0;
    scene().closing[overlay] = [&] { ++cancelled; };

    // Opens a transaction of its own at each call, so the filter runs once per call at the current
    // time.
    const auto visibleIds = [&] {
        std::vector<std::uint32_t> out;
        c().withWindowScene([&] { out = ids(c().sceneVisibleWindows()); });
        return out;
    };
    EXPECT_EQ(visibleIds(), std::vector<std::uint32_t>{editor});
    EXPECT_EQ(loggedCount("transparent screen overlay ignored: "), 1);
    EXPECT_TRUE(logged("transparent screen overlay ignored: Dimmer #" + std::to_string(overlay) +
                       " layer 3 (0.0, 0.0, 1920.0, 1080.0)"));
    // The pending closing is cancelled once and then forgotten along with the spot, so nothing is
    // left that could light the ignored window.
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(scene().spot.count(overlay));
    EXPECT_FALSE(scene().closing.count(overlay));

    // Within a second the verdict stands; afterwards the window is judged again and is solid now.
    desk.windows().setWindowPassesClicks(overlay, false);
    loop().advanceBy(0.5);
    EXPECT_EQ(visibleIds(), std::vector<std::uint32_t>{editor});
    // Now 1.1 s have passed since the verdict, so the window is sampled again. It takes clicks by
    // now and returns in front of the editor, as its layer 3 lies above layer 0.
    loop().advanceBy(0.6);
    EXPECT_EQ(visibleIds(), (std::vector<std::uint32_t>{overlay, editor}));
    // Neither the transaction that kept the verdict nor the one that lifted it writes the line
    // again.
    EXPECT_EQ(loggedCount("transparent screen overlay ignored: "), 1);
}

// A window list whose hit test answers from a script, to place hits at chosen sample points.
class ScriptedHits final : public WindowList {
public:
    // Keeps a plain reference, so the inner list has to outlive this object.
    explicit ScriptedHits(WindowList& inner) : m_inner(inner) {}
    // This and the next two calls pass straight through. Just the hit test is replaced.
    Value onScreenWindows() override { return m_inner.onScreenWindows(); }
    Value windowRecord(std::uint32_t n) override { return m_inner.windowRecord(n); }
    std::optional<WindowImage> windowImage(std::uint32_t n, const WindowRect& area) override { return m_inner.windowImage(n, area); }
    std::optional<std::uint32_t> windowNumberAt(WindowPoint p, std::uint32_t below) override {
        // Lets a test tell a window that was sampled again from one whose verdict was kept.
        ++queries;
        return answer(p, below);
    }
    // Must be set before the first hit test: calling an empty std::function throws.
    std::function<std::optional<std::uint32_t>(WindowPoint, std::uint32_t)> answer;
    int queries = 0;

private:
    WindowList& m_inner;
};

TEST_F(SceneQueriesTest, OverlayVerdictFollowsTheHitCountAndPassesThroughWindowsInFront) {
    // Declared before the program that uses it, and so destroyed after it.
    ScriptedHits hits(desk.windows());
    Platform platform = desk.platform();
    // Composes a second program on the same desktop, with hits in the place of the window list and
    // the other services handed on unchanged.
    std::unique_ptr<Program> scriptedProgram =
        composeProgram(Platform{platform.clock, platform.runLoop, platform.screens, hits, platform.panels, platform.input,
                                platform.workspace, platform.defaults, platform.notifications, platform.paths,
                                platform.appearance, platform.processes, platform.audio, platform.power,
                                platform.statusBarItem, platform.accessibility, platform.http, platform.badges,
                                platform.gpu, platform.buttonAlerts, platform.programCopies, platform.quickPanelWindow,
                                platform.settingsWindowHost, platform.windowPickerPanel});
    Controller& scripted = scriptedProgram->controller();
    const WindowInfo front{70, 900, "Front", {0, 0, 1920, 1080}, 5};
    const WindowInfo w{71, 901, "Cover", {0, 0, 1920, 1080}, 3};
    const std::vector<Rect> screens{{0, 0, 1920, 1080}};
    struct Case {
        const char* name;
        int hitPoints; // sample points where the search ends on w
        bool transparent;
    };
    // The limit lies between one and two hits: a single hit still leaves the window transparent,
    // two make it solid.
    for (const Case& k : {Case{"never hit", 0, true}, Case{"hit once", 1, true}, Case{"hit twice", 2, false}}) {
        SCOPED_TRACE(k.name);
        // Both memories have to go. The window keeps its place and each case is judged at time
        // 10.0, so the former case's sampling would otherwise still stand.
        scripted.scene.screenOverlayIDs.clear();
        scripted.scene.screenOverlaySeen.clear();
        int point = 0;
        // A search starts with below at 0 and meets the front window, then goes on beneath it and
        // ends on w or on nothing. For "hit once" the first sample point yields 71 and the later
        // ones 0.
        hits.answer = [&](WindowPoint, std::uint32_t below) -> std::optional<std::uint32_t> {
            if (below == 0)
                return front.id; // the window in front passes, the search goes on behind it
            return point++ < k.hitPoints ? w.id : 0;
        };
        const auto added = scripted.findScreenOverlays({front, w}, {front.id, w.id}, {}, 4242, screens, 10.0);
        EXPECT_EQ(scripted.scene.screenOverlayIDs.count(w.id) > 0, k.transparent);
        // The return value lists the overlays found by this call, while the set in the scene keeps
        // them for later ones.
        EXPECT_EQ(ids(added), k.transparent ? std::vector<std::uint32_t>{w.id} : std::vector<std::uint32_t>{});
        EXPECT_FALSE(scripted.scene.screenOverlayIDs.count(front.id)) << "hit at every point it is solid";
    }

    // A window keeping its place is not sampled again within a second.
    hits.queries = 0;
    // Half a second after the sampling at 10.0 the verdict is kept. At 11.0 exactly one second has
    // passed, which is enough to sample again.
    scripted.findScreenOverlays({w}, {}, {}, 4242, screens, 10.5);
    EXPECT_EQ(hits.queries, 0);
    scripted.findScreenOverlays({w}, {}, {}, 4242, screens, 11.0);
    EXPECT_GT(hits.queries, 0);

    // A desktop that cannot hit-test gives no verdict.
    scripted.scene.screenOverlayIDs.clear();
    scripted.scene.screenOverlaySeen.clear();
    // An empty answer differs from 0: 0 says that no window lies there, which speaks for
    // transparency, while an empty one says nothing at all.
    hits.answer = [](WindowPoint, std::uint32_t) { return std::nullopt; };
    EXPECT_TRUE(scripted.findScreenOverlays({w}, {}, {}, 4242, screens, 20.0).empty());
    EXPECT_FALSE(scripted.scene.screenOverlayIDs.count(w.id));
}

// The overlay passes clicks and would be ignored on a 1920 by 1080 screen. With no screen to
// measure it against it is neither judged nor remembered as sampled.
TEST_F(SceneQueriesTest, WithoutScreensTheOverlayFilterDoesNothing) {
    desk.setScreens({});
    loop().runUntilIdle();
    const auto overlay = addWindow(800, "Dimmer", {0, 0, 1920, 1080}, 3);
    desk.windows().setWindowPassesClicks(overlay, true);
    c().withWindowScene({});
    EXPECT_TRUE(scene().screenOverlayIDs.empty());
    EXPECT_TRUE(scene().screenOverlaySeen.empty());
}

} // namespace
} // anonymous namespace
} // namespace nokto
