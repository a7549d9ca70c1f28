#include "hub/Controller.h"
#include "backends/linux/LinuxDesktop.h"
#include "common/Localization.h"
#include "common/Log.h"
#include "settings/ProgramAppWindows.h"
#include "support/x11/EditorProcess.h"
#include "support/x11/X11DesktopFixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

namespace nokto {
namespace {
namespace custom_picker_x11_test {

using test::TestClient;

constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t green = 0x00FF00;
constexpr std::uint32_t black = 0x000000;

int channel(std::uint32_t rgb, int shift) { return int((rgb >> shift) & 0xFF); }

// The Custom picker on the real desktop under openbox, with and without a compositor: its veil, the outlines
// of two clients, and a client marked Vanish that the Custom black then covers.
class CustomPickerX11Test : public test::X11DesktopFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        X11DesktopFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        desktop->platform().defaults.set("wakeEffect", Value("instant"));
        if (GetParam())
            startCompositor();
        picker = &dynamic_cast<ProgramAppWindows&>(controller->appWindows()).customPicker();
    }
    void TearDown() override {
        if (compositor > 0) {
            kill(compositor, SIGTERM);
            waitpid(compositor, nullptr, 0);
        }
        X11DesktopFixture::TearDown();
    }
    void startCompositor() {
        char name[] = "xcompmgr";
        char* argv[] = {name, nullptr};
        ASSERT_EQ(posix_spawnp(&compositor, "xcompmgr", nullptr, nullptr, argv, environ), 0);
        ASSERT_TRUE(test::waitUntil([&] { return desktop->connection().compositorRunning(); }));
    }
    void shot(const std::string& name) {
        const std::string shots = std::string(std::getenv("NOKTO_BINARY_DIR")) + "/screenshots";
        std::filesystem::create_directories(shots);
        test::run({"import", "-window", "root", shots + "/" + name + (GetParam() ? "-composited" : "-plain") + ".png"});
    }
    // Whether a bright outline crosses the row between two x positions.
    bool outlineBetween(int x0, int x1, int y) {
        const Image image = test::screenshot(desktop->connection());
        for (int x = x0; x <= x1; ++x) {
            const std::uint32_t p = test::rgbAt(image, x, y);
            if (channel(p, 16) >= 0xA0 && channel(p, 8) >= 0xA0 && channel(p, 0) >= 0xA0)
                return true;
        }
        return false;
    }

    // Runs the item with this title of the tray menu as it would open now.
    bool chooseFromMenu(const std::string& title) {
        for (const MenuItem& item : controller->menuNeedsUpdate())
            if (item.title == title && item.action) {
                item.action();
                return true;
            }
        return false;
    }

    void chooseFromTheTrayMenuThenBlackOut(const std::string& language);

    CustomPickerWindow* picker = nullptr;
    pid_t compositor = -1;
};

// The program's language is read from the environment as each text is shown: Spanish while this lives.
struct SpanishSession {
    SpanishSession() { setenv("LANGUAGE", "es", 1); }
    ~SpanishSession() { unsetenv("LANGUAGE"); }
    SpanishSession(const SpanishSession&) = delete;
    SpanishSession& operator=(const SpanishSession&) = delete;
};

TEST_P(CustomPickerX11Test, ThePickerOutlinesBothClientsAndAVanishedOneGoesBlackAfterDone) {
    TestClient left(red, {100, 150, 400, 300}, "left");
    TestClient right(green, {600, 150, 400, 300}, "right");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(300, 330) == red && pixel(800, 330) == green; }));

    controller->changeMode(VelmMode::custom);
    ASSERT_TRUE(test::waitUntil([&] { return picker->isShown() && picker->items().size() == 2; }));
    if (GetParam()) {
        EXPECT_TRUE(test::waitUntil([&] {
            const std::uint32_t p = pixel(300, 330);
            return channel(p, 16) > 0x30 && channel(p, 16) < 0xA0 && channel(p, 8) < 0x20;
        })) << "the client shows dimmed";
    } else {
        EXPECT_EQ(pixel(300, 330), red) << "without a compositor nothing is dimmed";
    }
    EXPECT_TRUE(test::waitUntil([&] { return outlineBetween(90, 115, 330); })) << "the left client's outline";
    EXPECT_TRUE(outlineBetween(990, 1012, 330)) << "the right client's outline";
    shot("custom-picker");

    // The left client, one window only, marked Vanish; Return closes the picker.
    while (picker->selectedID() != left.window())
        ASSERT_TRUE(picker->handleKey(KeyCode::tab, 0));
    ASSERT_TRUE(picker->handleKey(1, 0)); // S: this window only
    ASSERT_TRUE(picker->handleKey(9, 0)); // V
    ASSERT_EQ(picker->actions().at(left.window()), CustomAction::vanish) << picker->status();
    ASSERT_TRUE(picker->handleKey(KeyCode::returnKey, 0));
    EXPECT_TRUE(test::waitUntil([&] { return pixel(300, 330) == black && pixel(800, 330) == green; }))
        << "the vanished client is black, the other lit";
    // Its window manager's title bar goes with it; the other's stays.
    XConnection& x = desktop->connection();
    const auto extents = x.cardinals(left.window(), x.atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    ASSERT_TRUE(extents && extents->size() == 4 && (*extents)[2] > 0) << "openbox gives a title bar";
    const int titleY = 150 - int((*extents)[2]) / 2;
    EXPECT_TRUE(test::waitUntil([&] { return pixel(300, titleY) == black; })) << "the vanished client's title bar";
    EXPECT_NE(pixel(800, titleY), black) << "the other client's title bar";
    shot("custom-after-done");
}

