#include "backends/linux/AtSpiAccessibility.h"
#include "support/CommandOutput.h"
#include "support/x11/ProgramRun.h"
#include "support/x11/ShownWindows.h"
#include "support/x11/X11FolderFixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace nokto {
namespace {
namespace settings_window_x11_test {

using test::TestClient;

constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t green = 0x00FF00;
constexpr std::uint32_t black = 0x000000;

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// The settings window of the running program on the display: opened by "nokto://settings", found by its
// title, checked in screenshots (its pixels inside its frame, the black everywhere else) and driven with keys.
class SettingsWindowX11Test : public test::X11FolderFixture {
protected:
    void SetUp() override {
        X11FolderFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const char* binaryDir = std::getenv("NOKTO_BINARY_DIR");
        ASSERT_NE(binaryDir, nullptr);
        shots = std::string(binaryDir) + "/screenshots";
        std::filesystem::create_directories(shots);
        std::filesystem::create_directories(folder.path() + "/local.umbrafold");
        std::ofstream(folder.path() + "/local.umbrafold/defaults.json")
            << R"({"allowURLAutomation": true, "onboarded": true, "wakeEffect": "instant"})";
        connection.emplace();
    }

    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        X11FolderFixture::TearDown();
    }

    // A second copy with a URL: it hands the URL over and exits with status 0.
    int open(const std::string& url) { return test::ProgramRun::exitStatus(test::ProgramRun::spawn({url}), 10); }
    bool logged(const std::string& prefix) const {
        std::ifstream in(folder.path() + "/local.umbrafold/Umbrafold.log");
        for (std::string line; std::getline(in, line);)
            if (line.find("] " + prefix) != std::string::npos)
                return true;
        return false;
    }
    static std::string output(const std::string& command) { return test::outputOf(command); }
    // The shown settings window: the visible window titled "Nokto" that does not span the screen.
    std::optional<std::pair<std::string, Geometry>> settingsWindow() {
        for (const test::ShownWindow& g : test::shownWindows("--name '^Nokto$'"))
            if (g.width > 100 && g.width < 1200)
                return std::make_pair(g.id, Geometry{g.x, g.y, g.width, g.height});
        return std::nullopt;
    }
    // Opens the running program's settings window once the program has started, and gives its frame.
    void openSettingsWindow(Geometry& frame) {
        ASSERT_TRUE(test::waitUntil([&] { return logged("started; monitors: "); }, 10));
        ASSERT_EQ(open("nokto://settings"), 0);
        std::optional<std::pair<std::string, Geometry>> window;
        ASSERT_TRUE(test::waitUntil([&] { return (window = settingsWindow()).has_value(); }, 5));
        frame = window->second;
    }
    // Pixels of the window's own drawing (text, lines) inside its frame, counted on a grid.
    int drawnPixelsInside(const Image& shot, const Geometry& g) {
        int drawn = 0;
        for (int y = g.y + 2; y < g.y + g.height - 2; y += 3)
            for (int x = g.x + 2; x < g.x + g.width - 2; x += 3)
                drawn += test::rgbAt(shot, x, y) != black;
        return drawn;
    }
    bool blackOutside(const Image& shot, const Geometry& g) {
        const int probes[][2] = {{10, 10}, {1270, 10}, {10, 790}, {1270, 790}, {g.x - 20, g.y + 50},
                                 {g.x + g.width + 20, g.y + 50}};
        for (const auto& p : probes)
            if (p[0] >= 0 && p[0] < 1280 && test::rgbAt(shot, p[0], p[1]) != black)
                return false;
        return true;
    }

