/*
 * Drives the program from outside as a separate process: client windows go up first, then the
 * program starts, receives URLs and is judged by screenshot pixels and by text in its log. The
 * fixture owns the program's pid and an X connection used for the screenshots, and the settings
 * and log are read from the test's own folder. Tests wait for the clients' own colours before
 * starting the program, so a later black pixel can be put down to the program. Results arrive
 * asynchronously, so most checks poll with a time limit.
 */
#include "support/CommandOutput.h"
#include "support/ReadFile.h"
#include "support/x11/EditorProcess.h"
#include "support/x11/ProgramRun.h"
#include "support/x11/QtLineClient.h"
#include "support/x11/X11FolderFixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nokto {
namespace {
namespace focus_modes_x11_test {

// Pixels are compared with these for exact equality, so a client that is only partly dimmed counts
// neither as lit nor as black.
constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t green = 0x00FF00;
constexpr std::uint32_t black = 0x000000;

// The focus modes on the real desktop: two coloured clients that overlap (the green one in front), the
// program driven by its automation URLs and the pointer by xdotool.
class FocusModesX11Test : public test::X11FolderFixture {
protected:
    void SetUp() override {
        X11FolderFixture::SetUp();
        // A skip or fatal failure in the base set-up returns only from that function, so it has to
        // be checked here before anything relies on the display or the folder.
        if (IsSkipped() || HasFatalFailure())
            return;
        // std::ofstream does not create directories, so this one must exist before start() or a
        // test writes defaults.json.
        std::filesystem::create_directories(folder.path() + "/local.umbrafold");
        connection.emplace();
    }
    void TearDown() override {
        // The pid is -1 when nothing was spawned or when a test has already stopped the program
        // itself. The program is stopped before the base class tears down its part.
        if (pid > 0)
            test::ProgramRun::stop(pid);
        X11FolderFixture::TearDown();
    }

    void start() {
        // An existing file is left alone, so a test can write its own settings first, and a second
        // start() runs with whatever the first run left. The temporary stream closes at the end of
        // the statement, so the file is complete before the program is spawned.
        if (!std::filesystem::exists(folder.path() + "/local.umbrafold/defaults.json"))
            std::ofstream(folder.path() + "/local.umbrafold/defaults.json")
                << R"({"allowURLAutomation": true, "onboarded": true, "wakeEffect": "instant"})";
        // The pid is stored before the wait for the log line, so TearDown still stops a program
        // that never reports its start.
        pid = test::ProgramRun::spawn({});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(test::waitUntil([&] { return logged("started; monitors: "); }, 10));
    }
    // The URL travels as the argument of a second process, which must exit with 0 within 10
    // seconds; the pid of the running program is left untouched.
    void open(const std::string& url) {
        const pid_t opener = test::ProgramRun::spawn({url});
        ASSERT_EQ(test::ProgramRun::exitStatus(opener, 10), 0);
    }
    // Sends the URL up to six times, giving the screen half a second after each, and returns at
    // the first success so that no further request follows a finished black-out. In the first test
    // the two points lie on the red and the green client.
    void blackOut() {
        for (int attempt = 0; attempt < 6; ++attempt) {
            open("nokto://blackout");
            if (test::waitUntil([&] { return pixel(200, 200) == black && pixel(700, 450) == black; }, 0.5))
                return;
        }
        FAIL() << "no black-out\n" << logText();
    }
    // The pointer goes to a spot 5 pixels to the left first, for example (195, 200) before (200,
    // 200), so it arrives with a real motion even if it already rested on the target.
    void clickAt(int x, int y) {
        ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", std::to_string(x - 5), std::to_string(y), "mousemove",
                             "--sync", std::to_string(x), std::to_string(y), "click", "1"}),
                  0);
    }
    bool logged(const std::string& prefix) const { return test::ProgramRun::logged(folder.path(), prefix); }
    std::string logText() const { return test::ProgramRun::logText(folder.path()); }
    // Takes a new screenshot on each call, so polling sees the current screen, and two calls in
    // one condition look at two successive moments.
    std::uint32_t pixel(int x, int y) { return test::rgbAt(test::screenshot(*connection), x, y); }
    std::optional<XConnection> connection;
    pid_t pid = -1;
};

