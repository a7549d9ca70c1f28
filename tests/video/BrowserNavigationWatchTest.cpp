// The browser navigation watch through the program as composed: while Follow the mouse runs over the black,
// the kept browser window's title is read every tenth tick; the first reading is silent, a change of page
// hands the window to the video page exit. And the program's own ordinary windows go behind the video.
#include "activity/ActivityMonitor.h"
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/Log.h"
#include "modes/Modes.h"
#include "overlay/Overlay.h"
#include "settings/AppWindows.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace nokto {
namespace {
namespace browser_navigation_watch_test {

using json = nlohmann::json;

constexpr pid_t browserPid = 71;
const WindowRect browserBounds{100, 100, 1280, 800};

json frame(const WindowRect& r) { return json::array({{r.x, r.y}, {r.width, r.height}}); }

json browserApp(const std::string& title) {
    json video{{"role", "AXVideo"}, {"roleDescription", "video"}, {"frame", frame({200, 240, 800, 450})}, {"children", json::array()}};
    json page{{"role", "AXWebArea"}, {"frame", frame({100, 180, 1280, 720})}, {"children", json::array({video})}};
    json window{{"role", "AXWindow"}, {"title", title}, {"frame", frame(browserBounds)}, {"children", json::array({page})}};
    return json{{"windows", json::array({window})}};
}

struct ScriptedMedia : NoActivityMonitor {
    MediaResult media;
    MediaResult readMediaNow() override { return media; }
};

// Modes that record the grace they are asked to give a window.
struct RecordingModes : NoModes {
    std::vector<ModeLightingRequest> graces;
    void restoreModeLighting(const ModeLightingRequest& request) override { graces.push_back(request); }
};

// The program's windows as a settings window open at the normal level would give them.
struct OneOwnWindow : NoAppWindows {
    std::vector<OwnWindow> windows;
    std::vector<OwnWindow> ownWindows() override { return windows; }
};

class BrowserNavigationWatchTest : public ::testing::Test {
protected:
    BrowserNavigationWatchTest() {
        LogFile::configure(desk.paths().logs());
        desk.addScreen({0, 0, 1920, 1080}, "Main", "uuid-main");
        desk.defaults().set("onboarded", Value(true));
        desk.defaults().set("wakeEffect", Value("instant"));
        desk.addApp({browserPid, "chromium", "Chromium", "/usr/bin/chromium", 0});
        SimWindowSpec spec;
        spec.pid = browserPid;
        spec.owner = "Chromium";
        spec.title = "Talk - Chromium";
        spec.bounds = browserBounds;
        browser = desk.addWindow(spec);
        desk.accessibility().loadApp(browserPid, browserApp("Talk - Chromium"));
        activity.media.appPIDs = {browserPid};
        activity.media.reasons[browserPid] = "video power assertion";
    }
    ~BrowserNavigationWatchTest() override {
        program.reset();
        LogFile::configure("");
    }

    void start() {
        program = composeProgram(desk.platform(), {.modes = &modes, .activity = &activity, .windows = &windows});
        program->launch();
        c().performBlackOutNow();
        desk.runLoop().advanceBy(4);
        ASSERT_TRUE(c().overlay->isShown);
    }

    Controller& c() { return program->controller(); }

    SimDesktop desk;
    ScriptedMedia activity;
    RecordingModes modes;
    OneOwnWindow windows;
    std::unique_ptr<Program> program;
    std::uint32_t browser = 0;
};

TEST_F(BrowserNavigationWatchTest, AChangedTitleOfTheKeptWindowIsHandedToThePageExit) {
    desk.defaults().set("spotlight", Value(true));
    start();
    ASSERT_TRUE(c().lighting.kept);
    ASSERT_EQ(c().lighting.browserNavTitles.count(browser), 1u) << "the first reading is recorded";
    EXPECT_EQ(c().lighting.browserNavTitles[browser], "Talk - Chromium");
    const auto navigationGraces = [&] {
        std::vector<ModeLightingRequest> out;
        for (const ModeLightingRequest& g : modes.graces)
            if (g.who == "online navigation" || g.who == "exited video")
                out.push_back(g);
        return out;
    };
    EXPECT_TRUE(navigationGraces().empty()) << "the first reading is silent";

    // The tab goes to a new-tab page while the app still plays: the kept video is forgotten and the window
    // gets its grace for the navigation.
    desk.accessibility().loadApp(browserPid, browserApp("New Tab - Chromium"));
    desk.runLoop().advanceBy(3);
    EXPECT_EQ(c().lighting.browserNavTitles[browser], "New Tab - Chromium");
    const auto graces = navigationGraces();
    ASSERT_EQ(graces.size(), 1u);
    EXPECT_EQ(graces.front().window.id, browser);
    EXPECT_EQ(graces.front().who, "online navigation");
    EXPECT_DOUBLE_EQ(graces.front().holdSeconds, 4.5);
}

TEST_F(BrowserNavigationWatchTest, StaleReadingsAreDroppedAndNothingIsWatchedOutsideAFocusMode) {
    start();
    desk.runLoop().advanceBy(3);
    EXPECT_TRUE(c().lighting.browserNavTitles.empty()) << "Away watches no titles";

    desk.defaults().set("spotlight", Value(true));
    c().readBrowserNavTitles();
    ++c().blackout.session; // the black-out the read began in is over when it comes back
    desk.runLoop().runUntilIdle();
    EXPECT_FALSE(c().videoState.browserNavReading);
    EXPECT_TRUE(c().lighting.browserNavTitles.empty());
}

TEST_F(BrowserNavigationWatchTest, OwnWindowsOverTheVideoGoBehindIt) {
    SimWindowSpec settings;
    settings.pid = desk.workspace().ownPid();
    settings.owner = "Nokto";
    settings.title = "Settings";
    settings.bounds = {300, 300, 700, 500};
    const std::uint32_t own = desk.addWindow(settings);
    windows.windows = {{own, "Settings", toScreen(settings.bounds, 1080), 0, true, false}};
    start();
    const long sent = test::logLinesStartingWith("over the video: our window \"Settings\" sent behind it");
    EXPECT_GE(sent, 1) << "at the black-out";

    // While the program is the active application the user works in its window: it stays.
    desk.activateApp(desk.workspace().ownPid());
    c().sendPanelsBehindVideo();
    EXPECT_EQ(test::logLinesStartingWith("over the video: our window \"Settings\" sent behind it"), sent);
}

} // namespace
} // anonymous namespace
} // namespace nokto