    std::optional<XConnection> connection;
    std::string shots;
    pid_t pid = -1;
};

// In Follow the mouse, where input does not lift the black, the settings window stands above it.
TEST_F(SettingsWindowX11Test, SettingsOpenAboveTheBlackAndStayAfterAClientIsRaised) {
    std::ofstream(folder.path() + "/local.umbrafold/defaults.json")
        << R"({"allowURLAutomation": true, "onboarded": true, "wakeEffect": "instant", "spotlight": true})";
    TestClient client(red, {40, 60, 300, 700}, "client");
    ASSERT_TRUE(test::waitUntil([&] { return test::rgbAt(test::screenshot(*connection), 150, 300) == red; }));
    // The pointer away from every window: Follow the mouse lights the window under it.
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", "1000", "700"}), 0);
    pid = test::ProgramRun::spawn({});
    ASSERT_TRUE(test::waitUntil([&] { return logged("started; monitors: "); }, 10));
    bool blackUp = false;
    for (int attempt = 0; attempt < 6 && !blackUp; ++attempt) {
        ASSERT_EQ(open("nokto://blackout"), 0);
        blackUp = test::waitUntil([&] { return test::rgbAt(test::screenshot(*connection), 150, 300) == black; }, 0.6);
    }
    ASSERT_TRUE(blackUp);

    ASSERT_EQ(open("nokto://settings"), 0);
    std::optional<std::pair<std::string, Geometry>> window;
    ASSERT_TRUE(test::waitUntil([&] { return (window = settingsWindow()).has_value(); }, 5));
    const Geometry g = window->second;
    auto aboveTheBlack = [&] {
        const Image shot = test::screenshot(*connection);
        return drawnPixelsInside(shot, g) > 200 && blackOutside(shot, g) && test::rgbAt(shot, 150, 300) == black;
    };
    EXPECT_TRUE(test::waitUntil(aboveTheBlack, 3));
    test::run({"import", "-window", "root", shots + "/settings-above-black.png"});

    // Follow the mouse may light the client it was asked to raise; the window stays drawn above the black.
    ASSERT_EQ(test::run({"xdotool", "windowactivate", "--sync", std::to_string(client.window())}), 0);
    auto stillAbove = [&] {
        const Image shot = test::screenshot(*connection);
        return drawnPixelsInside(shot, g) > 200 && test::rgbAt(shot, 1270, 10) == black &&
               test::rgbAt(shot, 1270, 790) == black;
    };
    EXPECT_TRUE(test::waitUntil(stillAbove, 3)) << "after the client was raised";
    test::run({"import", "-window", "root", shots + "/settings-above-black-after-raise.png"});
}

// In Away, the first mode, with the black up and nothing touched: "nokto://settings" shows the window,
// drawn, above the black.
TEST_F(SettingsWindowX11Test, SettingsOpenedWhileBlackInAwayShowDrawnAboveTheBlack) {
    TestClient client(red, {40, 60, 300, 700}, "client");
    ASSERT_TRUE(test::waitUntil([&] { return test::rgbAt(test::screenshot(*connection), 150, 300) == red; }));
    pid = test::ProgramRun::spawn({});
    ASSERT_TRUE(test::waitUntil([&] { return logged("started; monitors: "); }, 10));
    bool blackUp = false;
    for (int attempt = 0; attempt < 6 && !blackUp; ++attempt) {
        ASSERT_EQ(open("nokto://blackout"), 0);
        blackUp = test::waitUntil([&] { return test::rgbAt(test::screenshot(*connection), 150, 300) == black; }, 0.6);
    }
    ASSERT_TRUE(blackUp);

    ASSERT_EQ(open("nokto://settings"), 0);
    std::optional<std::pair<std::string, Geometry>> window;
    ASSERT_TRUE(test::waitUntil([&] { return (window = settingsWindow()).has_value(); }, 5));
    const Geometry g = window->second;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            const Image shot = test::screenshot(*connection);
            return drawnPixelsInside(shot, g) > 200 && blackOutside(shot, g);
        },
        3))
        << "the window is drawn and the black stays around it";
    test::run({"import", "-window", "root", shots + "/settings-opened-while-black.png"});
}