TEST_F(FocusModesX11Test, FollowTheMouseLightsAndRaisesTheClickedWindowAndTheOtherGoesDark) {
    // Red covers x 100–500 and y 120–420, green x 350–750 and y 200–500. So (200, 200) is red
    // alone, (700, 450) green alone, and (450, 300) lies in the overlap, where the colour tells
    // which client is on top.
    test::TestClient first(red, {100, 120, 400, 300}, "first");
    test::TestClient second(green, {350, 200, 400, 300}, "second");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(200, 200) == red && pixel(450, 300) == green; }));
    start();
    open("nokto://follow-mouse");
    blackOut();
    test::keepScreenshot("follow-black.png");

    clickAt(200, 200); // on the black over the red client
    ASSERT_TRUE(test::waitUntil([&] { return pixel(200, 200) == red; }, 5)) << logText();
    EXPECT_TRUE(test::waitUntil([&] { return pixel(450, 300) == red; }, 3)) << "raised over the green one\n" << logText();
    EXPECT_EQ(pixel(700, 450), black);
    test::keepScreenshot("follow-first-lit.png");

    clickAt(700, 450); // on the black over the green client
    ASSERT_TRUE(test::waitUntil([&] { return pixel(700, 450) == green; }, 5)) << logText();
    EXPECT_TRUE(test::waitUntil([&] { return pixel(200, 200) == black; }, 3)) << "the first goes dark\n" << logText();
    EXPECT_TRUE(test::waitUntil([&] { return pixel(450, 300) == green; }, 3)) << logText();
    test::keepScreenshot("follow-second-lit.png");
    EXPECT_TRUE(logged("Follow: clicked window: lighting TestClient")) << logText();
}

TEST_F(FocusModesX11Test, WorkFocusKeepsTheActiveClientLitAndSurvivesARestart) {
    test::TestClient first(red, {100, 120, 300, 200}, "first");
    test::TestClient second(green, {600, 220, 300, 200}, "second");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(250, 220) == red && pixel(750, 320) == green; }));
    // The green client was created last, so the red one is made active explicitly; it is the one
    // expected to stay lit.
    ASSERT_EQ(test::run({"xdotool", "windowactivate", "--sync", std::to_string(first.window())}), 0);
    start();
    open("nokto://work-focus");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(750, 320) == black; }, 8)) << logText();
    EXPECT_EQ(pixel(250, 220), red);
    test::keepScreenshot("work-focus-active-lit.png");
    EXPECT_TRUE(logged("work focus: started")) << logText();

    ASSERT_EQ(test::ProgramRun::stop(pid), 0);
    // Keeps TearDown from stopping the same process twice if the test ends before the next
    // start().
    pid = -1;
    // The green must be back before the restart, otherwise the black seen afterwards could be left
    // over from the first run.
    ASSERT_TRUE(test::waitUntil([&] { return pixel(750, 320) == green; }, 5)) << "the black went with the program";
    // No URL is sent this time: the mode has to come back from what the program kept.
    start();
    ASSERT_TRUE(test::waitUntil([&] { return pixel(750, 320) == black && pixel(250, 220) == red; }, 10)) << logText();
    test::keepScreenshot("work-focus-restored.png");
}

// A real editor's "Save changes?" dialog belongs with the editor: in Work Focus and in Follow the mouse it is
// lit with its editor while another window stays dark.
TEST_F(FocusModesX11Test, AnEditorsSaveDialogIsLitWithItsEditor) {
    // The editor spans x 60–700 and y 60–540, so its centre is (380, 300). The dialog check
    // samples close to it at (380, 330), and only for "not black", since the editor's own colours
    // are not fixed here.
    test::EditorProcess editor({60, 60, 640, 480});
    ASSERT_NE(editor.window(), 0u) << "mousepad";
    test::TestClient other(green, {900, 450, 300, 250}, "other");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(1050, 575) == green; }));
    // Unsaved text is what makes the editor ask when it is told to close.
    ASSERT_TRUE(editor.type("hello"));
    start();
    const auto dialogLitAndOtherDark = [&](const std::string& shot) {
        ASSERT_TRUE(editor.askToClose());
        ASSERT_TRUE(test::waitUntil([&] { return editor.showsItsDialog(); }))
            << "the editor asks whether to save";
        EXPECT_TRUE(test::waitUntil([&] { return pixel(380, 330) != black && pixel(1050, 575) == black; }, 5))
            << logText();
        test::keepScreenshot(shot);
        // Cancelling keeps the editor open with its text unsaved, so the same steps can run again
        // in the second mode.
        ASSERT_TRUE(editor.cancelDialog());
    };

    open("nokto://work-focus");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(1050, 575) == black; }, 8)) << logText();
    dialogLitAndOtherDark("work-focus-editor-dialog.png");

    open("nokto://follow-mouse");
    // Work Focus left the editor lit; blackOut() waits until (200, 200), inside it, is dark, so
    // the light after the click comes from the click.
    blackOut();
    clickAt(380, 200);
    ASSERT_TRUE(test::waitUntil([&] { return pixel(380, 200) != black; }, 5)) << logText();
    dialogLitAndOtherDark("follow-editor-dialog.png");
}

