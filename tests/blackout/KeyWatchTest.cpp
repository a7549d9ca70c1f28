/*
 * Drives Escape and other key presses through the simulated desk into the launched program, and
 * checks when three Escapes lift a black-out, what that exit leaves behind, and how the key watch
 * is installed. Most tests change settings first, then black out, then let 3 s or more pass so
 * that the black is up before the first press. Results are read from the controller, its state,
 * the log and the counters of the fake windows.
 */
#include "BlackoutFixture.h"

#include "effects/FXView.h"

namespace nokto {
namespace {
namespace key_watch_test {

using KeyWatchTest = BlackoutFixture;

constexpr std::uint16_t esc = KeyCode::escape;

// Presses at the given seconds after the start: key codes, 0xFFFE for a repeat of Escape.
struct Press {
    // Counted from the start of the case, not from the press before, so a case must list its
    // presses in rising order.
    double at;
    std::uint16_t key;
    bool repeat = false;
};

TEST_F(KeyWatchTest, EscapeThreeTimesWithinTwoSeconds) {
    struct Case {
        const char* name;
        std::vector<Press> presses;
        bool exits;
    };
    // Each failing case misses by one rule. With another key between, three Escapes fall within
    // 0.9 s but only two follow that key. In the last case both gaps are under 2 s, yet the first
    // and third Escape are 2.1 s apart.
    const std::vector<Case> cases{
        {"three presses", {{0, esc}, {0.5, esc}, {1, esc}}, true},
        {"another key between", {{0, esc}, {0.3, KeyCode::a}, {0.6, esc}, {0.9, esc}}, false},
        {"held down", {{0, esc}, {0.1, esc, true}, {0.2, esc, true}, {0.3, esc, true}}, false},
        {"third after 2.1 s", {{0, esc}, {1, esc}, {2.1, esc}}, false},
    };
    set("spotlight", true); // a focus mode: only the exits lift the black
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Together with the 3 s below, this puts 5 s between the last press of one case and the
        // first of the next, so no Escape counts towards two cases.
        advance(2);
        c().performBlackOutNow();
        advance(3);
        ASSERT_TRUE(c().isBlackShown());
        double t = 0;
        for (const Press& p : k.presses) {
            // Moves by the difference only: for presses at 0, 0.5 and 1 the steps are 0, 0.5 and
            // 0.5.
            advance(p.at - t);
            t = p.at;
            InputEvent e;
            e.type = InputEventType::keyDown;
            e.keyCode = p.key;
            e.isRepeat = p.repeat;
            desk.input().injectEvent(e);
            // Runs what the press queued without moving the clock, so the next press keeps its
            // exact time.
            loop().runUntilIdle();
        }
        EXPECT_EQ(!c().isBlackShown(), k.exits);
        if (c().isBlackShown())
            c().dismiss("next case", SavedWorkFocus::clear, WakeStyle::instant);
        // An emergency exit leaves a hold on automatic black-outs, which must not reach the next
        // case.
        state().holdBlackUntil = distantPast;
    }
}

TEST_F(KeyWatchTest, EachPressCountsOnceThoughTheTapAndTheMonitorBothSeeIt) {
    set("spotlight", true);
    c().performBlackOutNow();
    advance(3);
    ASSERT_TRUE(state().escTap);
    // Two presses counted twice would make four and lift the black here. With the third press all
    // lie within 0.6 s, well inside the time allowed.
    for (int i = 0; i < 2; ++i) {
        desk.pressKey(esc);
        advance(0.3);
    }
    EXPECT_TRUE(c().isBlackShown());
    EXPECT_EQ(logCount("Esc seen ("), 2);
    desk.pressKey(esc);
    advance(0.1);
    EXPECT_FALSE(c().isBlackShown());
}

TEST_F(KeyWatchTest, EmergencyExitHoldsTheAutomaticBlackOutButNotAManualOne) {
    set("idleSeconds", 5);
    set("openSettingsOnEscExit", false);
    c().performBlackOutNow();
    advance(3);
    for (int i = 0; i < 3; ++i)
        desk.pressKey(esc);
    advance(0.1);
    ASSERT_FALSE(c().isBlackShown());
    EXPECT_TRUE(logged("emergency exit: auto black-out held until 20"));
    EXPECT_FALSE(state().workFocus.on);
    // Six times the idle delay of 5 s, so only the hold can be keeping the screen lit.
    advance(30);
    EXPECT_FALSE(c().isBlackShown()); // idle, but held
    c().performBlackOutNow();
    EXPECT_TRUE(c().isBlackShown());
    c().dismiss("test", SavedWorkFocus::clear, WakeStyle::instant);
    // About 61 s after the exit the hold must have run out, and the idle time is again far beyond
    // 5 s.
    advance(31);
    EXPECT_TRUE(c().isBlackShown()); // the hold is over
    EXPECT_EQ(windows.settingsOpened, 0);
}

TEST_F(KeyWatchTest, EmergencyExitOpensTheSettingsWhenTheWakeIsDone) {
    c().performBlackOutNow();
    advance(3);
    for (int i = 0; i < 3; ++i)
        desk.pressKey(esc);
    advance(2);
    EXPECT_EQ(windows.settingsOpened, 1);
    EXPECT_TRUE(logged("emergency exit: Settings opened"));
}

TEST_F(KeyWatchTest, AnEscapeDuringTheWakeAnimationSnapsItAway) {
    overlay->makeEffectView = FXView::overlayFactory(
        FXView::Services{desk.runLoop(), desk.runLoop(), desk.screens(), desk.defaults()}, desk.panels());
    set("wakeEffect", "dissolve");
    set("effectSeconds", 2.0);
    c().performBlackOutNow();
    advance(6);
    ASSERT_TRUE(c().isBlackShown());
    for (int i = 0; i < 3; ++i)
        desk.pressKey(esc);
    // The clock stands still here, so the exit is handled while the two-second wake animation has
    // barely begun.
    loop().runUntilIdle();
    ASSERT_FALSE(c().isBlackShown());
    ASSERT_FALSE(overlay->fx.empty()); // the wake animation runs
    EXPECT_EQ(windows.settingsOpened, 0); // the Settings wait for the wake
    // Leaves about 1.5 s of the animation for the fourth Escape to cut short.
    advance(0.5);
    desk.pressKey(esc);
    loop().runUntilIdle();
    EXPECT_EQ(logCount("emergency exit: Escape snapped remaining wake animation"), 1);
    // Still one: the fourth Escape ends the animation and does not dismiss a second time.
    EXPECT_EQ(logCount("dismissed ("), 1);
    EXPECT_TRUE(overlay->fx.empty());
    EXPECT_EQ(windows.settingsOpened, 1);
    EXPECT_EQ(visiblePanels(), 0u);
}

TEST_F(KeyWatchTest, ReconcileInstallsOnceAndLogsWithoutKeyCodes) {
    EXPECT_EQ(logCount("Esc \u00d73 watched at the keyboard level"), 1);
    EXPECT_EQ(lastLog("key watch reconciled"), "key watch reconciled (ignoring key codes [72, 73, 74, 107, 113, 144, 145])");
    const std::size_t monitors = desk.input().monitorCount();
    // Emptied just before the second call, so any line found below comes from that call.
    clearLog();
    c().reconcileKeyWatch();
    EXPECT_EQ(desk.input().monitorCount(), monitors);
    EXPECT_TRUE(logs().empty());
}

TEST_F(KeyWatchTest, WithoutTrustNothingIsInstalled) {
    // The program must go before the new one is composed, and the controller pointer, which points
    // into it, is cleared with it. The monitors are counted after this, so those of the old
    // program do not blur the comparison.
    program.reset();
    controller = nullptr;
    desk.input().setTrusted(false);
    const std::size_t monitors = desk.input().monitorCount();
    program = composeProgram(desk.platform());
    controller = &program->controller();
    c().reconcileKeyWatch();
    EXPECT_EQ(desk.input().monitorCount(), monitors);
    EXPECT_FALSE(state().keyMonitor);
}

TEST_F(KeyWatchTest, TypedKeysNeverReachTheLog) {
    c().performBlackOutNow();
    advance(3);
    desk.pressKey(KeyCode::j, modifierShift);
    advance(0.1);
    // Looks for the digits anywhere in every line since the start, so an unrelated number such as
    // 138 would fail this too.
    for (const std::string& line : logs())
        EXPECT_EQ(line.find("38"), std::string::npos) << line;
}

} // namespace
} // anonymous namespace
} // namespace nokto