// Asked by the window manager to make the settings window smaller than its layout (as a drag on its edge does),
// the window stays at least as wide as its layout and as tall as the shortest window the program makes: the
// window tells the window manager its smallest size in its size hints.
TEST_F(SettingsWindowX11Test, TheWindowManagerCannotMakeTheWindowSmallerThanItsLayout) {
    pid = test::ProgramRun::spawn({});
    ASSERT_TRUE(test::waitUntil([&] { return logged("started; monitors: "); }, 10));
    ASSERT_EQ(open("nokto://settings"), 0);
    std::optional<std::pair<std::string, Geometry>> window;
    ASSERT_TRUE(test::waitUntil([&] { return (window = settingsWindow()).has_value(); }, 5));
    const std::string id = window->first;
    const Geometry before = window->second;
    ASSERT_EQ(before.width, 570) << "the Essentials layout on a 1280 x 800 screen";
    const std::string hints = output("xprop -id " + id + " WM_NORMAL_HINTS");
    EXPECT_NE(hints.find("minimum size: 570 by 420"), std::string::npos) << hints;

    ASSERT_EQ(test::run({"xdotool", "windowsize", id, "200", "150"}), 0);
    const auto smallerThanTheLayout = [&] {
        window = settingsWindow();
        return !window || window->second.width < 570 || window->second.height < 420;
    };
    EXPECT_FALSE(test::waitUntil(smallerThanTheLayout, 1.5))
        << "the window at " << (window ? window->second.width : 0) << " x " << (window ? window->second.height : 0);
    // Asked for a size between the two, it takes the smallest it allows.
    ASSERT_EQ(test::run({"xdotool", "windowsize", id, "570", "300"}), 0);
    EXPECT_TRUE(test::waitUntil([&] {
        window = settingsWindow();
        return window && window->second.width == 570 && window->second.height == 420;
    }, 3)) << "the window at " << (window ? window->second.width : 0) << " x " << (window ? window->second.height : 0);
    ASSERT_TRUE(window.has_value());
    const Geometry g = window->second;
    EXPECT_TRUE(test::waitUntil([&] { return drawnPixelsInside(test::screenshot(*connection), g) > 200; }, 3));
    test::run({"import", "-window", "root", shots + "/settings-at-its-smallest-after-a-resize.png"});
}

TEST_F(SettingsWindowX11Test, CtrlPlusGrowsTheWindowOneStepAndCtrlWClosesIt) {
    pid = test::ProgramRun::spawn({});
    ASSERT_TRUE(test::waitUntil([&] { return logged("started; monitors: "); }, 10));
    ASSERT_EQ(open("nokto://settings"), 0);
    std::optional<std::pair<std::string, Geometry>> window;
    ASSERT_TRUE(test::waitUntil([&] { return (window = settingsWindow()).has_value(); }, 5));
    const std::string id = window->first;
    const Geometry before = window->second;
    test::run({"import", "-window", "root", shots + "/settings-before-zoom.png"});

    ASSERT_EQ(test::run({"xdotool", "windowactivate", "--sync", id}), 0);
    ASSERT_EQ(test::run({"xdotool", "key", "--clearmodifiers", "ctrl+equal"}), 0);
    EXPECT_TRUE(test::waitUntil([&] {
        window = settingsWindow();
        return window && window->second.width == int(before.width * 1.1);
    }, 3)) << (window ? window->second.width : 0) << " after " << before.width;
    test::run({"import", "-window", "root", shots + "/settings-zoomed.png"});

    ASSERT_EQ(test::run({"xdotool", "key", "--clearmodifiers", "ctrl+w"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return !settingsWindow().has_value(); }, 3));
}

