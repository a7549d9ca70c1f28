#include "support/CommandOutput.h"
#include "support/ReadFile.h"
#include "support/x11/ProgramRun.h"
#include "support/x11/ShownWindows.h"
#include "support/x11/QtLineClient.h"
#include "support/x11/TrayHost.h"
#include "support/x11/X11FolderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace nokto {
namespace {
namespace tray_x11_test {

using test::ProgramRun;

constexpr std::uint32_t black = 0x000000;
// Where trayer, the tray host of these tests, sits: a black strip at the top right.
constexpr int trayLeft = 1280 - 96, trayRight = 1280, trayBottom = 32;

// The program as a user runs it, its icon in trayer's tray.
class TrayX11Test : public test::X11FolderFixture {
protected:
    void SetUp() override {
        X11FolderFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_FALSE(ProgramRun::programPath().empty());
        std::filesystem::create_directories(folder.path() + "/local.umbrafold");
        std::ofstream(folder.path() + "/local.umbrafold/defaults.json") << defaults;
        connection.emplace();
        tray.emplace(trayReserve);
        ASSERT_TRUE(tray->running());
        pid = ProgramRun::spawn({});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(test::waitUntil([&] { return ProgramRun::logged(folder.path(), "started; monitors: ", pid); }, 10));
    }
    void TearDown() override {
        if (pid > 0 && ProgramRun::stillRuns(pid))
            ProgramRun::stop(pid);
        tray.reset();
        X11FolderFixture::TearDown();
    }

