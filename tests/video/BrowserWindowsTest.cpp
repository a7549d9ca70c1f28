// Browser titles, the visible share of a window, the window element of a listed window and browser
// identity, as tables.
#include "backends/sim/SimDesktop.h"
#include "common/KnownBrowsers.h"
#include "video/BrowserIdentity.h"
#include "video/BrowserTitles.h"
#include "video/ElementReads.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace nokto {
namespace {
namespace browser_windows_test {

// Each row pins one rule of how a title is reduced before it is compared. A leading counter goes,
// so "(12) YouTube - Google Chrome" counts as the bare site name, but "()" holds no digits and
// stays. A browser suffix goes too, also behind an em dash or with a profile name after it. Blank
// titles are not taken as non-video pages.
TEST(BrowserTitlesTest, NonVideoPageTitles) {
    struct Case {
        const char* title;
        bool nonVideo;
    } cases[] = {
        {"(3) Inbox - Google Chrome", false},
        {"(12) YouTube - Google Chrome", true},
        {"() YouTube", false},
        {"New Tab - Google Chrome", true},
        {"Nueva pesta\xC3\xB1" "a", true},
        {"cats - Google Search - Google Chrome", true},
        {"Home - YouTube \xE2\x80\x94 Mozilla Firefox", true},
        {"", false},
        {"   \n ", false},
        {"Settings - Chromium", true},
        {"about:blank", true},
        {"Search - Kagi", true},
        // A browser's name inside the page's own title is no browser suffix: " - Arc" in " - Architecture".
        {"X - Architecture talk - YouTube \xE2\x80\x94 Mozilla Firefox", false},
        {"Home - YouTube - Arc", true},
        // The browser's name followed by a profile name.
        {"Home - YouTube - Google Chrome - Work", true},
        {"Cooking with fire - YouTube - Chromium", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isNonVideoPageTitle(c.title), c.nonVideo) << c.title;
}

// The covering windows count as a union, clipped to the rectangle, so overlaps are not subtracted
// twice. In the corner and strip row, the corner covers 2500 and the strip adds only the 1250
// below it, which leaves 0.625 visible. An empty rectangle gives 0, not a division by its zero
// area.
TEST(BrowserTitlesTest, VisibleFraction) {
    const WindowRect r{0, 0, 100, 100};
    struct Case {
        const char* name;
        std::vector<WindowRect> others;
        WindowRect rect;
        double fraction;
    } cases[] = {
        {"no others", {}, r, 1},
        {"empty rectangle", {{0, 0, 10, 10}}, {0, 0, 0, 10}, 0},
        {"covered by two overlapping", {{0, 0, 60, 100}, {40, 0, 60, 100}}, r, 0},
        {"left half", {{-50, -50, 100, 200}}, r, 0.5},
        {"corner and strip overlapping", {{0, 0, 50, 50}, {25, 0, 25, 100}}, r, 1 - (2500 + 1250) / 10000.0},
        {"beside it", {{100, 0, 50, 50}}, r, 1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(visibleFraction(c.others, c.rect), c.fraction, 1e-9) << c.name;
}

// A match needs x, y, width and height each less than 4 pt off: 3.9 on all four still matches,
// exactly 4 on x alone does not. Among several matches the smallest difference wins, and a tie
// goes to the one listed first.
TEST(BrowserTitlesTest, WindowElementOfAListedWindow) {
    SimDesktop desk;
    const auto window = [](const char* id, WindowRect f) {
        return nlohmann::json{{"id", id}, {"role", "AXWindow"}, {"frame", {{f.x, f.y}, {f.width, f.height}}}};
    };
    // The order of the windows matters: "first" and "second" share one frame to force a tie, and
    // "close" (1 pt off) stands before "closer" (0.8 pt off) so that taking the first match would
    // fail. The last window has no frame and must be passed over.
    desk.accessibility().loadApp(
        9, {{"windows",
             {window("first", {100, 100, 800, 600}), window("second", {100, 100, 800, 600}),
              window("near", {204, 204, 804, 604}), window("close", {301, 300, 800, 600}),
              window("closer", {300.8, 300, 800, 600}), {{"id", "frameless"}, {"role", "AXWindow"}}}}});
    SimAccessibility& ax = desk.accessibility();
    struct Case {
        const char* name;
        WindowRect bounds;
        const char* expected; // nullptr: none
    } cases[] = {
        {"equal scores: the first listed", {100, 100, 800, 600}, "first"},
        {"3.9 pt off on every edge", {200.1, 200.1, 800.1, 600.1}, "near"},
        {"4 pt off on one edge", {200, 204, 804, 604}, nullptr},
        {"the closest of two near ones", {300, 300, 800, 600}, "closer"},
        {"nothing near", {1000, 1000, 300, 300}, nullptr},
    };
    for (const Case& c : cases) {
        const auto found = axWindowForFrame(ax, 9, c.bounds);
        // A null expected id means no match, so it is tested before it could be used to look up an
        // element.
        if (!c.expected)
            EXPECT_FALSE(found) << c.name;
        else
            EXPECT_EQ(found, ax.element(c.expected)) << c.name;
    }
    EXPECT_FALSE(axWindowForFrame(ax, 10, {100, 100, 800, 600})) << "an app without windows";
}

// Web apps are recognised by the form of their id: the Chrome prefix needs something after "app.",
// and its case matters, so pids 4 and 7 are refused. Pid 6 has an empty id and pid 99 was never
// added; both must give false.
TEST(BrowserIdentityTest, BrowsersAndTheirWebApps) {
    SimDesktop desk;
    const auto app = [](pid_t pid, const char* id) {
        RunningApp a;
        a.pid = pid;
        a.bundleId = id;
        a.name = id;
        return a;
    };
    desk.addApp(app(1, "chromium"));
    desk.addApp(app(2, "firefox-esr"));
    desk.addApp(app(3, "com.google.Chrome.app.abcdef"));
    desk.addApp(app(4, "com.google.Chrome.app"));
    desk.addApp(app(5, "org.gnome.gedit"));
    desk.addApp(app(6, ""));
    desk.addApp(app(7, "COM.GOOGLE.CHROME.APP.x"));
    desk.addApp(app(8, "chrome-fmgjjmmmlfnkbppncabfkddbjimcfncm-Default"));
    struct Case {
        pid_t pid;
        bool browser;
    } cases[] = {{1, true}, {2, true}, {3, true}, {4, false}, {5, false}, {6, false}, {7, false}, {8, true}, {99, false}};
    for (const Case& c : cases)
        EXPECT_EQ(isBrowserPID(desk.workspace(), c.pid), c.browser) << c.pid;
}

} // namespace
} // anonymous namespace
} // namespace nokto
