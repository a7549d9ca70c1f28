/*
 * Runs the controller through its life in a simulated shell: construction, launch, automation
 * URLs, lock and sleep events, news messages, the sweep of leftover black, and exit. The fixture
 * records calls to the outside as strings and keeps the log, and most checks compare those two.
 * Events are posted first and the loop is then advanced a little, since their effects are read
 * afterwards. Before launch the controller only holds an arriving URL; launch restores the mode,
 * writes the start line, then takes that URL.
 */
#include "hub/ShellFixture.h"

#include "common/OutsideText.h"
#include "overlay/BlackOverlay.h"
#include "overlay/Overlay.h"

#include "video/BrowserIdentity.h"

#include <filesystem>
#include <fstream>

namespace nokto {
namespace {
namespace controller_launch_test {

// Adds two helpers for browser discovery: one puts an installed browser on the simulated disk, the
// other reads the names back from the start line.
class ControllerLaunchTest : public ShellFixture {
protected:
    // A desktop entry of an app that opens web links, in the user's applications folder.
    void writeBrowserEntry(const std::string& id) {
        // The stream is a temporary, so the entry is flushed and closed when the statement ends
        // and can be found right after the call. The file name without ".desktop" is the id the
        // tests expect.
        std::ofstream(desk.paths().applications() + "/" + id + ".desktop")
            << "[Desktop Entry]\nType=Application\nName=" << id << "\nMimeType=x-scheme-handler/https;\n";
    }
    // The quoted items of the browser list at the end of the start line.
    static std::vector<std::string> listed(const std::string& line) {
        std::vector<std::string> items;
        // Starts at the marker and takes quoted pairs until no further pair is found. For
        // browsers: ["org.a", "org.b"] the passes give org.a, then org.b. An empty list has no
        // quote after the bracket, so the marker is not found and the result is empty. Quoted text
        // after the list would be collected too.
        for (std::size_t at = line.find("browsers: [\""); at != std::string::npos && at < line.size();) {
            const std::size_t open = line.find('"', at);
            const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
            if (close == std::string::npos)
                break;
            items.push_back(line.substr(open + 1, close - open - 1));
            // Continues behind the closing quote; starting on it would take the separator between
            // two names for an item.
            at = close + 1;
        }
        return items;
    }
};

// launch() is left out on purpose of the check: building the controller must show no panel and
// make no outside call.
TEST_F(ControllerLaunchTest, ConstructionIsInertAndKeepsAnArrivingURL) {
    EXPECT_FALSE(c().app.launchComplete);
    EXPECT_FALSE(c().overlay->isShown);
    EXPECT_TRUE(desk.panels().visiblePanels().empty());
    c().receiveAutomationURLs({"nokto://settings"});
    // A URL longer than any command is refused before it is kept: the one waiting stays.
    c().receiveAutomationURLs({"nokto://blackout/" + std::string(maxOutsideTextBytes, 'x')});
    // The URL is stored, not acted on, which is why no settings call has been recorded.
    EXPECT_EQ(c().app.pendingAutomationURL, "nokto://settings");
    EXPECT_TRUE(calls.empty());
}

// Starts with automatic black-out off and a pause that ended 10 s ago, so launch first has to end
// the pause before anything else is reported.
TEST_F(ControllerLaunchTest, LaunchRestoresTheModeThenLogsTheStartLineThenTakesTheLastWaitingURL) {
    set("allowURLAutomation", Value(true));
    set("enabled", Value(false));
    set("pausedUntil", Value(loop().now() - 10));
    // Two browsers installed for the user: the start line lists them among the known browsers, sorted.
    writeBrowserEntry("org.b");
    // Written after org.b, so the sorted result below cannot come from the order of creation.
    writeBrowserEntry("org.a");
    // Two URLs during launch: only the second is handled, once, right after the start line.
    c().receiveAutomationURLs({"nokto://away"});
    // This call replaces the waiting "away", and of its two URLs the first is kept. That is why
    // blackout runs and dismiss does not lift it again.
    c().receiveAutomationURLs({"nokto://blackout", "nokto://dismiss"});
    launch();

    EXPECT_TRUE(c().app.launchComplete);
    // The waiting URL is cleared once it is taken, so it cannot run a second time.
    EXPECT_FALSE(c().app.pendingAutomationURL);
    EXPECT_EQ(calls, (std::vector<std::string>{"applyWorkFocusState", "applyStayAwake:0"}));
    // The positions of these lines in the log stand for the order of events, and are compared
    // further down.
    const long paused = logIndex("pause ended (it was until ");
    const long started = logIndex("started; monitors: [\"Main\"]; browsers: [");
    // The start line waits for the refresh started at launch: it lists the installed browsers, sorted.
    const std::string startLine = logs()[std::max(started, 0L)];
    EXPECT_EQ(listed(startLine), (std::vector<std::string>{"org.a", "org.b"})) << startLine;
    EXPECT_EQ(logCount("started; monitors: "), 1);
    const long url = logIndex("url automation: blackout");
    // Shows that the pause line exists. As the next checks demand larger positions, they also
    // prove that the start line and the URL line were found.
    EXPECT_GE(paused, 0);
    EXPECT_GT(started, paused);
    EXPECT_GT(url, started);
    EXPECT_EQ(logCount("url automation"), 1);
    EXPECT_TRUE(c().isBlackShown());
    EXPECT_TRUE(logged("mode: Away"));
}

// The browsers are read again every 300 s, and each reading replaces the set: one uninstalled leaves it.
TEST_F(ControllerLaunchTest, TheKnownBrowsersAreReadAgainEveryFiveMinutes) {
    writeBrowserEntry("org.a");
    writeBrowserEntry("org.b");
    launch();
    ASSERT_EQ(c().installedBrowsers(), (std::vector<std::string>{"org.a", "org.b"}));
    std::filesystem::remove(desk.paths().applications() + "/org.a.desktop");
    writeBrowserEntry("org.c");
    // 200 s is short of the 300 s interval, so the shared set is unchanged. The further 140 s
    // bring the total to 340, past one reading.
    loop().advanceBy(200);
    EXPECT_EQ(KnownBrowsers::shared().ids(), (std::set<std::string>{"org.a", "org.b"})) << "not yet";
    loop().advanceBy(140);
    EXPECT_EQ(KnownBrowsers::shared().ids(), (std::set<std::string>{"org.b", "org.c"}));
    EXPECT_TRUE(isBrowserWebApp("org.c"));
    EXPECT_FALSE(isBrowserWebApp("org.a"));
}

// The program must recognise its own black pieces among the windows on screen, and must not claim
// a window that belongs to another app.
TEST_F(ControllerLaunchTest, LaunchWiresTheBlackAndItsCoversAsOwnWindows) {
    SimWindowSpec editor;
    editor.pid = 300;
    editor.owner = "Editor";
    editor.bounds = {100, 100, 400, 300};
    const std::uint32_t app = desk.addWindow(editor);
    launch();
    blackOut();
    const auto panels = desk.panels().visiblePanels();
    // Without this the loop below would pass with nothing to check.
    ASSERT_FALSE(panels.empty());
    for (PanelId panel : panels)
        EXPECT_TRUE(c().blackOverlay().ownsWindow(desk.panels().windowNumber(panel)));
    EXPECT_TRUE(c().overlay->makeEffectView);
    // Besides the editor's window this tries 0 and a number no window has; neither may be taken
    // for one of the black's own.
    for (std::uint32_t other : {app, 0u, 999999u})
        EXPECT_FALSE(c().blackOverlay().ownsWindow(other)) << other;
}

// The session is locked before launch, so no change event arrives later and the state has to be
// read at launch.
TEST_F(ControllerLaunchTest, LaunchReadsTheLockAndAFirstRunOpensTheTour) {
    desk.workspace().setSessionLocked(true);
    set("onboarded", Value(false));
    launch();
    EXPECT_TRUE(c().blackout.screenLocked);
    // The tour is delayed, so it is not open when launch returns; it comes within the next half
    // second, together with Settings.
    EXPECT_FALSE(called("tour:0"));
    loop().advanceBy(0.5);
    EXPECT_TRUE(called("tour:0"));
    EXPECT_TRUE(called("settings:"));
}

// Opening Settings or the panel works with automation switched off. Commands that act on the
// screen are refused and lead to the part of Settings where they can be allowed.
TEST_F(ControllerLaunchTest, AutomationURLsAreGated) {
    launch();
    struct Case {
        bool allow;
        bool locked;
        std::string url;
        std::string line;
        std::string call;
    };
    const std::vector<Case> cases = {
        {false, false, "nokto://settings", "url automation: settings", "settings:"},
        {false, false, "nokto://panel", "url automation: panel", "panel"},
        {false, false, "nokto://blackout", "url automation blocked \"blackout\": disabled in Settings", "settings:more"},
        {false, false, "nokto://pin", "url automation blocked \"pin\": disabled in Settings", "settings:more"},
        {true, false, "nokto://dismiss?now=1", "url automation ignored: unsupported URL", ""},
        {true, true, "nokto://settings", "url automation ignored: screen locked or displays asleep", ""},
        // Named by its length and first bytes, never written out.
        {true, false, "nokto://settings/" + std::string(maxOutsideTextBytes, '\n'),
         "url automation ignored: the URL is too long (4113 bytes, beginning "
         "\"nokto://settings/\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\"…)",
         ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.url);
        // One launched controller serves all the cases, so the log and the calls are emptied
        // first; the checks below compare their entire content.
        clearLog();
        calls.clear();
        set("allowURLAutomation", Value(k.allow));
        c().blackout.screenLocked = k.locked;
        c().receiveAutomationURLs({k.url});
        loop().advanceBy(0.01);
        // Comparing the whole log also shows that a refused URL writes one line and nothing more.
        EXPECT_EQ(logs(), std::vector<std::string>{k.line});
        EXPECT_EQ(calls, k.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{k.call});
        EXPECT_FALSE(c().isBlackShown());
    }
}

// The permission is on throughout, so what stops a command here is the state of the program and
// not the gate.
TEST_F(ControllerLaunchTest, AutomationCommandsActOnlyWhereTheyApply) {
    set("allowURLAutomation", Value(true));
    launch();
    // Dismiss with nothing black changes nothing; blackout behind a modal window does nothing.
    c().receiveAutomationURLs({"nokto://dismiss"});
    windows.modal = true;
    c().receiveAutomationURLs({"nokto://blackout"});
    EXPECT_FALSE(c().isBlackShown());
    windows.modal = false;
    c().receiveAutomationURLs({"nokto://blackout"});
    // Gives the black time to appear before its state is read; the dismissal below gets the same.
    loop().advanceBy(1.0);
    EXPECT_TRUE(c().isBlackShown());
    c().receiveAutomationURLs({"nokto://dismiss"});
    loop().advanceBy(1.0);
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_TRUE(logged("dismissed (url automation)"));

    // Only the video while paused clears the pause and turns automatic black-out on.
    set("enabled", Value(false));
    set("pausedUntil", Value(loop().now() + 600));
    c().receiveAutomationURLs({"nokto://only-video"});
    // The command writes three settings: the pause end goes to 0, and both automatic black-out and
    // video only are turned on. Leaving the pause in place would keep the command without effect.
    EXPECT_EQ(desk.defaults().value("enabled"), Value(true));
    EXPECT_EQ(desk.defaults().value("pausedUntil"), Value(0));
    EXPECT_EQ(desk.defaults().value("videoOnly"), Value(true));
    EXPECT_EQ(logCount("url automation: only-video"), 1) << "one line for one call";
}

// Locking and display sleep each set their own flag, and each is cleared by its own counterpart
// with a fresh layout of the black.
TEST_F(ControllerLaunchTest, LockUnlockAndWakeNotices) {
    launch();
    blackOut();
    // Set far into the future so that the unlock has something to shorten: afterwards at most one
    // second may remain, or the scene would stay suspended after the return.
    c().scene.sceneSuspension.until = desk.runLoop().uptime() + 50;
    desk.workspace().setSessionLocked(true);
    loop().advanceBy(0.01);
    EXPECT_TRUE(c().blackout.screenLocked);
    EXPECT_TRUE(logged("screen locked: input is watched 4 times a second until it unlocks"));
    EXPECT_TRUE(called("release:screen locked"));
    desk.workspace().setSessionLocked(false);
    loop().advanceBy(0.01);
    EXPECT_FALSE(c().blackout.screenLocked);
    EXPECT_TRUE(logged("screen unlocked: black re-laid out"));
    EXPECT_LE(c().scene.sceneSuspension.until, desk.runLoop().uptime() + 1);

    desk.workspace().postWorkspaceEvent(WorkspaceEvent::screensDidSleep);
    loop().advanceBy(0.01);
    EXPECT_TRUE(c().blackout.displaysAsleep);
    EXPECT_TRUE(logged("displays asleep: the black rests (slow tick, no window scans)"));
    desk.workspace().postWorkspaceEvent(WorkspaceEvent::screensDidWake);
    loop().advanceBy(0.01);
    EXPECT_FALSE(c().blackout.displaysAsleep);
    EXPECT_TRUE(logged("screens did wake: black re-laid out"));
}

// Uses one log for the whole test without clearing it, so the later counts include what the first
// half wrote.
TEST_F(ControllerLaunchTest, SystemSleepAndWakeAndSpaceChanges) {
    launch();
    blackOut();
    // A suspend: the displays-asleep path before it, the wake's re-layout after it.
    desk.workspace().postWorkspaceEvent(WorkspaceEvent::willSleep);
    loop().advanceBy(0.01);
    EXPECT_TRUE(c().blackout.displaysAsleep);
    EXPECT_TRUE(logged("displays asleep: the black rests (slow tick, no window scans)"));
    EXPECT_TRUE(called("release:displays asleep"));
    desk.workspace().postWorkspaceEvent(WorkspaceEvent::didWake);
    loop().advanceBy(0.01);
    EXPECT_FALSE(c().blackout.displaysAsleep);
    EXPECT_TRUE(logged("system did wake: black re-laid out"));
    EXPECT_TRUE(c().isBlackShown());

    desk.workspace().postWorkspaceEvent(WorkspaceEvent::activeSpaceChanged);
    loop().advanceBy(0.01);
    EXPECT_EQ(logCount("space changed while black: lit windows re-read"), 1);

    // Black pieces left on screen after the black was lifted are swept on the wake; a space change then
    // has nothing to re-read.
    c().overlay->isShown = false;
    // Counted before the sweep, since the log line must name exactly this number and the panels
    // are gone afterwards.
    const auto left = desk.panels().visiblePanels().size();
    ASSERT_GT(left, 0u);
    desk.workspace().postWorkspaceEvent(WorkspaceEvent::willSleep);
    // Both events are posted before the loop moves. The sleep finds no black to rest, and the wake
    // then finds the leftover pieces.
    desk.workspace().postWorkspaceEvent(WorkspaceEvent::didWake);
    loop().advanceBy(0.01);
    EXPECT_TRUE(logged("displays asleep: nothing to do"));
    EXPECT_TRUE(logged("system did wake: leftover black swept"));
    EXPECT_TRUE(logged("swept " + std::to_string(left) + " black piece(s) left on screen"));
    EXPECT_TRUE(desk.panels().visiblePanels().empty());
    desk.workspace().postWorkspaceEvent(WorkspaceEvent::activeSpaceChanged);
    loop().advanceBy(0.01);
    // The count is still 1 from the first space change, which shows that the second one did
    // nothing once the black was gone.
    EXPECT_EQ(logCount("space changed while black: lit windows re-read"), 1);
}

// A message has tab-separated parts: the marker, an app, and the words of the event. A recognised
// app gives a wake in its name; other messages go to the filter with the prefix "hook: ".
TEST_F(ControllerLaunchTest, NewsMessagesNameTheirAppOrGoToTheFilter) {
    desk.addApp({700, "org.example.Editor", "Editor", "/usr/bin/editor", 0, ActivationPolicy::regular});
    desk.addApp({701, "org.example.Helper", "Helper", "/usr/bin/helper", 0, ActivationPolicy::accessory});
    launch();
    struct Case {
        const char* label;
        std::optional<std::string> payload; // none: a message whose object is not text
        std::string call;
        std::string line; // "" when the handler logs nothing itself
    };
    // Identifiers match in any case and are reported as the app spells them. Further parts are
    // joined with a space, so "build" and "ok" give "build ok"; runs of spaces and line feeds
    // shrink to one space, and a missing event becomes "hook".
    const Case cases[] = {
        {"identifier, any case", "__nokto_hook__\torg.example.editor\tDone",
         "newsWake:Editor finished: Done|org.example.Editor|-", "news hook: Editor [org.example.Editor] (Done)"},
        {"app name with .app, no event", "__nokto_hook__\tEditor.app",
         "newsWake:Editor finished: hook|org.example.Editor|-", "news hook: Editor [org.example.Editor] (hook)"},
        {"identifier of an app that does not run", "__nokto_hook__\tcom.unknown.App\tbuild\tok",
         "newsWake:com.unknown.App finished: build ok|com.unknown.App|-",
         "news hook: com.unknown.App [com.unknown.App] (build ok)"},
        {"an accessory app is no match", "__nokto_hook__\tHelper\tx", "filterNewsWake:hook: x", ""},
        {"bare event", "  build \n  passed  ", "filterNewsWake:hook: build passed", ""},
        {"empty payload", "", "filterNewsWake:hook: hook", ""},
        {"object not text", std::nullopt, "filterNewsWake:hook: hook", ""},
    };
    // None of the three wake options on: the message is ignored.
    desk.notifications().post("local.umbrafold.news", "__nokto_hook__\torg.example.Editor\tDone");
    loop().advanceBy(0.01);
    // Looks for the two kinds of wake instead of an empty list, as the launch has already recorded
    // other calls.
    EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](const std::string& call) {
        return call.rfind("newsWake:", 0) == 0 || call.rfind("filterNewsWake:", 0) == 0;
    }));
    EXPECT_FALSE(logged("news hook: "));

