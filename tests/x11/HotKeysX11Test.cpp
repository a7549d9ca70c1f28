#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/linux/LinuxDesktop.h"
#include "backends/linux/QtRunLoop.h"
#include "backends/linux/XInput.h"
#include "common/Log.h"
#include "support/LogLines.h"
#include "lighting/PinStore.h"
#include "status/ProgramStatusItem.h"
#include "support/x11/X11FolderFixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <memory>

namespace nokto {
namespace {
namespace hot_keys_x11_test {

using test::TestClient;

constexpr std::uint32_t hyper = ChordModifier::control | ChordModifier::option | ChordModifier::command;


// The program on the real desktop with its own status item and shortcuts; `beforeLaunch` runs first, so a
// test can take a chord before the program asks for it.
class HotKeysX11Test : public test::X11FolderFixture {
protected:
    void start() {
        desktop = std::make_unique<LinuxDesktop>();
        ASSERT_TRUE(desktop->isConnected());
        desktop->platform().defaults.set("onboarded", Value(true));
        desktop->platform().defaults.set("wakeEffect", Value("instant"));
        program = composeProgram(desktop->platform());
        controller = &program->controller();
        program->launch();
    }
    void TearDown() override {
        program.reset();
        desktop.reset();
        X11FolderFixture::TearDown();
    }
    ShortcutPreferences& shortcuts() { return static_cast<ProgramStatusItem&>(controller->statusItem()).shortcuts(); }

    std::unique_ptr<LinuxDesktop> desktop;
    std::unique_ptr<Program> program;
    Controller* controller = nullptr;
};

TEST_F(HotKeysX11Test, AHeldChordPinsTheFrontWindowOnce) {
    start();
    TestClient client(0xFF0000, {200, 150, 300, 200}, "front");
    ASSERT_EQ(test::run({"xdotool", "windowactivate", "--sync", std::to_string(client.window())}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return controller->status.lastFrontApp == client.pid(); }));
    ASSERT_EQ(test::run({"xdotool", "keydown", "ctrl+alt+super+p"}), 0);
    // The server repeats a held key; the pin must not flip back and forth meanwhile.
    test::waitUntil([] { return false; }, 0.8);
    ASSERT_EQ(test::run({"xdotool", "keyup", "ctrl+alt+super+p"}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return controller->keep.pins->ids().count(client.window()) > 0; }));
    test::waitUntil([] { return false; }, 0.2);
    EXPECT_EQ(controller->keep.pins->ids(), (std::set<std::uint32_t>{client.window()}));
}

// With no window in front, the pin chord over the black is told once per press and leaves the black up:
// the chord's own keys, held and repeated and let go, are no input that wakes it. Any other key still is.
TEST_F(HotKeysX11Test, ThePinChordOverTheBlackWithoutAFrontWindowLeavesTheBlackUp) {
    LogFile::configure(folder.path() + "/logs");
    start();
    controller->performBlackOutNow();
    ASSERT_TRUE(controller->isBlackShown());
    const Clock& clock = desktop->platform().clock;
    ASSERT_TRUE(test::waitUntil([&] { return clock.now() > controller->blackout.graceUntil + 0.1; }));
    const std::string told = "pin: no front window (black up: a beep, no alert)";

    ASSERT_EQ(test::run({"xdotool", "key", "ctrl+alt+super+p"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return test::logLinesStartingWith(told) == 1; }, 2));
    test::waitUntil([] { return false; }, 1.0);
    EXPECT_TRUE(controller->isBlackShown()) << "the chord does not wake the black";

    // A chord held long enough to repeat is one press too.
    ASSERT_EQ(test::run({"xdotool", "keydown", "ctrl+alt+super+p"}), 0);
    test::waitUntil([] { return false; }, 0.8);
    ASSERT_EQ(test::run({"xdotool", "keyup", "ctrl+alt+super+p"}), 0);
    test::waitUntil([] { return false; }, 1.0);
    EXPECT_TRUE(controller->isBlackShown()) << "a held chord does not wake the black";
    EXPECT_EQ(test::logLinesStartingWith(told), 2);

    ASSERT_EQ(test::run({"xdotool", "key", "a"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return !controller->isBlackShown(); }, 3)) << "another key wakes it";
    LogFile::configure("");
}

TEST_F(HotKeysX11Test, AChordTakenByAnotherClientKeepsItsChordWithTheServersStatus) {
    QtRunLoop clock;
    XConnection other;
    XInput competitor(other, clock);
    ASSERT_TRUE(competitor.registerHotKey(35, modifierControl | modifierOption | modifierCommand, [] {}));
    start();
    EXPECT_EQ(shortcuts().chord(ShortcutAction::pin), (ShortcutChord{35, hyper}));
    EXPECT_FALSE(shortcuts().isRegistered(ShortcutAction::pin));
    EXPECT_EQ(shortcuts().error(ShortcutAction::pin),
              "The desktop could not register this shortcut (status 10). It may already be in use. Choose another "
              "combination.");
    EXPECT_TRUE(shortcuts().isRegistered(ShortcutAction::workFocus));
}

TEST_F(HotKeysX11Test, AnotherLayoutRenamesTheKeyButTheChordStaysOnItsKey) {
    start();
    ASSERT_EQ(shortcuts().setChord(ShortcutChord{16, hyper}, ShortcutAction::pin), std::nullopt);
    EXPECT_EQ(shortcuts().displayText(ShortcutAction::pin), "Ctrl+Alt+Super+Y");
    ASSERT_EQ(test::run({"setxkbmap", "de"}), 0);
    const bool renamed =
        test::waitUntil([&] { return shortcuts().displayText(ShortcutAction::pin) == "Ctrl+Alt+Super+Z"; });
    // On a German layout Z lies where Y lies on a US one: that key still runs the pin shortcut.
    TestClient client(0x00FF00, {200, 150, 300, 200}, "front");
    test::run({"xdotool", "windowactivate", "--sync", std::to_string(client.window())});
    test::waitUntil([&] { return controller->status.lastFrontApp == client.pid(); });
    test::run({"xdotool", "key", "ctrl+alt+super+z"});
    const bool pinned = test::waitUntil([&] { return controller->keep.pins->ids().count(client.window()) > 0; });
    test::run({"setxkbmap", "us"});
    EXPECT_TRUE(renamed) << shortcuts().displayText(ShortcutAction::pin);
    EXPECT_TRUE(pinned);
}

} // namespace
} // anonymous namespace
} // namespace nokto
