/*
 * A focus mode keeps the black up through ordinary input, so its own exits have to work, and
 * focusExitsLive tells whether they do. The answer depends on a mode being on and on the key
 * monitor being held, and a log line is written only when the answer or the secure input state
 * changes. The last two tests give tables to plain functions, one for the notice text and one for
 * recognising a dictation HUD.
 */
#include "BlackoutFixture.h"

#include "activity/DictationHUD.h"
#include "blackout/SecureTypingNotice.h"

namespace nokto {
namespace {
namespace focus_exits_test {

using FocusExitsTest = BlackoutFixture;

// The log is emptied after launch so that only this call could write to it. With no focus mode
// there are no exits to report as off, even with the monitor gone.
TEST_F(FocusExitsTest, NoFocusModeIsNeverLiveAndLogsNothing) {
    state().keyMonitor.reset();
    clearLog();
    EXPECT_FALSE(c().focusExitsLive());
    EXPECT_TRUE(logs().empty());
}

TEST_F(FocusExitsTest, ExitsGoOffAndLiveWithOneLineEach) {
    set("spotlight", true);
    // Held here so that the same monitor can be put back after the reset.
    const auto monitor = state().keyMonitor;
    state().keyMonitor.reset();
    // Asking three times shows that only the change is logged, not every answer.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(c().focusExitsLive());
    state().keyMonitor = monitor;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(c().focusExitsLive());
    EXPECT_EQ(logCount("focus mode off: "), 1);
    EXPECT_EQ(logCount("focus mode live"), 1);
}

// Secure input pauses Escape but does not switch the mode off, so the exits still count as live
// and the user gets a notice naming the other ways out.
TEST_F(FocusExitsTest, SecureInputIsLoggedOnceAtStartAndOnceAtEnd) {
    set("spotlight", true);
    desk.input().setSecureInput(true);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(c().focusExitsLive());
    EXPECT_EQ(logCount("secure keyboard input active (unknown app): Follow stays live"), 1);
    EXPECT_EQ(c().secureTypingNotice(),
              "Secure typing is on. Follow stays active; Esc \u00d73 is paused by the system (use Wake now or "
              "triple-click black).");
    desk.input().setSecureInput(false);
    // The clock does not move, so it is these calls that notice the release. The first logs it and
    // the others stay quiet.
    for (int i = 0; i < 3; ++i)
        c().focusExitsLive();
    EXPECT_EQ(logCount("secure keyboard input ended: Esc \u00d73 active again"), 1);
    EXPECT_EQ(c().secureTypingNotice(), std::nullopt);
}

TEST_F(FocusExitsTest, SecureTypingNoticeText) {
    struct Case {
        KeyWatch keys;
        SecureInput secure;
        std::optional<std::string> owner;
        FocusModeName mode;
        std::optional<std::string> text;
    };
    const std::string tail = " stays active; Esc \u00d73 is paused by the system (use Wake now or triple-click black).";
    // A notice needs all three: a complete key watch, secure input held and a focus mode on. An
    // empty owner is treated like an unknown one, and the "in ..." part is left out.
    const std::vector<Case> cases{
        {KeyWatch::installed, SecureInput::held, "Terminal", FocusModeName::workFocus,
         "Secure typing is on in Terminal. Work Focus" + tail},
        {KeyWatch::installed, SecureInput::held, "", FocusModeName::custom, "Secure typing is on. Custom" + tail},
        {KeyWatch::installed, SecureInput::held, "Terminal", FocusModeName::none, std::nullopt},
        {KeyWatch::incomplete, SecureInput::held, "Terminal", FocusModeName::follow, std::nullopt},
        {KeyWatch::installed, SecureInput::free, "Terminal", FocusModeName::follow, std::nullopt},
    };
    for (const Case& k : cases)
        EXPECT_EQ(secureTypingNoticeText(k.keys, k.secure, k.owner, k.mode), k.text);
}

TEST_F(FocusExitsTest, DictationHUD) {
    const WindowInfo hud{1, 5, "Superwhisper", {0, 0, 400, 50}, 3};
    struct Case {
        const char* name;
        std::vector<WindowInfo> occluders;
        bool live;
    };
    // A password prompt anywhere in the list overrules the HUD beside it. By itself, a window with
    // the HUD's name still fails when it is 300 high instead of 50, or at layer 0.
    const std::vector<Case> cases{
        {"HUD", {hud}, true},
        {"HUD with a password prompt", {hud, {2, 6, "SecurityAgent", {0, 0, 300, 200}, 0}}, false},
        {"too tall", {{1, 5, "Superwhisper", {0, 0, 400, 300}, 3}}, false},
        {"layer 0", {{1, 5, "superwhisper", {0, 0, 400, 50}, 0}}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(dictationHUDAmong(k.occluders), k.live);
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
