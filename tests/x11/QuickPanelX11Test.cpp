/*
 * Runs the real program on an X display as a user would, with xdotool clicks and keys and with
 * URLs sent by a second copy, and judges it from screenshots, its log and the accessibility bus.
 * The base fixture writes the settings, starts the tray host where one is wanted, spawns the
 * program and waits for its start line, so a test body begins with a running copy. Icon and panel
 * are found by pixel colour, and since the program draws in its own process, the tests poll for a
 * state instead of expecting it at once. Derived fixtures change the set-up through two virtual
 * methods.
 */
#include "support/CommandOutput.h"
#include "support/x11/ProgramRun.h"
#include "support/x11/TrayHost.h"
#include "support/x11/X11FolderFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>

namespace nokto {
namespace {
namespace quick_panel_x11_test {

using test::ProgramRun;

constexpr std::uint32_t black = 0x000000;

// A point in screen pixels, counted from the top left corner, as both the screenshots and xdotool
// take it.
struct Spot {
    int x = 0;
    int y = 0;
};
// The display has to have this size: positions such as trayLeft, 1280 - 96 = 1184, are worked out
// from it and not asked of the server.
constexpr int screenWidth = 1280, screenHeight = 800;
// trayer, the tray host of these tests: a strip 32 high at the top right.
constexpr int trayLeft = screenWidth - 96, trayBottom = 32;

// The program with its icon in trayer's tray and its quick panel, as a user meets them.
class QuickPanelX11Test : public test::X11FolderFixture {
protected:
    void SetUp() override {
        X11FolderFixture::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that method, so it has to
        // be asked for here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_FALSE(ProgramRun::programPath().empty());
        std::filesystem::create_directories(folder.path() + "/local.umbrafold");
        // The temporary stream closes at the end of this statement, so the settings are complete
        // on disk before the program is spawned.
        std::ofstream(folder.path() + "/local.umbrafold/defaults.json")
            << R"({"onboarded": true, "wakeEffect": "instant", "allowURLAutomation": true})";
        connection.emplace();
        if (withTray())
            tray.emplace();
        // Without a tray the first half is true and the empty optional is not touched.
        ASSERT_TRUE(!withTray() || tray->running());
        pid = ProgramRun::spawn({}, programEnvironment());
        ASSERT_GT(pid, 0);
        // The process exists before it is ready; the tests may click and send URLs only once this
        // line is in the log.
        ASSERT_TRUE(test::waitUntil([&] { return logged("started; monitors: "); }, 10));
    }
    // Also runs when SetUp skipped or failed early; pid is then still -1 and there is no program
    // to stop. The program ends before its tray host and before the base class clears up.
    void TearDown() override {
        if (pid > 0 && ProgramRun::stillRuns(pid))
            ProgramRun::stop(pid);
        tray.reset();
        X11FolderFixture::TearDown();
    }

    // SetUp asks these two, not a constructor, so the overrides of derived fixtures take effect.
    virtual bool withTray() const { return true; }
    virtual std::map<std::string, std::string> programEnvironment() const { return {}; }
    bool logged(const std::string& prefix) const { return ProgramRun::logged(folder.path(), prefix, pid); }
    // A second copy hands the URL to the running one and ends.
    int openURL(const std::string& url) { return ProgramRun::exitStatus(ProgramRun::spawn({url}), 10); }