// The keys a person presses reach the picker, also after a window opened meanwhile (the window manager
// gives a new window the focus): Tab moves the selection, S narrows the scope to one window, V marks it
// Vanish and Return closes the picker.
TEST_P(CustomPickerX11Test, TheKeyboardMarksAWindowVanishAndReturnClosesThePicker) {
    TestClient left(red, {100, 150, 400, 300}, "left");
    TestClient right(green, {600, 150, 400, 300}, "right");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(300, 330) == red && pixel(800, 330) == green; }));

    controller->changeMode(VelmMode::custom);
    ASSERT_TRUE(test::waitUntil([&] { return picker->isShown() && picker->items().size() == 2; }));
    TestClient opened(0x0000FF, {700, 500, 200, 100}, "opened");
    ASSERT_TRUE(test::waitUntil([&] { return picker->items().size() == 3; }));
    test::waitUntil([] { return false; }, 0.3); // the window manager focuses it
    const auto press = [&](const std::string& key) {
        ASSERT_EQ(test::run({"xdotool", "key", key}), 0);
        test::waitUntil([] { return false; }, 0.15);
    };
    for (int i = 0; i < 4 && picker->selectedID() != left.window(); ++i)
        press("Tab");
    ASSERT_EQ(picker->selectedID(), left.window()) << "Tab moves the selection";
    press("s");
    EXPECT_TRUE(picker->windowOnly()) << "S: this window only";
    press("v");
    ASSERT_TRUE(picker->actions().count(left.window()));
    EXPECT_EQ(picker->actions().at(left.window()), CustomAction::vanish) << picker->status();
    EXPECT_FALSE(picker->actions().count(right.window()));
    shot("custom-picker-keys-vanish");
    press("Return");
    EXPECT_TRUE(test::waitUntil([&] { return !picker->isShown(); })) << "Return closes the picker";
    EXPECT_TRUE(test::waitUntil([&] { return pixel(300, 330) == black && pixel(800, 330) == green; }))
        << "the vanished client is black, the other lit";
    shot("custom-picker-keys-done");
}

// The tray menu's "Choose what vanishes…" from Away, in the menu's language: Custom is chosen and the picker
// opens; the client marked Vanish there is black at once, and again when the menu's "Black out now" blacks out
// after a wake. The screenshots are named after the language.
void CustomPickerX11Test::chooseFromTheTrayMenuThenBlackOut(const std::string& language) {
    TestClient left(red, {100, 150, 400, 300}, "left");
    TestClient right(green, {600, 150, 400, 300}, "right");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(300, 330) == red && pixel(800, 330) == green; }));
    ASSERT_NE(desktop->platform().defaults.value("focusMode"), Value(true)) << "Away, the first mode";

    ASSERT_TRUE(chooseFromMenu(localized("Choose what vanishes…", language)));
    ASSERT_TRUE(test::waitUntil([&] { return picker->isShown() && picker->items().size() == 2; }));
    EXPECT_EQ(desktop->platform().defaults.value("focusMode"), Value(true));
    shot("custom-from-tray-menu-picker-" + language);
    while (picker->selectedID() != left.window())
        ASSERT_TRUE(picker->handleKey(KeyCode::tab, 0));
    ASSERT_TRUE(picker->handleKey(1, 0)); // S: this window only
    ASSERT_TRUE(picker->handleKey(9, 0)); // V
    ASSERT_TRUE(picker->handleKey(KeyCode::returnKey, 0));
    EXPECT_TRUE(test::waitUntil([&] { return pixel(300, 330) == black && pixel(800, 330) == green; }))
        << "the marked client vanishes at once";
    shot("custom-from-tray-menu-" + language);

    controller->dismiss("test");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(300, 330) == red; }));
    test::waitUntil([] { return false; }, 1.1); // "Black out now" waits a second after a wake
    ASSERT_TRUE(chooseFromMenu(localized("Black out now", language)));
    EXPECT_TRUE(test::waitUntil([&] { return pixel(300, 330) == black && pixel(800, 330) == green; }))
        << "the black-out vanishes the marked client and keeps the other lit";
    shot("custom-from-tray-menu-black-out-" + language);
}

