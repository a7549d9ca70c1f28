/*
 * Covers the test for whether a window is lit, and the calls that light a window and raise it.
 * isLit and isLitFamily read the lighting state together with the scene's spot and closing maps,
 * which lightWindow changes. raiseSpot raises through the accessibility fake at once, but its
 * report reaches the modes only after a delay on the simulated run loop, so a test has to advance
 * the loop before it looks for one. The last fixture runs the same raise through the program's own
 * modes and counts log lines.
 */
#include "LightingFixture.h"

namespace nokto {
namespace {
namespace lit_set_test {

class LitSetTest : public LightingFixture {};

TEST_F(LitSetTest, IsLitTestsEachReasonUnlessIgnored) {
    const WindowInfo w = addWindow(10, "Player", {0, 0, 800, 600});
    const WindowInfo panel = addWindow(20, "Alfred", {900, 100, 300, 80}, 3);
    struct Case {
        const char* name;
        std::function<void()> setup;
        // The one reason to leave out of the question. A window lit for a second reason stays lit:
        // kept and active, asked without kept, still answers true.
        std::optional<LitBy> except;
        bool lit;
    };
    const Case cases[] = {
        {"kept", [&] { L().kept = w; }, std::nullopt, true},
        {"kept, held dark", [&] { L().kept = w; L().keptDark = KeptDark{w.id, "stopped"}; }, std::nullopt, false},
        {"kept, video looked for", [&] { L().kept = w; L().keptPendingVideoID = w.id; }, std::nullopt, false},
        {"kept and active, ignoring kept", [&] { L().kept = w; L().active = w; }, LitBy::kept, true},
        {"news going dark", [&] { L().newsLit = {w}; L().newsClosing = {w.id}; }, std::nullopt, false},
        {"spot going dark", [&] { c().scene.spot[w.id] = {w, 0}; c().scene.closing[w.id] = [] {}; }, std::nullopt, false},
        {"spot", [&] { c().scene.spot[w.id] = {w, 0}; }, std::nullopt, true},
        {"spot, ignoring edge", [&] { c().scene.spot[w.id] = {w, 0}; }, LitBy::edge, true},
        {"always lit, ignoring pinned", [&] { L().alwaysLitNow = {w}; }, LitBy::pinned, false},
    };
    for (const Case& c : cases) {
        // Spots and closings live in the scene, outside LightingState, so they are cleared
        // separately. A closing entry left by the "spot going dark" row would turn the "spot" row
        // after it dark.
        L() = LightingState{};
        controller->scene.spot.clear();
        controller->scene.closing.clear();
        c.setup();
        EXPECT_EQ(controller->isLit(w.id, c.except), c.lit) << c.name;
    }

    L() = LightingState{};
    bool panelLit = false;
    // Starts at the value the test rejects, so a body that never ran could not pass.
    bool familyIgnored = true;
    inScene([&] { panelLit = c().isLit(panel.id); });
    EXPECT_FALSE(panelLit) << "panels only while a focus mode's exits are live";
    setFocusExitsLive(true);
    inScene([&] {
        panelLit = c().isLit(panel.id, LitBy::edge);
        familyIgnored = c().isLit(panel.id, LitBy::family);
    });
    EXPECT_TRUE(panelLit);
    EXPECT_FALSE(familyIgnored) << "ignoring family never looks at panels";
}

TEST_F(LitSetTest, LightingASpotKeepsTheNewerTimeAndRefusesReusedNumbers) {
    const WindowInfo w = addWindow(10, "Editor", {0, 0, 800, 600});
    EXPECT_TRUE(c().lightWindow(w, 100, "spotlight", std::nullopt, LightingAnimation::none));
    EXPECT_TRUE(logged("spotlight: lighting Editor (0.0, 0.0, 800.0, 600.0)"));
    EXPECT_FALSE(c().lightWindow(w, 50, "spotlight", std::nullopt, LightingAnimation::none))
        << "same bounds, nothing cancelled";
    // The second call carried the earlier time 50, so the spot stays at 100.
    EXPECT_EQ(c().scene.spot.at(w.id).at, 100);

    logs.clear();
    WindowInfo reused = w;
    // The desktop lists this window number under pid 10. A request that gives 99 is refused and
    // leaves neither a log line nor a spot.
    reused.pid = 99;
    // The spot from the first half has to go, or the final check could not tell whether this call
    // added one.
    c().scene.spot.clear();
    EXPECT_FALSE(c().lightWindow(reused, 200, "spotlight", std::nullopt, LightingAnimation::none));
    EXPECT_TRUE(logs.empty());
    EXPECT_TRUE(c().scene.spot.empty());
}

TEST_F(LitSetTest, LightingTransitionDrawsOnlyWhatNoOtherHoleShows) {
    desk.defaults().set("wakeEffect", Value("fade"));
    const WindowInfo w = addWindow(10, "Editor", {0, 0, 800, 600});
    const WindowInfo pinned = addWindow(11, "Notes", {400, 0, 800, 600});
    L().alwaysLitNow = {pinned};
    EXPECT_TRUE(c().lightWindow(w, 100, "spotlight", std::nullopt, LightingAnimation::animated));
    // The window spans x 0 to 800 and the pinned one starts at x 400, so only the left 400 pt are
    // new to the eye.
    EXPECT_EQ(black.appearing(), std::vector<std::vector<Rect>>{{onScreen({0, 0, 400, 600})}})
        << "the window less the pinned window's hole";
}

TEST_F(LitSetTest, LightingCancelsAClosingSpotAndANewsFade) {
    const WindowInfo w = addWindow(10, "Editor", {0, 0, 800, 600});
    bool spotCancelled = false;
    bool newsCancelled = false;
    // The window is going dark in two ways at once, as a spot and as news, each with its own
    // cancel callback. Lighting it has to run both and drop the news entry, leaving a plain spot
    // with the newer time 20.
    c().scene.spot[w.id] = SpotEntry{w, 10};
    c().scene.closing[w.id] = [&] { spotCancelled = true; };
    L().newsLit = {w};
    L().newsClosing = {w.id};
    L().newsClosingCancel[w.id] = [&] { newsCancelled = true; };
    EXPECT_TRUE(c().lightWindow(w, 20, "spotlight", std::nullopt, LightingAnimation::animated));
    EXPECT_TRUE(spotCancelled);
    EXPECT_TRUE(newsCancelled);
    EXPECT_TRUE(L().newsLit.empty());
    EXPECT_FALSE(c().scene.closing.count(w.id));
    EXPECT_EQ(c().scene.spot.at(w.id).at, 20);
}

TEST_F(LitSetTest, CompanionsOfLitWindowsAreFamilyOnlyWhenNotLitThemselves) {
    const WindowInfo doc = addWindow(10, "Editor", {0, 0, 800, 600});
    const WindowInfo sheet = addWindow(10, "Editor", {100, 0, 400, 300});
    modes.companionsOf[doc.id] = {sheet};
    c().scene.spot[doc.id] = SpotEntry{doc, 100};
    bool fresh = false, stale = false, self = true;
    inScene([&] {
        fresh = c().isLitFamily(sheet.id, 101.4);
        // The limit itself is already too late: 101.4 is 1.4 s after the spot's time and passes,
        // while 101.5 is exactly 1.5 s after and does not.
        stale = c().isLitFamily(sheet.id, 101.5);
        self = c().isLitFamily(doc.id, 101);
    });
    EXPECT_TRUE(fresh);
    EXPECT_FALSE(stale) << "a spot older than 1.5 s anchors nothing";
    EXPECT_FALSE(self);
}

TEST_F(LitSetTest, RaisingASpotOverTheWindowsThatHideIt) {
    const WindowInfo w = addWindow(10, "Editor", {0, 0, 800, 600});
    const WindowInfo hider = addWindow(11, "Mail", {400, 0, 800, 600});
    // A reference to the fake's growing list, so the sizes below count the raises since the test
    // began.
    const auto& raises = accessibility.raises;
    std::vector<std::string> suffixes;
    const auto checkedRaises = [&] {
        for (const LitModes::SpotRaise& r : modes.spotRaises) {
            EXPECT_EQ(r.hiding, std::vector<WindowInfo>{hider});
            suffixes.push_back(r.suffix);
        }
        modes.spotRaises.clear();
    };
    // The stack is listed front to back: Mail comes first and hides the right half of Editor.
    const std::vector<WindowInfo> stack{hider, w};
    c().raiseSpot(w, stack);
    EXPECT_EQ(raises, (std::vector<std::pair<std::uint32_t, RaiseKind>>{{w.id, RaiseKind::windowOnly},
                                                                         {w.id, RaiseKind::withApp}}));
    // With the remembered spot cleared, only the short time since the last raise is left to stop
    // this one.
    L().lastHoveredSpotID.reset();
    c().raiseSpot(w, stack);
    EXPECT_EQ(raises.size(), 2u) << "twice within 0.35 s raises once";

    // 0.4 s is enough for the delayed report to arrive, and it also passes the 0.35 s limit, so
    // the next raise counts again.
    desk.runLoop().advanceBy(0.4);
    checkedRaises();
    EXPECT_EQ(suffixes, std::vector<std::string>{" and brought to the front"});
    L().lastHoveredSpotID.reset();
    // A key press 1 s ago is within the 2 s limit, so the window is raised without its app and the
    // report gets the other suffix.
    c().blackout.lastRealKey = desk.runLoop().uptime() - 1;
    c().raiseSpot(w, stack);
    EXPECT_EQ(raises.back(), (std::pair<std::uint32_t, RaiseKind>{w.id, RaiseKind::windowOnly}))
        << "never to the front within 2 s of a key press";
    desk.runLoop().advanceBy(0.4);
    checkedRaises();
    EXPECT_EQ(suffixes.back(), " (not to the front: you were typing)");
}

// The raise as the program runs it: its log line comes 0.3 s later through the program's own modes, and only
// while the black-out that raised it lasts and the program is there.
class SpotRaiseInProgramTest : public LightingFixture {
protected:
    void SetUp() override {
        // The base SetUp reads this flag while composing the program, so it has to be set before
        // that call.
        withProgramModes = true;
        LightingFixture::SetUp();
    }
};

TEST_F(SpotRaiseInProgramTest, TheRaiseIsLoggedOnlyWhileItsBlackOutLasts) {
    const WindowInfo w = addWindow(10, "Editor", {0, 0, 800, 600});
    const WindowInfo hider = addWindow(11, "Mail", {400, 0, 800, 600});
    const std::vector<WindowInfo> stack{hider, w};
    const auto raisesLogged = [&] {
        const auto lines = logs.lines();
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.starts_with("spotlight: Editor was under "); });
    };
    struct Case {
        const char* what;
        // Runs between the raise and its delayed log line, to change what the line depends on.
        std::function<void()> meanwhile;
        long logged;
    } cases[] = {
        {"the same black-out", [] {}, 1},
        {"another black-out since", [&] { c().blackout.session += 1; }, 0},
        {"the black gone", [&] { shown = false; }, 0},
        {"the program gone", [&] {
             // This row has to stay last, because c() and L() need a controller. The desk belongs
             // to the fixture, so its run loop can still be advanced after the program is gone.
             program.reset();
             controller = nullptr;
         }, 0},
    };
    for (const Case& k : cases) {
        // Undoes the row that hides the black, which would otherwise affect the row after it.
        shown = true;
        logs.clear();
        L().lastHoveredSpotID.reset();
        c().raiseSpot(w, stack);
        k.meanwhile();
        // Besides letting the log line come due, this carries the next row past the 0.35 s limit
        // on repeated raises.
        desk.runLoop().advanceBy(0.4);
        EXPECT_EQ(raisesLogged(), k.logged) << k.what;
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