    // The bright pixels of our icon in the tray, and their middle.
    struct IconPixels {
        int count = 0;
        int x = 0;
        int y = 0;
    };
    IconPixels icon() {
        const Image shot = test::screenshot(*connection);
        IconPixels found;
        long sumX = 0, sumY = 0;
        for (int y = 0; y < trayBottom; ++y)
            for (int x = trayLeft; x < trayRight; ++x) {
                const std::uint32_t rgb = test::rgbAt(shot, x, y);
                if (((rgb >> 16) & 0xFF) > 200 && ((rgb >> 8) & 0xFF) > 200 && (rgb & 0xFF) > 200) {
                    ++found.count;
                    sumX += x;
                    sumY += y;
                }
            }
        if (found.count > 0) {
            found.x = int(sumX / found.count);
            found.y = int(sumY / found.count);
        }
        return found;
    }
    void screenshot(const std::string& name) {
        const std::string shots = std::string(std::getenv("NOKTO_BINARY_DIR")) + "/screenshots";
        std::filesystem::create_directories(shots);
        test::run({"import", "-window", "root", shots + "/" + name});
    }
    // Opens the menu with a right click on the icon, then walks it with the keys given.
    void chooseFromMenu(const IconPixels& at, const std::vector<std::string>& keys) {
        ASSERT_EQ(test::run({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", "3"}), 0);
        test::waitUntil([] { return false; }, 0.5); // the menu opens
        std::vector<std::string> command = {"xdotool", "key", "--delay", "80"};
        command.insert(command.end(), keys.begin(), keys.end());
        ASSERT_EQ(test::run(command), 0);
    }

    std::string defaults = R"({"onboarded": true, "wakeEffect": "instant"})";
    test::TrayHost::Reserve trayReserve = test::TrayHost::Reserve::nothing;
    std::optional<XConnection> connection;
    std::optional<test::TrayHost> tray;
    pid_t pid = -1;
};

TEST_F(TrayX11Test, TheIconShowsAndItsMenuBlacksOutTheScreen) {
    ASSERT_TRUE(test::waitUntil([&] { return icon().count > 20; }, 8)) << "no icon in the tray";
    screenshot("tray-icon.png");
    // The first enabled items: Pause (a submenu), then Black Out Now.
    chooseFromMenu(icon(), {"Down", "Down", "Return"});
    ASSERT_TRUE(test::waitUntil([&] { return ProgramRun::logged(folder.path(), "black out", pid); }, 5));
    EXPECT_TRUE(test::waitUntil([&] {
        const Image shot = test::screenshot(*connection);
        return test::rgbAt(shot, 640, 400) == black && test::rgbAt(shot, 100, 700) == black;
    }));
    screenshot("tray-menu-black-out-now.png");
}

TEST_F(TrayX11Test, PausingFromTheMenuChangesTheIcon) {
    ASSERT_TRUE(test::waitUntil([&] { return icon().count > 20; }, 8)) << "no icon in the tray";
    const IconPixels active = icon();
    chooseFromMenu(active, {"Down", "Right", "Return"}); // Pause, For 15 Minutes
    ASSERT_TRUE(test::waitUntil([&] { return ProgramRun::logged(folder.path(), "paused until ", pid); }, 5));
    // The filled ring turns into a dashed one.
    EXPECT_TRUE(test::waitUntil([&] { return icon().count < active.count * 2 / 3; }, 3))
        << icon().count << " bright pixels, " << active.count << " before";
    screenshot("tray-icon-paused.png");
}

using test::outputOf;

using test::ShownWindow;

// Over a Follow-the-mouse black the tray, a bar that reserves the top edge, comes up when the pointer reaches
// the top and stays while the pointer is on it; its icon's menu opens above the black.
class TrayOverTheBlackX11Test : public TrayX11Test {
protected:
    void SetUp() override {
        defaults = R"({"onboarded": true, "wakeEffect": "instant", "spotlight": true, "allowURLAutomation": true})";
        trayReserve = test::TrayHost::Reserve::topEdge;
        TrayX11Test::SetUp();
    }
    // The program's menu: a visible window of its process, taller than the icon and the tool tip.
    std::optional<ShownWindow> menuWindow() {
        for (const ShownWindow& w : test::shownWindows("--pid " + std::to_string(pid)))
            if (w.height > 100 && w.width < 600)
                return w;
        return std::nullopt;
    }
};

TEST_F(TrayOverTheBlackX11Test, TheTrayStaysUpUnderThePointerAndItsMenuOpensAboveTheBlack) {
    ASSERT_TRUE(test::waitUntil([&] { return icon().count > 20; }, 8)) << "no icon in the tray";
    const IconPixels at = icon();
    ASSERT_EQ(ProgramRun::exitStatus(ProgramRun::spawn({"nokto://blackout"}), 10), 0);
    const auto pixel = [&](int x, int y) { return test::rgbAt(test::screenshot(*connection), x, y); };
    ASSERT_TRUE(test::waitUntil([&] { return pixel(640, 400) == black && icon().count == 0; }, 5));
    test::waitUntil([] { return false; }, 2.2); // past the grace after the black-out

    // At the top edge the bar comes up; down on the icon it stays, longer than a reveal lingers.
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", std::to_string(at.x), "0"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return icon().count > 20; }, 3)) << "the tray comes up at the top edge";
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", std::to_string(at.x), std::to_string(at.y)}), 0);
    test::waitUntil([] { return false; }, 1.5);
    EXPECT_GT(icon().count, 20) << "the tray stays up while the pointer is on it";
    screenshot("tray-over-follow-black.png");

    ASSERT_EQ(test::run({"xdotool", "click", "3"}), 0);
    std::optional<ShownWindow> menu;
    ASSERT_TRUE(test::waitUntil([&] { return (menu = menuWindow()).has_value(); }, 5)) << "no menu opened";
    EXPECT_TRUE(test::waitUntil([&] { return pixel(menu->x + menu->width / 2, menu->y + menu->height / 2) != black; }, 3))
        << "the menu shows above the black";
    screenshot("tray-menu-over-follow-black.png");
    ASSERT_EQ(test::run({"xdotool", "key", "Escape"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return !menuWindow().has_value(); }, 3));
    EXPECT_FALSE(ProgramRun::logged(folder.path(), "dismissed", pid)) << "the black stays up";
}

const std::string a11yStatus = "gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method "
                               "org.freedesktop.DBus.Properties.";

// The desktop's accessibility switch on the session bus, as a settings panel turns it. Every test leaves
// it as it found it.
std::optional<bool> accessibilitySwitch() {
    const std::string reply = outputOf(a11yStatus + "Get org.a11y.Status IsEnabled 2>/dev/null");
    if (reply.find("true") != std::string::npos)
        return true;
    if (reply.find("false") != std::string::npos)
        return false;
    return std::nullopt;
}
bool turnAccessibilitySwitch(bool on) {
    return test::run({"gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                      "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled",
                      on ? "<true>" : "<false>"}) == 0;
}

// The program's tray icon and menu with the desktop's accessibility switched off and on again, in a
// focus mode (where the menu asks for accessibility).
class TrayAccessibilityX11Test : public TrayX11Test {
protected:
    void SetUp() override {
        if (!test::hasDisplay())
            GTEST_SKIP() << "no X display";
        before = accessibilitySwitch();
        if (!before)
            GTEST_SKIP() << "no accessibility bus on the session bus";
        ASSERT_TRUE(turnAccessibilitySwitch(true));
        defaults = R"({"onboarded": true, "wakeEffect": "instant", "spotlight": true, "allowURLAutomation": true})";
        TrayX11Test::SetUp();
    }
    void TearDown() override {
        TrayX11Test::TearDown();
        if (before)
            turnAccessibilitySwitch(*before);
    }

    // The height of the program's menu opened from the icon; 0 when none opened.
    int menuHeight(const IconPixels& at) {
        test::run({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", "3"});
        int height = 0;
        test::waitUntil([&] {
            const std::string ids = outputOf("xdotool search --onlyvisible --pid " + std::to_string(pid));
            std::istringstream lines(ids);
            for (std::string id; std::getline(lines, id);) {
                const std::string shape = outputOf("xdotool getwindowgeometry --shell " + id);
                const auto at = shape.find("HEIGHT=");
                if (at != std::string::npos)
                    height = std::max(height, std::atoi(shape.c_str() + at + 7));
            }
            return height > 100;
        });
        return height;
    }
    // Whether the icon's middle is filled beside its centre line: the face of a trusted, running program
    // (the face asking for accessibility has only a thin mark there).
    bool filledMiddle() {
        const IconPixels at = icon();
        const Image shot = test::screenshot(*connection);
        int bright = 0;
        for (int y = at.y - 1; y <= at.y + 1; ++y)
            for (int x = at.x + 2; x <= at.x + 3; ++x)
                if ((test::rgbAt(shot, x, y) & 0xFF) > 200)
                    ++bright;
        return bright >= 5;
    }
    void closeMenu() {
        test::run({"xdotool", "key", "Escape"});
        test::waitUntil([] { return false; }, 0.3);
    }

    std::optional<bool> before;
};

TEST_F(TrayAccessibilityX11Test, TheIconAndMenuFollowTheDesktopSwitch) {
    ASSERT_TRUE(test::waitUntil([&] { return icon().count > 20; }, 8)) << "no icon in the tray";
    const IconPixels active = icon();
    EXPECT_TRUE(filledMiddle());
    const int fullMenu = menuHeight(active);
    ASSERT_GT(fullMenu, 100);
    screenshot("tray-accessibility-on-menu.png");
    closeMenu();

    ASSERT_TRUE(turnAccessibilitySwitch(false));
    EXPECT_TRUE(test::waitUntil([&] { return !filledMiddle(); }, 3)) << "the ring with a mark";
    screenshot("tray-accessibility-off.png");
    const int askingMenu = menuHeight(active);
    screenshot("tray-accessibility-off-menu.png");
    closeMenu();
    EXPECT_GT(askingMenu, fullMenu) << "the menu asks for accessibility in one more row";

    ASSERT_TRUE(turnAccessibilitySwitch(true));
    EXPECT_TRUE(test::waitUntil([&] { return filledMiddle(); }, 3)) << "the filled ring again";
    EXPECT_EQ(menuHeight(active), fullMenu);
    closeMenu();
}

// With the desktop's accessibility off, "Allow…" from the tray menu turns it on, and Follow the mouse then
// focuses the dark text field a click lands on: typing goes into it.
TEST_F(TrayAccessibilityX11Test, AllowFromTheMenuTurnsTheSwitchOnAndFollowsClicksWorkThen) {
    const std::string textFile = folder.path() + "/typed.txt";
    test::QtLineClient lines({.textFile = textFile});
    ASSERT_TRUE(lines.waitUntilShown());
    ASSERT_TRUE(test::waitUntil([&] { return icon().count > 20; }, 8)) << "no icon in the tray";
    ASSERT_TRUE(turnAccessibilitySwitch(false));
    ASSERT_TRUE(test::waitUntil([&] { return !filledMiddle(); }, 3)) << "the icon asks for accessibility";
    screenshot("allow-accessibility-before.png");

    chooseFromMenu(icon(), {"Down", "Return"}); // the first item with an action
    EXPECT_TRUE(test::waitUntil([&] { return accessibilitySwitch() == std::optional<bool>(true); }, 5));
    EXPECT_TRUE(test::waitUntil(
        [&] { return ProgramRun::logged(folder.path(), "permission: the desktop's accessibility is on", pid); }, 5))
        << ProgramRun::logText(folder.path());
    EXPECT_TRUE(test::waitUntil([&] { return filledMiddle(); }, 3)) << "the filled ring again";
    screenshot("allow-accessibility-after.png");

    const auto pixel = [&](int x, int y) { return test::rgbAt(test::screenshot(*connection), x, y); };
    test::TestClient other(0x00FF00, {600, 320, 300, 200}, "other");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(750, 420) == 0x00FF00; }));
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", "750", "420", "click", "1"}), 0); // the other in use
    ASSERT_EQ(test::ProgramRun::exitStatus(test::ProgramRun::spawn({"nokto://blackout"}), 10), 0);
    ASSERT_TRUE(test::waitUntil([&] { return pixel(120, 140) == black; }, 5)) << ProgramRun::logText(folder.path());
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", "295", "220", "mousemove", "--sync", "300", "220", "click",
                         "1"}),
              0);
    ASSERT_TRUE(test::waitUntil([&] { return pixel(120, 140) == 0x0000FF; }, 5)) << ProgramRun::logText(folder.path());
    screenshot("allow-accessibility-follow-field-lit.png");
    ASSERT_EQ(test::run({"xdotool", "sleep", "1", "type", "--delay", "50", "hello"}), 0);
    const auto typed = [&] { return test::readFile(textFile); };
    EXPECT_TRUE(test::waitUntil([&] { return typed() == "hello"; }, 5)) << "typed: " << typed();
}

} // namespace
} // anonymous namespace
} // namespace nokto
