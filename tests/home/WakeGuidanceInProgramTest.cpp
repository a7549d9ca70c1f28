/*
 * Drives the composed program on a simulated desktop and reads back the text that tells a person
 * how to leave the black. The tests write settings or change the controller's state directly, then
 * ask the settings actions for the guidance and the focus notice. No time is advanced in between,
 * so both answers must come from the current state when they are asked for. Work Focus is also
 * checked through the text function alone, where the hot key can be chosen freely.
 */
#include "hub/ProgramWindowsFixture.h"
#include "hub/WakeGuidance.h"
#include "settings/ProgramAppWindows.h"

namespace nokto {
namespace {
namespace wake_guidance_in_program_test {

// The hero's come-back guidance and focus-paused notice as the composed program answers them, on the
// simulated desktop: each focus mode has its own way back, Away and an unwatched focus mode the plain one, and
// a program holding secure keyboard input puts its notice first.
class WakeGuidanceInProgramTest : public ProgramWindowsFixture {
protected:
    // Goes through the settings window's model, so the tests get the same answers the hero would
    // show.
    SettingsActions& actions() { return windows->settingsModel().actions(); }
};

// Shared by the follow cases and by the secure typing test, where it has to appear unchanged below
// the notice.
constexpr const char* followClickGuidance =
    "To come back, click Wake now or press Esc three times. Click a black window to light it. It starts going "
    "dark 1.5 seconds after the pointer leaves; return during the fade to keep it lit.";

// The trigger settings matter only for the mode that uses them: the Away row has a click trigger
// stored and still gives the default text. With both modes on, follow decides.
TEST_F(WakeGuidanceInProgramTest, EachModeHasItsWayBack) {
    struct Case {
        const char* name;
        bool spotlight;
        bool focusMode;
        const char* followTrigger;
        const char* customTrigger;
        std::string expected;
    };
    const Case cases[] = {
        {"away", false, false, "click", "hover", defaultWakeGuidance},
        {"follow on click", true, false, "click", "hover", followClickGuidance},
        {"follow on hover", true, false, "hover", "hover",
         "To come back, click Wake now or press Esc three times. Moving the mouse lights the window under it."},
        {"follow wins over custom", true, true, "click", "hover", followClickGuidance},
        {"custom on hover", false, true, "click", "hover",
         "Vanished windows keep running. Point at a vanished window to reveal it temporarily. It starts going dark "
         "1.5 seconds after the pointer leaves; return during the fade to keep it visible. Press Esc three times "
         "quickly to see everything, or click Wake now."},
        {"custom on click", false, true, "click", "click",
         "Vanished windows keep running. Click a vanished window to reveal it temporarily; that first click only "
         "reveals it. Click again to use it. It starts going dark 1.5 seconds after the pointer leaves; return "
         "during the fade to keep it visible. Press Esc three times quickly to see everything, or click Wake now."},
    };
    // The same program serves all the rows, so each pass writes all four settings; one left out
    // would keep its value from the row before.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        set("spotlight", Value(k.spotlight));
        set("focusMode", Value(k.focusMode));
        set("followTrigger", Value(std::string(k.followTrigger)));
        set("customTrigger", Value(std::string(k.customTrigger)));
        EXPECT_EQ(actions().wakeGuidance(), k.expected);
        // Changing the mode alone must not produce a notice, as nothing holds secure input in this
        // test.
        EXPECT_EQ(actions().focusPausedNotice(), std::nullopt);
    }
}

// The wording differs when a hot key is registered, so the program's answer is checked at its
// start and end only. The two full sentences are then checked with facts built by hand.
TEST_F(WakeGuidanceInProgramTest, WorkFocusNamesItsHotKeyWhenOneIsRegistered) {
    c().startWorkFocus(false);
    ASSERT_TRUE(c().blackout.workFocus.on);
    // The middle part is either empty or " or press" with the key name, which the prefix and
    // suffix checks both allow.
    const std::string guidance = actions().wakeGuidance();
    EXPECT_TRUE(guidance.starts_with("To stop Work Focus, click Wake now")) << guidance;
    EXPECT_TRUE(guidance.ends_with(". Press Esc three times quickly to stop it.")) << guidance;

    // With no shortcut in the facts the sentence closes right after "Wake now", leaving no gap or
    // dangling "or".
    WakeGuidanceFacts facts{.mode = FocusModeName::workFocus, .focusExitsLive = true};
    EXPECT_EQ(wakeGuidanceText(facts), "To stop Work Focus, click Wake now. Press Esc three times quickly to stop it.");
    facts.workFocusShortcut = "Ctrl+Alt+W";
    EXPECT_EQ(wakeGuidanceText(facts),
              "To stop Work Focus, click Wake now or press Ctrl+Alt+W. Press Esc three times quickly to stop it.");
}

// Covers two conditions that change the answer although the mode setting stays on follow: a
// missing key watch and secure keyboard input.
TEST_F(WakeGuidanceInProgramTest, UnwatchedExitsFallBackAndSecureTypingComesFirst) {
    set("spotlight", Value(true));
    // Without the key watch the focus mode's exits are not live: any input lifts the black, as in Away.
    const auto keyMonitor = c().blackout.localKeyMonitor;
    c().blackout.localKeyMonitor.reset();
    EXPECT_EQ(actions().wakeGuidance(), defaultWakeGuidance);
    // The watch has to be back before the next part, which expects the follow text again and not
    // the default one.
    c().blackout.localKeyMonitor = keyMonitor;

    desk.input().setSecureInput(true);
    const std::optional<std::string> notice = actions().focusPausedNotice();
    ASSERT_TRUE(notice.has_value());
    EXPECT_TRUE(notice->starts_with("Secure typing is on")) << *notice;
    // The notice comes first and the mode's own guidance follows on a new line, so the way back is
    // still given.
    EXPECT_EQ(actions().wakeGuidance(), *notice + "\n" + followClickGuidance);
    desk.input().setSecureInput(false);
    EXPECT_EQ(actions().focusPausedNotice(), std::nullopt);
}

} // namespace
} // anonymous namespace
} // namespace nokto