TEST_P(CustomPickerX11Test, ChoosingFromTheTrayMenuMarksAClientThatTheBlackOutThenVanishes) {
    chooseFromTheTrayMenuThenBlackOut("en");
}

// The same in a Spanish session: the menu's items and the picker's texts come from the Spanish table.
TEST_P(CustomPickerX11Test, ChoosingFromTheSpanishTrayMenuMarksAClientThatTheBlackOutThenVanishes) {
    const SpanishSession spanish;
    ASSERT_EQ(uiLanguageCode(), "es");
    ASSERT_NE(localized("Choose what vanishes…", "es"), "Choose what vanishes…") << "the table has the item";
    chooseFromTheTrayMenuThenBlackOut("es");
}

INSTANTIATE_TEST_SUITE_P(Compositing, CustomPickerX11Test, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "composited" : "plain"; });

// Custom with the windows one has not marked dark while one works, and a real editor marked Keep alone.
class EditorInCustomX11Test : public CustomPickerX11Test {
protected:
    void storeSettings(Defaults& defaults) override { defaults.set("customRestDark", Value(true)); }
};

// Typing puts "*" into the editor's title: its mark still holds (its app counts as open, it stays lit, the
// other window dark), and its "Save changes?" dialog is lit with it.
TEST_P(EditorInCustomX11Test, AnEditorMarkedAloneStaysLitWhileEditedAndItsSaveDialogToo) {
    test::EditorProcess editor({60, 60, 640, 480});
    ASSERT_NE(editor.window(), 0u) << "mousepad";
    TestClient other(green, {900, 450, 300, 250}, "other");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(1050, 575) == green; }));
    const auto editorLitAndOtherDark = [&] {
        return test::waitUntil([&] { return pixel(380, 330) != black && pixel(1050, 575) == black; });
    };

    controller->changeMode(VelmMode::custom);
    ASSERT_TRUE(test::waitUntil([&] { return picker->isShown() && picker->items().size() == 2; }));
    while (picker->selectedID() != editor.window())
        ASSERT_TRUE(picker->handleKey(KeyCode::tab, 0));
    ASSERT_TRUE(picker->handleKey(1, 0)); // S: this window only
    ASSERT_TRUE(picker->handleKey(KeyCode::k, 0));
    ASSERT_TRUE(picker->handleKey(KeyCode::returnKey, 0));
    ASSERT_TRUE(test::waitUntil([&] { return !picker->isShown(); }));
    EXPECT_TRUE(editorLitAndOtherDark()) << "marked Keep";

    ASSERT_TRUE(editor.type("hello"));
    ASSERT_TRUE(test::waitUntil([&] { return editor.title().rfind("*", 0) == 0; })) << editor.title();
    test::waitUntil([] { return false; }, 2.5); // past the store's two seconds for a title read
    bool listedOpen = false;
    desktop->platform().workspace.forEachRunningApp(
        [&](const RunningApp& app) { listedOpen = listedOpen || app.pid == editor.pid(); });
    EXPECT_TRUE(listedOpen) << "the marked app counts as open";
    EXPECT_TRUE(editorLitAndOtherDark()) << "the edited editor keeps its Keep mark";
    shot("custom-editor-edited");

    ASSERT_TRUE(editor.askToClose());
    ASSERT_TRUE(test::waitUntil([&] { return editor.showsItsDialog(); }));
    EXPECT_TRUE(editorLitAndOtherDark()) << "the dialog is lit with its editor";
    shot("custom-editor-dialog");
    editor.cancelDialog();
}

// The editor's windows are the same with a compositor.
INSTANTIATE_TEST_SUITE_P(Plain, EditorInCustomX11Test, ::testing::Values(false));

} // namespace
} // anonymous namespace
} // namespace nokto