// Closed, the window gives back what it took: its memory (the program's own, not the libraries' shared code)
// and its threads, the desktop's settings library's included.
TEST_F(SettingsWindowX11Test, AClosedWindowGivesItsMemoryAndThreadsBack) {
    pid = test::ProgramRun::spawn({});
    ASSERT_TRUE(test::waitUntil([&] { return logged("started; monitors: "); }, 10));
    const auto status = [&](const std::string& field) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind(field + ":", 0) == 0)
                return std::atol(line.c_str() + field.size() + 1);
        return -1L;
    };
    // The program settles (its first reads of the desktop) before the window opens: its threads stay the same
    // for a second.
    long threadsBefore = 0;
    auto changedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(test::waitUntil([&] {
        const long now = status("Threads");
        if (now != threadsBefore) {
            threadsBefore = now;
            changedAt = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - changedAt > std::chrono::seconds(1);
    }, 10));
    const long anonymousBefore = status("RssAnon");

    ASSERT_EQ(open("nokto://settings"), 0);
    std::optional<std::pair<std::string, Geometry>> window;
    ASSERT_TRUE(test::waitUntil([&] { return (window = settingsWindow()).has_value(); }, 5));
    ASSERT_TRUE(test::waitUntil([&] { return status("Threads") > threadsBefore; }, 5))
        << "the window's drawing starts threads of its own";
    ASSERT_EQ(test::run({"xdotool", "windowactivate", "--sync", window->first}), 0);
    ASSERT_EQ(test::run({"xdotool", "key", "--clearmodifiers", "ctrl+w"}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return !settingsWindow().has_value(); }, 3));

    EXPECT_TRUE(test::waitUntil([&] { return status("Threads") == threadsBefore; }, 5))
        << status("Threads") << " threads, " << threadsBefore << " before it opened";
    EXPECT_TRUE(test::waitUntil([&] { return status("RssAnon") - anonymousBefore < 5 * 1024; }, 5))
        << status("RssAnon") << " kB of its own, " << anonymousBefore << " kB before it opened";
}

// The title band's buttons sit where the desktop puts its own (here the standard layout: minimise, maximise
// and close at the right): maximise fills the screen, a double click on the band gives the size back, close
// closes the window.
TEST_F(SettingsWindowX11Test, TheTitleBandsButtonsMaximiseRestoreAndClose) {
    pid = test::ProgramRun::spawn({});
    ASSERT_TRUE(test::waitUntil([&] { return logged("started; monitors: "); }, 10));
    ASSERT_EQ(open("nokto://settings"), 0);
    std::optional<std::pair<std::string, Geometry>> window;
    ASSERT_TRUE(test::waitUntil([&] { return (window = settingsWindow()).has_value(); }, 5));
    const std::string id = window->first;
    const Geometry g = window->second;
    const auto maximised = [&] { return output("xprop -id " + id + " _NET_WM_STATE").find("MAXIMIZED_HORZ") != std::string::npos; };
    // The band shows while the pointer is over it.
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", std::to_string(g.x + g.width / 2), std::to_string(g.y + 14)}), 0);
    test::waitUntil([] { return false; }, 0.5);
    test::run({"import", "-window", "root", shots + "/settings-title-band.png"});
    const Image shot = test::screenshot(*connection);
    for (const int fromRight : {18, 42, 66})
        EXPECT_NE(test::rgbAt(shot, g.x + g.width - fromRight, g.y + 14), black) << "a button " << fromRight << " from the right";
    EXPECT_EQ(test::rgbAt(shot, g.x + 18, g.y + 14), test::rgbAt(shot, g.x + 60, g.y + 14)) << "nothing at the left";

    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", std::to_string(g.x + g.width - 42), std::to_string(g.y + 14),
                         "click", "1"}),
              0);
    EXPECT_TRUE(test::waitUntil(maximised, 3)) << output("xprop -id " + id + " _NET_WM_STATE");
    test::run({"import", "-window", "root", shots + "/settings-maximised.png"});

    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", "640", "14", "click", "--repeat", "2", "--delay", "80", "1"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return !maximised(); }, 3));
    ASSERT_TRUE(test::waitUntil([&] { return (window = settingsWindow()).has_value(); }, 3));
    const Geometry back = window->second;
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", std::to_string(back.x + back.width / 2), std::to_string(back.y + 14),
                         "mousemove", "--sync", std::to_string(back.x + back.width - 18), std::to_string(back.y + 14),
                         "click", "1"}),
              0);
    EXPECT_TRUE(test::waitUntil([&] { return !settingsWindow().has_value(); }, 3));
}