TEST_F(FocusModesX11Test, AClickOnADarkLineEditLightsItsWindowAndTypingLandsInTheEdit) {
    const std::string textFile = folder.path() + "/typed.txt";
    test::QtLineClient lines({.textFile = textFile});
    ASSERT_TRUE(lines.waitUntilShown());
    test::TestClient other(green, {600, 220, 300, 200}, "other");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(120, 140) == 0x0000FF && pixel(750, 320) == green; }));
    // Puts the other client in use before the program runs, so the text typed later reaches the
    // edit only if the click on the dark window also moves the keyboard focus.
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", "750", "320", "click", "1"}), 0); // the other in use
    start();
    open("nokto://follow-mouse");
    blackOut();

    clickAt(300, 220); // the middle of the dark line edit
    ASSERT_TRUE(test::waitUntil([&] { return pixel(120, 140) == 0x0000FF; }, 5)) << logText();
    EXPECT_EQ(pixel(750, 320), black);
    test::keepScreenshot("follow-line-edit-lit.png");
    // No window is named, so the keys go to whichever one has the focus, after a second's pause.
    ASSERT_EQ(test::run({"xdotool", "sleep", "1", "type", "--delay", "50", "hello"}), 0);
    const auto typed = [&] { return test::readFile(textFile); };
    EXPECT_TRUE(test::waitUntil([&] { return typed() == "hello"; }, 5)) << "typed: " << typed() << "\n" << logText();
    EXPECT_TRUE(test::waitUntil([&] { return pixel(120, 140) == 0x0000FF; }, 1)) << "typing keeps it lit";
}

// The desktop's accessibility switch, as a settings panel turns it; none where no accessibility bus answers.
std::optional<bool> accessibilitySwitch() {
    // The reply is searched for the bare word because gdbus prints the value wrapped in a tuple
    // and a variant. A failed call prints neither word, its error text being discarded, and ends
    // as nullopt.
    const std::string reply = test::outputOf("gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus "
                                             "--method org.freedesktop.DBus.Properties.Get org.a11y.Status IsEnabled "
                                             "2>/dev/null");
    if (reply.find("true") != std::string::npos)
        return true;
    if (reply.find("false") != std::string::npos)
        return false;
    return std::nullopt;
}
// Properties.Set takes a variant, which gdbus writes in angle brackets. The result tells only
// whether the call succeeded.
bool turnAccessibilitySwitch(bool on) {
    return test::run({"gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                      "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled",
                      on ? "<true>" : "<false>"}) == 0;
}

// Custom and Work Focus read the window list and the keys, which X11 gives without the desktop's
// accessibility: with the switch off both start, and the switch stays off.
TEST_F(FocusModesX11Test, CustomAndWorkFocusStartWithTheAccessibilitySwitchOff) {
    // The switch belongs to the session, not to the test's folder, so its value is kept here for
    // the last line to set back.
    const std::optional<bool> before = accessibilitySwitch();
    if (!before)
        GTEST_SKIP() << "no accessibility bus on the session bus";
    ASSERT_TRUE(turnAccessibilitySwitch(false));
    test::TestClient first(red, {100, 120, 300, 200}, "first");
    test::TestClient second(green, {600, 220, 300, 200}, "second");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(250, 220) == red && pixel(750, 320) == green; }));
    ASSERT_EQ(test::run({"xdotool", "windowactivate", "--sync", std::to_string(first.window())}), 0);
    // Written before start(), which then keeps this file; it differs from the usual settings by
    // focusMode.
    std::ofstream(folder.path() + "/local.umbrafold/defaults.json")
        << R"({"allowURLAutomation": true, "onboarded": true, "wakeEffect": "instant", "focusMode": true})";
    start();

    // Custom: the black-out runs in it.
    blackOut();
    const std::string duskcmd = std::string(std::getenv("NOKTO_BINARY_DIR")) + "/duskcmd";
    const std::string state = folder.path() + "/local.umbrafold/Nokto-state.json";
    ASSERT_EQ(test::run({duskcmd, "status", "inspect"}), 0);
    // A plain text match, so it depends on the single space after the colon in the state file.
    EXPECT_TRUE(test::waitUntil(
        [&] { return test::readFile(state).find("\"customRunning\": true") != std::string::npos; }, 5))
        << logText();
    open("nokto://dismiss");
    // The green has to return first, so that the next black at this point is the work of Work
    // Focus.
    ASSERT_TRUE(test::waitUntil([&] { return pixel(750, 320) == green; }, 5)) << logText();

    // Work Focus: started from its URL, the active client lit and the other dark.
    open("nokto://work-focus");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(750, 320) == black; }, 8)) << logText();
    EXPECT_EQ(pixel(250, 220), red);
    test::keepScreenshot("work-focus-without-accessibility.png");
    EXPECT_TRUE(logged("work focus: started")) << logText();
    EXPECT_EQ(accessibilitySwitch(), std::optional<bool>(false)) << "nothing turned it on";
    turnAccessibilitySwitch(*before);
}

} // namespace
} // anonymous namespace
} // namespace nokto