    // The middle of our icon's bright pixels in the tray, none while it is not drawn.
    std::optional<Spot> icon() {
        // Averages the positions of the bright pixels in the tray strip, x 1184 to 1279 and y 0 to
        // 31. Twenty pixels in one row from x 1200 to 1219 sum to 24190, which gives x = 1209.
        const Image shot = test::screenshot(*connection);
        long count = 0, sumX = 0, sumY = 0;
        for (int y = 0; y < trayBottom; ++y)
            for (int x = trayLeft; x < screenWidth; ++x)
                if (bright(test::rgbAt(shot, x, y), 200)) {
                    ++count;
                    sumX += x;
                    sumY += y;
                }
        // A few stray bright pixels do not count as an icon; the limit also keeps the division
        // below from a count of zero.
        if (count < 20)
            return std::nullopt;
        return Spot{int(sumX / count), int(sumY / count)};
    }
    // Counts with the same strip and threshold as icon(), but without its minimum, so a dimmed
    // icon gives a small number or 0.
    int iconPixels() {
        const Image shot = test::screenshot(*connection);
        int count = 0;
        for (int y = 0; y < trayBottom; ++y)
            for (int x = trayLeft; x < screenWidth; ++x)
                count += bright(test::rgbAt(shot, x, y), 200);
        return count;
    }
    // All three channels must be above the limit: with 200, 0xC9C9C9 is bright, while 0xC8C8C8 and
    // pure red are not.
    static bool bright(std::uint32_t rgb, int least) {
        return int((rgb >> 16) & 0xFF) > least && int((rgb >> 8) & 0xFF) > least && int(rgb & 0xFF) > least;
    }
    // The panel's primary button: the paper-white face, found row by row; its top-left pixel.
    std::optional<Spot> primaryButton() {
        // The second sample, 30 to the right and 6 down, asks for a filled face, so a lone pixel
        // or a thin line of the same colour does not match. Going row by row makes the first match
        // the topmost one.
        const Image shot = test::screenshot(*connection);
        for (int y = 0; y < screenHeight; ++y)
            for (int x = 0; x < screenWidth; ++x)
                if (test::rgbAt(shot, x, y) == 0xF4F5F7 && test::rgbAt(shot, x + 30, y + 6) == 0xF4F5F7)
                    return Spot{x, y};
        return std::nullopt;
    }
    void screenshot(const std::string& name) {
        // NOKTO_BINARY_DIR must be set, since a std::string cannot be made from the null that
        // getenv gives otherwise.
        const std::string shots = std::string(std::getenv("NOKTO_BINARY_DIR")) + "/screenshots";
        std::filesystem::create_directories(shots);
        // The exit status is not looked at: the picture is a record, and a failed capture does not
        // fail the test.
        test::run({"import", "-window", "root", shots + "/" + name});
    }
    void clickAt(Spot at) {
        // A failed assertion here leaves only this helper; the calling test is marked as failed
        // but runs on.
        ASSERT_EQ(test::run({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"}), 0);
    }

    std::optional<XConnection> connection;
    // Stays empty in fixtures whose withTray() is false.
    std::optional<test::TrayHost> tray;
    pid_t pid = -1;
};

TEST_F(QuickPanelX11Test, AClickOnTheTrayIconOpensThePanelBelowItAndAClickElsewhereClosesIt) {
    std::optional<Spot> at;
    // The lambda assigns and tests in one go, so the spot that ended the wait is the one clicked
    // afterwards.
    ASSERT_TRUE(test::waitUntil([&] { return (at = icon()).has_value(); }, 8)) << "no icon in the tray";
    clickAt(*at);
    std::optional<Spot> button;
    ASSERT_TRUE(test::waitUntil([&] { return (button = primaryButton()).has_value(); }, 5)) << "no panel";
    screenshot("quick-panel-under-icon.png");
    // Together these put the button's top left corner at y 32 to 192 and at x 940 or more.
    EXPECT_GE(button->y, trayBottom);                  // below the tray
    EXPECT_LE(button->y, trayBottom + 160);            // right under it
    EXPECT_GE(button->x, screenWidth - 340);           // at the right, where the icon is
    clickAt(Spot{200, 600}); // the bare desktop
    EXPECT_TRUE(test::waitUntil([&] { return !primaryButton(); }, 3)) << "the panel stayed open";
    // A condition that is never true makes waitUntil a plain pause.
    test::waitUntil([] { return false; }, 0.4); // past the guard against the closing click
    clickAt(*at);
    ASSERT_TRUE(test::waitUntil([&] { return primaryButton().has_value(); }, 5)) << "no panel on a later click";
    // A click elsewhere and, at once, one on the icon: the icon's click is the end of the same gesture and
    // does not open the panel again.
    ASSERT_EQ(test::run({"xdotool", "mousemove", "200", "600", "click", "1", "mousemove", std::to_string(at->x),
                         std::to_string(at->y), "click", "1"}),
              0);
    // That nothing opens cannot be polled for, so an unwanted panel gets a full pause in which to
    // appear before the check.
    test::waitUntil([] { return false; }, 1.0);
    EXPECT_FALSE(primaryButton()) << "the closing gesture opened the panel again";
    test::waitUntil([] { return false; }, 0.4);
    clickAt(*at);
    EXPECT_TRUE(test::waitUntil([&] { return primaryButton().has_value(); }, 5)) << "no panel on a later click";
}

TEST_F(QuickPanelX11Test, ArrowKeysToTheOneHourChipAndReturnPause) {
    std::optional<Spot> at;
    ASSERT_TRUE(test::waitUntil([&] { return (at = icon()).has_value(); }, 8)) << "no icon in the tray";
    // Taken before the pause as the measure for the dimmed icon at the end.
    const int active = iconPixels();
    clickAt(*at);
    ASSERT_TRUE(test::waitUntil([&] { return primaryButton().has_value(); }, 5)) << "no panel";
    // primary, the four modes, windows, Stay Awake, Agent mode, 15m, 1h.
    std::vector<std::string> keys = {"xdotool", "key", "--delay", "60"};
    // The focus starts on the primary button, the first of the ten controls listed, so nine steps
    // down reach the tenth, 1h.
    for (int i = 0; i < 9; ++i)
        keys.push_back("Down");
    ASSERT_EQ(test::run(keys), 0);
    screenshot("quick-panel-focus-on-1h.png");
    ASSERT_EQ(test::run({"xdotool", "key", "Return"}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return logged("paused until "); }, 5));
    EXPECT_TRUE(test::waitUntil([&] { return !primaryButton(); }, 3)) << "the panel stayed open";
    // Multiplied before it is divided: 100 bright pixels while active give 200 / 3 = 66, so fewer
    // than 66 must remain.
    EXPECT_TRUE(test::waitUntil([&] { return iconPixels() < active * 2 / 3; }, 3)) << "the icon did not change";
    screenshot("quick-panel-paused.png");
}

TEST_F(QuickPanelX11Test, DuringABlackOutThePanelShowsAboveTheBlack) {
    ASSERT_EQ(openURL("nokto://blackout"), 0);
    // The second copy's exit only tells that the URL was handed over; the black is drawn later.
    // Two points far apart show that it covers more than one spot.
    ASSERT_TRUE(test::waitUntil([&] {
        const Image shot = test::screenshot(*connection);
        return test::rgbAt(shot, 640, 400) == black && test::rgbAt(shot, 100, 700) == black;
    }, 5));
    ASSERT_EQ(openURL("nokto://panel"), 0);
    std::optional<Spot> button;
    ASSERT_TRUE(test::waitUntil([&] { return (button = primaryButton()).has_value(); }, 5)) << "no panel over the black";
    screenshot("quick-panel-over-black.png");
    // A new screenshot, taken with the panel up; the point at the lower left lies well away from
    // it.
    const Image shot = test::screenshot(*connection);
    EXPECT_EQ(test::rgbAt(shot, 100, 700), black); // the rest stays black
    // The panel offers to wake: Return on its primary button does.
    ASSERT_EQ(test::run({"xdotool", "key", "Return"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return logged("dismissed (wake now (quick panel)"); }, 5));
}

// No tray host runs: the quick-panel shortcut opens the panel on its own at the top right.
class QuickPanelWithoutTrayX11Test : public QuickPanelX11Test {
protected:
    bool withTray() const override { return false; }
};

TEST_F(QuickPanelWithoutTrayX11Test, TheShortcutOpensThePanelAtTheTopRightAndEscapeClosesIt) {
    ASSERT_EQ(test::run({"xdotool", "key", "ctrl+alt+super+o"}), 0);
    std::optional<Spot> button;
    ASSERT_TRUE(test::waitUntil([&] { return (button = primaryButton()).has_value(); }, 5)) << "no panel";
    screenshot("quick-panel-standalone.png");
    // The comma ends the number, so only a left edge of exactly 928 matches, which is 1280 - 340 -
    // 12. The button must lie at or right of that edge.
    EXPECT_TRUE(logged("quick panel: shown standalone at 928,"));
    EXPECT_GE(button->x, screenWidth - 340 - 12);
    EXPECT_LE(button->y, 12 + 160);
    ASSERT_EQ(test::run({"xdotool", "key", "Escape"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return !primaryButton(); }, 3)) << "Escape left the panel open";
}

// What a screen reader hears, read over the accessibility bus (AT-SPI) as one would read it.
class AtSpiReader {
public:
    struct Node {
        std::string role;
        std::string name;
    };

    AtSpiReader() {
        // The session bus tells the address of the separate accessibility bus. The first quoted
        // text of the reply is kept; without one the address stays empty and reachable() is false.
        const std::string reply = run("gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus "
                                      "--method org.a11y.Bus.GetAddress");
        std::smatch m;
        if (std::regex_search(reply, m, std::regex("'([^']+)'")))
            m_address = m[1];
    }
    bool reachable() const { return !m_address.empty(); }

    // Every element below the registry's applications, depth first.
    std::vector<Node> everything() {
        std::vector<Node> nodes;
        for (const auto& [bus, path] : children("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"))
            walk(bus, path, 0, nodes);
        return nodes;
    }

private:
    void walk(const std::string& bus, const std::string& path, int depth, std::vector<Node>& nodes) {
        // Bounds the walk, since every element costs three gdbus processes. Depths 0 to 14 are
        // read, and no element is added once there are more than 400.
        if (depth > 14 || nodes.size() > 400)
            return;
        nodes.push_back({string(call(bus, path, "org.a11y.atspi.Accessible.GetRoleName", "")),
                         string(call(bus, path, "org.freedesktop.DBus.Properties.Get", "org.a11y.atspi.Accessible Name"))});
        for (const auto& [childBus, childPath] : children(bus, path))
            walk(childBus, childPath, depth + 1, nodes);
    }
    std::vector<std::pair<std::string, std::string>> children(const std::string& bus, const std::string& path) {
        const std::string reply = call(bus, path, "org.a11y.atspi.Accessible.GetChildren", "");
        std::vector<std::pair<std::string, std::string>> found;
        // Matches each pair of bus name and object path, as in (':1.5', objectpath '/a'), (':1.5',
        // '/b'). The type word is optional because gdbus prints it on the first element of an
        // array only.
        const std::regex pair(R"(\('([^']+)', (?:objectpath )?'([^']+)'\))");
        for (auto it = std::sregex_iterator(reply.begin(), reply.end(), pair); it != std::sregex_iterator(); ++it)
            found.emplace_back((*it)[1], (*it)[2]);
        return found;
    }
    std::string call(const std::string& bus, const std::string& path, const std::string& method,
                     const std::string& arguments) {
        // A program that does not answer costs at most 3 seconds. A failed call leaves empty text,
        // which children() reads as no children and string() as an empty string.
        return run("timeout 3 gdbus call --address '" + m_address + "' --dest " + bus + " --object-path " + path +
                   " --method " + method + " " + arguments + " 2>/dev/null");
    }
    // The one text of a reply: ('text',) or (<'text'>,).
    static std::string string(const std::string& reply) {
        std::smatch m;
        // The closing quote must equal the opening one, because gdbus changes to double quotes
        // when the text holds an apostrophe. (<'Stay awake'>,) gives Stay awake.
        if (std::regex_search(reply, m, std::regex(R"(^\(<?(['"])(.*)\1>?,\))")))
            return m[2];
        return {};
    }
    static std::string run(const std::string& command) {
        std::string text = test::outputOf(command);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text;
    }

    std::string m_address;
};

// The program with its accessibility bridge on, as under a screen reader.
class QuickPanelScreenReaderX11Test : public QuickPanelX11Test {
protected:
    bool withTray() const override { return false; }
    std::map<std::string, std::string> programEnvironment() const override {
        // Makes Qt switch its accessibility bridge on although no screen reader has announced
        // itself.
        return {{"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}};
    }
};

TEST_F(QuickPanelScreenReaderX11Test, AScreenReaderReadsThePanelsDrawnControlsByName) {
    AtSpiReader reader;
    if (!reader.reachable())
        GTEST_SKIP() << "no accessibility bus";
    ASSERT_EQ(openURL("nokto://panel"), 0);
    ASSERT_TRUE(test::waitUntil([&] { return primaryButton().has_value(); }, 5)) << "no panel";
    screenshot("quick-panel-screen-reader.png");
    std::vector<AtSpiReader::Node> nodes;
    // Holds nodes by reference, so it searches whatever the latest reading put there.
    const auto has = [&nodes](const std::string& role, const std::string& name) {
        for (const AtSpiReader::Node& n : nodes)
            if (n.role == role && n.name == name)
                return true;
        return false;
    };
    EXPECT_TRUE(test::waitUntil([&] {
        // The panel can be on screen before its elements are on the bus, so the whole tree is read
        // anew at each try. The last reading stays in nodes for the checks below.
        nodes = reader.everything();
        return has("push button", "Black out now");
    }, 8)) << nodes.size() << " elements read";
    const std::pair<const char*, const char*> expected[] = {
        {"push button", "Away. Pure black when you step away. Your video stays lit."},
        {"push button", "Pause for 1 hour"},
        {"check box", "Stay awake"},
        {"push button", "Settings…"},
        {"push button", "Quit Nokto"},
        {"heading", "MODE"},
    };
    for (const auto& [role, name] : expected)
        EXPECT_TRUE(has(role, name)) << role << " \"" << name << "\" not read";
}

} // namespace
} // anonymous namespace
} // namespace nokto