// The Going dark page as a user reaches it: a click on its sidebar row shows the effect slider, whose card in
// focus plays its effect, above the chips and the detail panel.
// The focus card shows the effect sample: without a compositor nothing has started the shared renderer before,
// so the sample is what asks for it (and draws on it where it runs, on the plain drawing where it does not).
TEST_F(SettingsWindowX11Test, TheGoingDarkPageShowsTheEffectSampleOnTheSharedRenderer) {
    std::ofstream(folder.path() + "/local.umbrafold/defaults.json")
        << R"({"allowURLAutomation": true, "onboarded": true, "wakeEffect": "eclipse", "settingsAdvanced": true})";
    pid = test::ProgramRun::spawn({});
    Geometry g;
    ASSERT_NO_FATAL_FAILURE(openSettingsWindow(g));
    ASSERT_EQ(g.width, 900) << "the Advanced layout on a 1280 x 800 screen";
    // The sidebar's "Going dark" row: below the five mode rows and the SETTINGS caption.
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", std::to_string(g.x + 60), std::to_string(g.y + 305), "click",
                         "1"}),
              0);
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", std::to_string(g.x + 450), std::to_string(g.y + 700)}), 0);
    // The focus card lies in the middle of the page column under the title; its sample is drawn, not black.
    const auto cardDrawn = [&] {
        const Image shot = test::screenshot(*connection);
        int drawn = 0;
        for (int y = g.y + 190; y < g.y + 440; y += 6)
            for (int x = g.x + 320; x < g.x + 800; x += 6)
                drawn += test::rgbAt(shot, x, y) != black;
        return drawn > 1500;
    };
    EXPECT_TRUE(test::waitUntil(cardDrawn, 5)) << "no effect card on the Going dark page";
    EXPECT_TRUE(test::waitUntil([&] { return logged("FXGPU: "); }, 5)) << "the sample did not ask for the renderer";
    test::run({"import", "-window", "root", shots + "/settings-going-dark.png"});
}

// An element of a window's accessibility tree where the screen shows it.
struct ShownElement {
    std::string role;
    std::string title;
    Geometry at;
};

// Every element of the process' window of `width` pixels that the window shows (a hidden one has no size),
// read over the accessibility bus.
std::vector<ShownElement> shownElements(Accessibility& ax, pid_t pid, int width) {
    std::vector<ShownElement> shown;
    const AXRead app = ax.readAttributes(ax.applicationElement(pid), {"AXWindows"}, 1);
    const auto* windows = app.values.empty() ? nullptr : std::get_if<std::vector<AXElement>>(&app.values[0]);
    if (!windows)
        return shown;
    std::vector<AXElement> pending;
    for (const AXElement& window : *windows) {
        const AXRead read = ax.readAttributes(window, {"AXSize"}, 1);
        const auto* size = read.values.empty() ? nullptr : std::get_if<Size>(&read.values[0]);
        if (size && int(size->width) == width)
            pending.push_back(window);
    }
    while (!pending.empty()) {
        const AXElement element = pending.back();
        pending.pop_back();
        const AXRead read = ax.readAttributes(element, {"AXRole", "AXTitle", "AXPosition", "AXSize", "AXChildren"}, 1);
        if (read.status != AXStatus::ok || read.values.size() != 5)
            continue;
        const auto* role = std::get_if<std::string>(&read.values[0]);
        const auto* title = std::get_if<std::string>(&read.values[1]);
        const auto* position = std::get_if<WindowPoint>(&read.values[2]);
        const auto* size = std::get_if<Size>(&read.values[3]);
        if (position && size && size->width > 0 && size->height > 0)
            shown.push_back({role ? *role : "", title ? *title : "",
                             {int(position->x), int(position->y), int(size->width), int(size->height)}});
        if (const auto* children = std::get_if<std::vector<AXElement>>(&read.values[4]))
            pending.insert(pending.end(), children->begin(), children->end());
    }
    return shown;
}

// Where the screen shows the element titled `title` of the process' window at `window`, wholly inside it.
std::optional<Geometry> shownTitled(Accessibility& ax, pid_t pid, const Geometry& window, const std::string& title) {
    for (const ShownElement& e : shownElements(ax, pid, window.width))
        if (e.title == title && e.at.x >= window.x && e.at.x + e.at.width <= window.x + window.width)
            return e.at;
    return std::nullopt;
}