    set("wakeForMessages", Value(true));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        calls.clear();
        clearLog();
        // A message whose object is not text has to be delivered by hand in the other branch,
        // because post takes a string.
        if (test.payload)
            desk.notifications().post("local.umbrafold.news", *test.payload);
        else
            desk.notifications().deliver({"local.umbrafold.news", "", 1000, false});
        loop().advanceBy(0.01);
        EXPECT_TRUE(called(test.call)) << (calls.empty() ? "" : calls.back());
        if (test.line.empty())
            EXPECT_FALSE(logged("news hook: "));
        else
            EXPECT_TRUE(logged(test.line));
    }
}

// Calls the sweep directly, apart from the wake events that lead to it elsewhere.
TEST_F(ControllerLaunchTest, TheSweepOrdersLeftoverBlackOutAndCountsIt) {
    launch();
    blackOut();
    // The black is marked hidden while its bands stay on screen, as a failed wake could leave them.
    c().overlay->isShown = false;
    const auto left = desk.panels().visiblePanels().size();
    // With no pieces left over, the count in the log and the empty screen afterwards would prove
    // nothing.
    ASSERT_GT(left, 0u);
    c().sweepLeftoverBlack();
    EXPECT_TRUE(desk.panels().visiblePanels().empty());
    EXPECT_TRUE(logged("swept " + std::to_string(left) + " black piece(s) left on screen"));
    // Cleared so that the second sweep is judged on its own: with nothing left to remove it must
    // stay silent.
    clearLog();
    c().sweepLeftoverBlack();
    EXPECT_FALSE(logged("swept "));
}