// The Spanish Alerts page, whose texts run longest, in the window at its smallest: open on a 1280 × 800 screen
// and zoomed out to 85 %, the window stays while the screen shrinks under it to 640 × 470, where it takes its
// narrowest layout (320 points, 272 pixels at that zoom). Every element of the page the window shows lies
// within the window's width, and the strip inside its right edge (within the page's margin) shows only the
// night sky, no text and no card.
TEST_F(SettingsWindowX11Test, TheSpanishAlertsPageFitsTheWindowAtItsSmallestSize) {
    std::ofstream(folder.path() + "/local.umbrafold/defaults.json")
        << R"({"allowURLAutomation": true, "onboarded": true, "wakeEffect": "instant", "settingsAdvanced": true,)"
        << R"( "wakeForMessages": true, "wakeForAgents": true})";
    pid = test::ProgramRun::spawn({}, {{"LANGUAGE", "es"}, {"LC_ALL", "es_ES.UTF-8"}, {"LANG", "es_ES.UTF-8"},
                                       {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}});
    ASSERT_TRUE(test::waitUntil([&] { return logged("started; monitors: "); }, 10));
    ASSERT_EQ(open("nokto://settings"), 0);
    std::optional<std::pair<std::string, Geometry>> window;
    ASSERT_TRUE(test::waitUntil([&] { return (window = settingsWindow()).has_value(); }, 5));
    ASSERT_EQ(window->second.width, 900) << "the Advanced layout on a 1280 x 800 screen";
    // The sidebar's "Alerts" row, the one under "Going dark".
    const Geometry atFull = window->second;
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", std::to_string(atFull.x + 60), std::to_string(atFull.y + 337),
                         "click", "1"}),
              0);
    // Zoomed out two steps (90 %, then 85 %, the smallest).
    ASSERT_EQ(test::run({"xdotool", "windowactivate", "--sync", window->first}), 0);
    for (int step = 0; step < 2; ++step)
        ASSERT_EQ(test::run({"xdotool", "key", "--clearmodifiers", "ctrl+minus"}), 0);
    ASSERT_TRUE(test::waitUntil([&] {
        window = settingsWindow();
        return window && window->second.width == 765;
    }, 3)) << (window ? window->second.width : 0);

    // The screen shrinks under the window; the display's own mode comes back for the tests that follow, and the
    // made-up mode goes, so that a second try of this test can make it again.
    const auto forgetSmallMode = [] {
        test::run({"xrandr", "--delmode", "screen", "nokto640x470"});
        test::run({"xrandr", "--rmmode", "nokto640x470"});
    };
    forgetSmallMode();
    struct PutBack {
        std::function<void()> forget;
        ~PutBack() {
            test::run({"xrandr", "--output", "screen", "--mode", "1280x800"});
            forget();
        }
    } putBack{forgetSmallMode};
    ASSERT_EQ(test::run({"xrandr", "--newmode", "nokto640x470", "24.00", "640", "656", "720", "800", "470", "473",
                         "477", "500", "-hsync", "+vsync"}),
              0);
    ASSERT_EQ(test::run({"xrandr", "--addmode", "screen", "nokto640x470"}), 0);
    ASSERT_EQ(test::run({"xrandr", "--output", "screen", "--mode", "nokto640x470"}), 0);
    EXPECT_TRUE(test::waitUntil([&] {
        window = settingsWindow();
        return window && window->second.width == 272 && window->second.height == 363;
    }, 5)) << "the window at " << (window ? window->second.width : 0) << " x " << (window ? window->second.height : 0)
           << " on the 640 x 470 screen";
    ASSERT_TRUE(window.has_value());
    const Geometry g = window->second;
    EXPECT_GE(g.x, 0);
    EXPECT_LE(g.x + g.width, 640) << "the window stays on the screen";
    EXPECT_LE(g.y + g.height, 470) << "the window stays on the screen";
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", "5", "465"}), 0);
    // A connection opened now learns the screen's new size.
    XConnection onSmall;
    ASSERT_TRUE(onSmall.isConnected());

    // The tallest run of rows with a bright pixel of the page (text, a card's rim) in the 12 pixels inside the
    // window's right edge, below the title band. A bright star of the sky behind the page can be as tall as a line
    // of small text, but it twinkles while the page stands still: a pixel is the page's when it is bright and
    // unchanged between two shots.
    const auto brightness = [](std::uint32_t c) {
        return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF);
    };
    const auto brightAtTheRight = [&](const Image& shot, const Image& later) {
        int run = 0, tallest = 0;
        for (int y = g.y + 60; y < g.y + g.height - 8; ++y) {
            bool bright = false;
            for (int x = g.x + g.width - 15; x < g.x + g.width - 3; ++x) {
                const int now = brightness(test::rgbAt(shot, x, y));
                bright = bright || (now > 3 * 70 && std::abs(now - brightness(test::rgbAt(later, x, y))) <= 6);
            }
            run = bright ? run + 1 : 0;
            tallest = std::max(tallest, run);
        }
        return tallest;
    };
    std::optional<Image> shot;
    EXPECT_TRUE(test::waitUntil([&] {
        shot = test::screenshot(onSmall);
        return shot->width == 640 && drawnPixelsInside(*shot, g) > 200;
    }, 3));
    test::run({"import", "-window", "root", shots + "/settings-spanish-alerts-smallest.png"});
    ASSERT_TRUE(shot && shot->width == 640);
    // Within a twinkle's swing the stars' pixels change; the page's never do.
    int tallest = 0;
    EXPECT_TRUE(test::waitUntil([&] {
        const Image later = test::screenshot(onSmall);
        tallest = later.width == 640 ? brightAtTheRight(*shot, later) : tallest;
        return later.width == 640 && tallest <= 4;
    }, 8)) << "the page reaches past the window's right edge: a bright run " << tallest << " rows tall";

    // The page's elements, once the window's accessibility tree shows them: a title of the page among them.
    AtSpiAccessibility ax(onSmall);
    std::vector<ShownElement> shown;
    ASSERT_TRUE(test::waitUntil([&] {
        shown = shownElements(ax, pid, g.width);
        return std::any_of(shown.begin(), shown.end(), [](const ShownElement& e) { return e.title == "Avisos"; });
    }, 10)) << shown.size() << " elements read";
    for (const ShownElement& e : shown)
        EXPECT_TRUE(e.at.x >= g.x && e.at.x + e.at.width <= g.x + g.width)
            << e.role << " \"" << e.title << "\" at x " << e.at.x << ", " << e.at.width << " wide, in the window from x "
            << g.x << ", " << g.width << " wide";
}