// Opening the program again shows Settings and returns false, which tells the caller that the
// reopening has been dealt with.
TEST_F(ControllerLaunchTest, TerminationCleansUpAndExitsWithZeroAndReopenShowsSettings) {
    launch();
    EXPECT_FALSE(c().applicationShouldHandleReopen());
    EXPECT_TRUE(logged("opened again: showing Settings"));
    EXPECT_TRUE(called("settings:"));
    c().terminationRequested();
    // The exit is recorded as a call with its code, so the test can go on and look at it.
    EXPECT_TRUE(called("exit:0"));
}

// Messages choose the file by their word: inspect writes the state snapshot and flight the
// recorder dump. Surrounding spaces, a line feed and capitals do not matter.
TEST_F(ControllerLaunchTest, StatusMessagesOfTheToolWriteTheDiagnostics) {
    launch();
    desk.notifications().post("local.umbrafold.status", "  INSPECT\n");
    loop().advanceBy(0.01);
    EXPECT_TRUE(std::filesystem::exists(desk.paths().logs() + "/Nokto-state.json"));
    desk.notifications().post("local.umbrafold.status", "flight");
    // The message is handled when the loop advances, so looking for the file before this would be
    // too early.
    loop().advanceBy(0.01);
    EXPECT_TRUE(std::filesystem::exists(desk.paths().logs() + "/Nokto-flight.json"));
}

} // namespace
} // anonymous namespace
} // namespace nokto