// Work Focus started and stopped from its own page in the settings window: the window stands lit above the
// black, and its Stop, clicked there, stops Work Focus and lifts the black as anywhere else. The page's faint
// edge fades and the rim drawn at the black stage take no clicks from the controls under them.
TEST_F(SettingsWindowX11Test, StopOnTheWorkFocusPageLiftsTheBlack) {
    std::ofstream(folder.path() + "/local.umbrafold/defaults.json")
        << R"({"allowURLAutomation": true, "onboarded": true, "wakeEffect": "instant", "settingsAdvanced": true,)"
        << R"( "workFocusKeep": 1})";
    // Work Focus keeps the window last in use lit (our own windows aside): the red client. The green one, used
    // before it, goes dark.
    TestClient other(green, {20, 60, 150, 300}, "other");
    TestClient client(red, {20, 420, 150, 300}, "client");
    ASSERT_TRUE(test::waitUntil([&] { return test::rgbAt(test::screenshot(*connection), 90, 200) == green; }));
    ASSERT_EQ(test::run({"xdotool", "windowactivate", "--sync", std::to_string(other.window())}), 0);
    ASSERT_EQ(test::run({"xdotool", "windowactivate", "--sync", std::to_string(client.window())}), 0);
    pid = test::ProgramRun::spawn({}, {{"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}});
    Geometry g;
    ASSERT_NO_FATAL_FAILURE(openSettingsWindow(g));
    ASSERT_EQ(g.width, 900) << "the Advanced layout on a 1280 x 800 screen";
    // The sidebar's "Work Focus" row, the first under Home.
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", std::to_string(g.x + 70), std::to_string(g.y + 142), "click",
                         "1"}),
              0);
    AtSpiAccessibility ax(*connection);
    // The page's button titled `title`, where the screen shows it.
    const auto button = [&](const std::string& title) { return shownTitled(ax, pid, g, title); };
    const auto click = [&](const Geometry& at) {
        ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", std::to_string(at.x + at.width / 2 - 4),
                             std::to_string(at.y + at.height / 2), "mousemove", "--sync",
                             std::to_string(at.x + at.width / 2), std::to_string(at.y + at.height / 2), "click", "1"}),
                  0);
    };
    std::optional<Geometry> start;
    ASSERT_TRUE(test::waitUntil([&] { return (start = button("Start")).has_value(); }, 10)) << "no Start on the page";
    click(*start);
    ASSERT_TRUE(test::waitUntil([&] { return test::rgbAt(test::screenshot(*connection), 90, 200) == black; }, 8))
        << "Work Focus did not black out the other client";
    ASSERT_TRUE(logged("work focus: started"));

    std::optional<Geometry> stop;
    ASSERT_TRUE(test::waitUntil([&] { return (stop = button("Stop")).has_value(); }, 10)) << "no Stop on the page";
    test::waitUntil([] { return false; }, 1); // the page settles at the black stage
    test::run({"import", "-window", "root", shots + "/settings-work-focus-black.png"});
    click(*stop);
    EXPECT_TRUE(test::waitUntil([&] { return test::rgbAt(test::screenshot(*connection), 90, 200) == green; }, 5))
        << "the black stayed after Stop";
    EXPECT_TRUE(logged("dismissed (work focus stopped")) << "Work Focus went on";
    test::run({"import", "-window", "root", shots + "/settings-work-focus-stopped.png"});
}

// "Add app" under New messages on the Alerts page, clicked on the real desktop: its menu opens below it and its
// first entry (an installed or running app; the client makes sure there is one) joins the apps whose messages
// light the screen; the program lives on.
TEST_F(SettingsWindowX11Test, AddAppOnTheAlertsPageAddsTheFirstOfferedApp) {
    std::ofstream(folder.path() + "/local.umbrafold/defaults.json")
        << R"({"allowURLAutomation": true, "onboarded": true, "wakeEffect": "instant", "settingsAdvanced": true,)"
        << R"( "wakeForMessages": true, "messageApps": ""})";
    TestClient client(red, {700, 500, 200, 150}, "client", "normal", "Sketchpad");
    pid = test::ProgramRun::spawn({}, {{"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}});
    Geometry g;
    ASSERT_NO_FATAL_FAILURE(openSettingsWindow(g));
    ASSERT_EQ(g.width, 900) << "the Advanced layout on a 1280 x 800 screen";
    // The sidebar's "Alerts" row, the one under "Going dark".
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", std::to_string(g.x + 60), std::to_string(g.y + 337), "click",
                         "1"}),
              0);
    AtSpiAccessibility ax(*connection);
    std::optional<Geometry> add;
    ASSERT_TRUE(test::waitUntil([&] { return (add = shownTitled(ax, pid, g, "Add app")).has_value(); }, 10))
        << "no \"Add app\" on the page";
    const std::string x = std::to_string(add->x + add->width / 2), y = std::to_string(add->y + add->height / 2);
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", x, y, "click", "1"}), 0);
    // The menu's first entry, just below the button's bottom edge, once the light menu shows there.
    const int entryX = add->x + 10, entryY = add->y + add->height + 14; // beside the entry's text
    ASSERT_TRUE(test::waitUntil([&] { return (test::rgbAt(test::screenshot(*connection), entryX, entryY) & 0xFF) > 200; },
                                5))
        << "no menu below the button";
    test::run({"import", "-window", "root", shots + "/settings-alerts-add-app-menu.png"});
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", std::to_string(entryX), std::to_string(entryY), "click", "1"}),
              0);
    const auto stored = [&] {
        std::ifstream in(folder.path() + "/local.umbrafold/defaults.json");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_TRUE(test::waitUntil([&] { return stored().find(R"("messageApps": "")") == std::string::npos &&
                                             stored().find("\"messageApps\"") != std::string::npos; }, 5))
        << stored();
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the program ended";
    test::run({"import", "-window", "root", shots + "/settings-alerts-app-added.png"});
}

} // namespace
} // anonymous namespace
} // namespace nokto
