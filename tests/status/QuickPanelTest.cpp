/*
 * Runs the status item and its quick panel inside a whole program on the simulated desk and checks
 * what the panel shows, where it opens and what its buttons do. Program state flows into a
 * StatusPopoverSnapshot, the snapshot into the panel's model, and the model's heights into the
 * window's frame; actions travel back through performStatusAction or the view's actions. Tests
 * arrange settings and controller fields first, then open the panel or ask for a snapshot. Time
 * moves only when a test advances the loop, which is how the refresh and the click timing are
 * checked.
 */
#include "hub/ShellFixture.h"

#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "status/ProgramStatusItem.h"
#include "status/StatusPopoverController.h"

#include <cstdlib>
#include <ctime>
#include <functional>

namespace nokto {
namespace {
namespace quick_panel_test {

using Kind = StatusPopoverAction::Kind;

// The program's own status item and quick panel on the sim, the panel's window being the sim's.
class QuickPanelTest : public ShellFixture {
protected:
    // Leaving the status item provider null makes the program build its own item, which item()
    // relies on when it casts.
    Providers recordingProviders() override {
        Providers p = ShellFixture::recordingProviders();
        p.statusItem = nullptr;
        return p;
    }
    // The log is cleared after the launch, so a test's checks see only the lines it caused itself.
    void SetUp() override {
        ShellFixture::SetUp();
        launch();
        clearLog();
    }

    StatusPopoverController& panel() { return *program->quickPanel(); }
    SimQuickPanelWindow& window() { return desk.quickPanelWindow(); }
    // The cast is unchecked: it holds only while recordingProviders() supplies no other status
    // item.
    ProgramStatusItem& item() { return static_cast<ProgramStatusItem&>(c().statusItem()); }
    // A fresh program over a store that holds only the fixture's settings.
    void restart() {
        // The desk outlives the program, so its store has to be emptied by hand between the two.
        // Trust is granted before SetUp because SetUp launches the program at once.
        TearDown();
        for (const std::string& key : desk.defaults().keys())
            desk.defaults().remove(key);
        desk.input().setTrusted(true);
        SetUp();
    }
    // One screen whose visible frame leaves a 24 pt strip at the top for the tray, the icon in it.
    void screenWithTray(double visibleHeight = 876) {
        ScreenInfo screen;
        screen.frame = {0, 0, 1440, 900};
        // The y axis points up. Whatever height is passed, the visible frame's top stays at 900 -
        // 24 = 876, where the icon's rectangle begins; a smaller height lifts the bottom edge
        // instead.
        screen.visibleFrame = {0, 900 - 24 - visibleHeight, 1440, visibleHeight};
        screen.uuid = "uuid-main";
        desk.setScreens({screen});
        desk.statusBarItem().setRectangle(Rect{1300, 876, 24, 24});
    }
    // A window of another app that the black keeps lit.
    WindowInfo keptWindow(pid_t pid, const std::string& name) {
        desk.addApp({pid, "org." + name, name, "/usr/bin/" + name, 0, ActivationPolicy::regular});
        // The desk hands out the window's id, and the returned info repeats the same bounds, so
        // the description agrees with the window on the desk.
        const std::uint32_t id = desk.addWindow({pid, name, name + " window", {100, 100, 400, 300}});
        return WindowInfo{id, pid, name, {100, 100, 400, 300}, 0};
    }
};

TEST_F(QuickPanelTest, TheSnapshotFollowsTheProgramsState) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string title;
        std::optional<std::string> detail; // checked when given
        // Unlike the detail, an absent notice is itself checked: the snapshot must then carry
        // none.
        std::optional<std::string> notice;
        // Compared in every row, also without a notice, where the snapshot is expected to hold the
        // settings action.
        Kind noticeAction;
    };
    const std::vector<Case> cases = {
        {"ready", [] {}, "Ready", std::nullopt, std::nullopt, Kind::settings},
        {"paused outranks Custom",
         [this] {
             set("enabled", Value(false));
             // The title gives way to Paused, but the running Custom mode still has to appear in
             // the detail.
             c().blackout.customRunning = true;
         },
         "Paused", "Custom · Keep and Vanish choices active", std::nullopt, Kind::settings},
        {"paused without a covered screen",
         [this] {
             set("enabled", Value(false));
             set("monitorsOff", Value("displayUUID:uuid-main"));
         },
         "Paused", "Choose which screens Nokto covers in Settings.", std::nullopt, Kind::settings},
        {"no screen chosen", [this] { set("monitorsOff", Value("displayUUID:uuid-main")); },
         "No screen chosen", std::nullopt, std::nullopt, Kind::settings},
        {"Custom stepped away",
         [this] {
             c().blackout.customRunning = true;
             c().blackout.customAway = true;
         },
         "Custom · stepped away", std::nullopt, std::nullopt, Kind::settings},
        {"Work Focus", [this] { c().blackout.workFocus.on = true; }, "Work Focus", std::nullopt,
         std::nullopt, Kind::settings},
        {"Work Focus stepped away",
         [this] {
             c().blackout.workFocus.on = true;
             c().blackout.workFocus.away = true;
         },
         "Work Focus · stepped away", std::nullopt, std::nullopt, Kind::settings},
        {"resting", [this] { blackOut(); }, "Resting", std::nullopt, std::nullopt, Kind::settings},
        {"following",
         [this] {
             set("spotlight", Value(true));
             // The same black-out that reads Resting in the row above is titled after the mode
             // once spotlight is on.
             blackOut();
         },
         "Follow the mouse", std::nullopt, std::nullopt, Kind::settings},
        {"untrusted in Away without Only the video: no notice",
         [this] {
             // Lost accessibility alone raises no notice; the next rows show that it depends on
             // the mode and on videoOnly.
             desk.accessibility().setEnabled(false);
             set("videoOnly", Value(false));
         },
         "Ready", std::nullopt, std::nullopt, Kind::settings},
        {"untrusted with Only the video",
         [this] {
             desk.accessibility().setEnabled(false);
             set("videoOnly", Value(true));
         },
         "Ready", std::nullopt, "Needs Accessibility", Kind::allowAccessibility},
        {"untrusted in Custom: the window list and the keys need no accessibility",
         [this] {
             desk.accessibility().setEnabled(false);
             set("videoOnly", Value(false));
             set("focusMode", Value(true));
         },
         "Ready", std::nullopt, std::nullopt, Kind::settings},
        {"untrusted in Follow the mouse",
         [this] {
             desk.accessibility().setEnabled(false);
             set("videoOnly", Value(false));
             set("spotlight", Value(true));
         },
         "Ready", std::nullopt, "Needs Accessibility", Kind::allowAccessibility},
        {"a scene failure outranks the permission",
         [this] {
             desk.accessibility().setEnabled(false);
             set("videoOnly", Value(true));
             // With both troubles present the failure text fills the detail and the notice, and
             // the action leads to the settings instead of the permission.
             c().scene.sceneFailureMessage = "window list unavailable";
         },
         "Ready", "window list unavailable", "window list unavailable", Kind::settings},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Each row needs a new program, because the arrange steps change stored settings and live
        // controller fields that would otherwise leak into the next row.
        restart();
        each.arrange();
        const StatusPopoverSnapshot s = c().statusSnapshot();
        EXPECT_EQ(s.title, each.title);
        if (each.detail) {
            EXPECT_EQ(s.detail, *each.detail);
        }
        EXPECT_EQ(s.notice, each.notice);
        EXPECT_EQ(s.noticeAction, StatusPopoverAction::of(each.noticeAction));
    }
}

TEST_F(QuickPanelTest, TheSnapshotCountsTheRunningRestAndTheModeAndSwitches) {
    // The sim's day begins at midnight UTC; twenty minutes later a rest has run for ten.
    const char* zone = std::getenv("TZ");
    // The text is copied before setenv, which may invalidate the pointer getenv returned. An empty
    // optional remembers that TZ was not set, so the end of the test can unset it again.
    const std::optional<std::string> savedZone = zone ? std::optional<std::string>(zone) : std::nullopt;
    setenv("TZ", "UTC", 1);
    // The C library takes up the changed TZ here, before any day is worked out from it.
    tzset();
    loop().advanceBy(1200);
    c().blackout.restedFrom.reset(); // an automatic black-out may have begun a rest meanwhile
    const WallTime now = loop().now();
    set("restedDay", Value(restedDayKey(now)));
    set("restedSeconds", Value(30.0));
    set("restedTotalSeconds", Value(20.0));
    StatusPopoverSnapshot s = c().statusSnapshot();
    EXPECT_EQ(s.restedText, "30 s");
    EXPECT_EQ(s.totalRestedText, ""); // raised to today's 30 s, still under a minute
    // The rest began at 00:10, so it lies wholly in today. Today is 30 + 600 = 630 s and the total
    // 20 + 600 = 620 s, and both show as ten whole minutes.
    c().blackout.restedFrom = now - 600;
    s = c().statusSnapshot();
    EXPECT_EQ(s.restedText, "10 min");
    EXPECT_EQ(s.totalRestedText, "10m");
    EXPECT_EQ(s.selectedMode, StatusPopoverMode::away);
    set("focusMode", Value(true));
    set("followTrigger", Value("hover"));
    set("stayAwake", Value(false));
    set("agentMode", Value(true));
    s = c().statusSnapshot();
    EXPECT_EQ(s.selectedMode, StatusPopoverMode::custom);
    EXPECT_FALSE(s.followOnClick);
    EXPECT_FALSE(s.stayAwake);
    EXPECT_TRUE(s.agentMode);
    // Only its presence is checked, not its wording.
    EXPECT_FALSE(s.tomorrowResumeText.empty());
    if (savedZone)
        setenv("TZ", savedZone->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(QuickPanelTest, ModelRoundsItsHeightsAndRepublishesOnlyChanges) {
    // The model holds a callback that reads this variable, so changing it later has an effect at
    // the next update().
    bool plain = false;
    StatusPopoverModel model([&] { return plain; });
    std::vector<StatusPopoverModel::Field> published;
    model.observe([&](StatusPopoverModel::Field f) { published.push_back(f); });
    int heightCalls = 0;
    model.onContentHeightChange = [&] { ++heightCalls; };

    // Content heights round up and never fall below 1: 0 gives 1 and 412.2 gives 413. 412.9 gives
    // 413 again, so the third call announces nothing and the count stays at 2.
    model.setContentHeight(0);
    EXPECT_EQ(model.contentHeight(), 1);
    model.setContentHeight(412.2);
    EXPECT_EQ(model.contentHeight(), 413);
    model.setContentHeight(412.9);
    EXPECT_EQ(heightCalls, 2);
    // Available room rounds down instead, so the panel never claims a fraction it does not have:
    // 239.6 gives 239. The floor of 1 still holds, as 0.4 shows.
    model.setAvailableHeight(239.6);
    EXPECT_EQ(model.availableHeight(), 239);
    model.setAvailableHeight(0.4);
    EXPECT_EQ(model.availableHeight(), 1);

    // The height setters may have published fields too; clearing the list leaves only what
    // update() reports. A snapshot equal to the current one reports nothing.
    published.clear();
    model.update(StatusPopoverSnapshot{});
    EXPECT_TRUE(published.empty());
    plain = true;
    // The snapshot is still the same, so only the changed plain flag is published.
    model.update(StatusPopoverSnapshot{});
    EXPECT_EQ(published, std::vector{StatusPopoverModel::Field::plain});
    StatusPopoverSnapshot kept;
    kept.keptAppName = "Player";
    model.update(kept);
    EXPECT_EQ(published.back(), StatusPopoverModel::Field::snapshot);

    // Actions compare with their payload, so two pauses of different length are different actions.
    EXPECT_NE(StatusPopoverAction::pause(15), StatusPopoverAction::pause(60));
    EXPECT_EQ(StatusPopoverAction::selectMode(StatusPopoverMode::away),
              StatusPopoverAction::selectMode(StatusPopoverMode::away));
    EXPECT_EQ(velmModeOf(StatusPopoverMode::follow), VelmMode::follow);
    EXPECT_EQ(subtitle(StatusPopoverMode::follow, false), "Point at a window to light it.");
}

TEST_F(QuickPanelTest, TheRefreshRunsEverySecondOnlyWhileThePanelIsOpen) {
    int layouts = 0;
    // Layouts of the window stand in for refreshes, which cannot be observed directly.
    window().onLayout([&] { ++layouts; });
    loop().advanceBy(5);
    EXPECT_EQ(layouts, 0);
    item().showQuickPanel();
    ASSERT_TRUE(panel().isShown());
    // Counted after opening, so layouts made by the opening itself do not pass for refreshes.
    const int opened = layouts;
    set("agentMode", Value(true));
    loop().advanceBy(3.0);
    // A lower bound, since the changed setting may cause layouts besides the three timed ones.
    EXPECT_GE(layouts - opened, 3);
    EXPECT_TRUE(panel().model().snapshot().agentMode);
    panel().close();
    EXPECT_FALSE(window().isVisible());
    const int closed = layouts;
    set("agentMode", Value(false));
    loop().advanceBy(5);
    EXPECT_EQ(layouts, closed);
    // The setting is false by now, yet the model keeps the old value: a closed panel is not
    // refreshed, and its snapshot can be stale until it opens again.
    EXPECT_TRUE(panel().model().snapshot().agentMode);
}

TEST_F(QuickPanelTest, TheWindowIsTheSmallerOfItsRoomAndItsContent) {
    screenWithTray(876);
    desk.statusBarItem().click(StatusClickButton::left);
    ASSERT_TRUE(window().isVisible());
    // The room is the 876 pt of the visible frame less 24.
    EXPECT_EQ(panel().model().availableHeight(), 852);
    EXPECT_EQ(window().frame().height, 580); // before the content measured itself
    EXPECT_EQ(window().frame().maxY(), 876); // right under the icon
    EXPECT_EQ(window().frame().width, 340);
    // 1200.4 rounds up to 1201, which is more than the 852 available, so the room decides. The
    // next height, 412.2, fits and decides itself as 413.
    panel().model().setContentHeight(1200.4);
    EXPECT_EQ(window().frame().height, 852); // never past the room
    panel().model().setContentHeight(412.2);
    EXPECT_EQ(window().frame().height, 413);
    // 412.7 also rounds to 413, so the window must not be resized a second time.
    const int resizes = window().resizes();
    panel().model().setContentHeight(412.7); // the same whole point
    EXPECT_EQ(window().resizes(), resizes);
    EXPECT_TRUE(desk.statusBarItem().highlighted());
    EXPECT_TRUE(logged("quick panel: window level 0, raised to 110 above the black"));
}

TEST_F(QuickPanelTest, AnIconLowOnTheScreenOpensThePanelOnItsOwn) {
    screenWithTray();
    // Only 4 pt remain below this icon, so the panel cannot hang from it and takes the top right
    // corner of the visible frame with a 12 pt margin.
    desk.statusBarItem().setRectangle(Rect{1300, 4, 24, 24}); // a tray at the bottom edge
    desk.input().placePointer({700, 400});
    desk.statusBarItem().click(StatusClickButton::left);
    ASSERT_TRUE(window().isVisible());
    EXPECT_EQ(window().frame().maxY(), 876 - 12);
    EXPECT_EQ(window().frame().height, 580);
    // The left edge is 1440 - 340 - 12 = 1088. The text stops at the comma, so this check pins
    // only the x position.
    EXPECT_TRUE(logged("quick panel: shown standalone at 1088,"));
}

TEST_F(QuickPanelTest, TheStandalonePanelKeepsItsTopRightCornerAndLeastRoom) {
    ScreenInfo low;
    low.frame = {0, 0, 800, 250};
    low.visibleFrame = {0, 0, 800, 250};
    low.uuid = "uuid-main";
    desk.setScreens({low});
    desk.input().placePointer({10, 10});
    // Without a running tray host there is no icon to hang from, which forces the standalone
    // placement.
    desk.statusBarItem().setHostRuns(false);
    item().toggleQuickPanel();
    ASSERT_TRUE(window().isVisible());
    // 250 - 24 would leave 226, so the least room of 240 applies, and the default height of 580 is
    // cut to it.
    EXPECT_EQ(panel().model().availableHeight(), 240);
    EXPECT_EQ(window().frame().height, 240);
    EXPECT_EQ(window().frame().x, 800 - 340 - 12);
    EXPECT_TRUE(logged("quick panel: shown standalone at 448,12 level 110 (tray icon or panel hidden)"));
    // The origin is the lower left corner, so keeping the top at 252 means that shrinking to 180
    // moves y from 12 up to 72.
    panel().model().setContentHeight(180);
    const Rect shrunk = window().frame();
    EXPECT_EQ(shrunk.height, 180);
    EXPECT_EQ(shrunk.maxX(), 800 - 12);
    EXPECT_EQ(shrunk.maxY(), 12 + 240); // the top stays where it was
    item().toggleQuickPanel();
    EXPECT_FALSE(window().isVisible());
}

TEST_F(QuickPanelTest, ClicksElsewhereCloseThePanelAndTheClosingClickDoesNotReopenIt) {
    screenWithTray();
    desk.statusBarItem().click(StatusClickButton::left);
    ASSERT_TRUE(panel().isShown());
    const Rect frame = window().frame();
    desk.click({frame.midX(), frame.midY()}); // inside the panel
    EXPECT_TRUE(panel().isShown());
    // The point is the middle of the icon's rectangle. One press arrives twice, as a click on the
    // desk and as the item's own click; were the first to close the panel, the second must not
    // open it again.
    desk.click({1312, 888}); // on the icon: the item's own click closes it
    desk.statusBarItem().click(StatusClickButton::left);
    EXPECT_FALSE(panel().isShown());
    loop().advanceBy(0.3);
    desk.statusBarItem().click(StatusClickButton::left);
    ASSERT_TRUE(panel().isShown());
    desk.click({100, 100}); // elsewhere
    EXPECT_FALSE(panel().isShown());
    EXPECT_FALSE(desk.statusBarItem().highlighted());
    // Measured from the closing click, a click on the item after 0.1 s is swallowed and one after
    // 0.3 s opens the panel. The guard time has to stay between the two.
    loop().advanceBy(0.1);
    desk.statusBarItem().click(StatusClickButton::left); // the same click reaching the item
    EXPECT_FALSE(panel().isShown());
    loop().advanceBy(0.2);
    desk.statusBarItem().click(StatusClickButton::left);
    EXPECT_TRUE(panel().isShown());
}

TEST_F(QuickPanelTest, ActionsCloseThePanelFirstAndTheSwitchesKeepItOpen) {
    item().showQuickPanel();
    panel().viewActions().toggleAgentMode();
    EXPECT_TRUE(panel().isShown());
    // The switch shows in the snapshot at once, without the loop advancing to the next timed
    // refresh.
    EXPECT_TRUE(panel().model().snapshot().agentMode);
    panel().viewActions().action(StatusPopoverAction::pause(60));
    EXPECT_FALSE(panel().isShown());
    EXPECT_EQ(desk.defaults().value("enabled"), Value(false));
    // The pause is given in minutes and stored as the moment it ends: 60 minutes are 3600 s from
    // now.
    EXPECT_EQ(settings::pausedUntil.read(desk.defaults()), loop().now() + 3600);
    EXPECT_EQ(desk.statusBarItem().face(), StatusIconFace::paused);

    c().performStatusAction(StatusPopoverAction::of(Kind::resume));
    EXPECT_EQ(desk.defaults().value("enabled"), Value(true));
    // Resuming also resets the stored end to 0, so no old pause time is left behind.
    EXPECT_EQ(desk.defaults().value("pausedUntil"), Value(0));
    EXPECT_TRUE(logged("resumed"));

    calls.clear();
    c().performStatusAction(StatusPopoverAction::of(Kind::settings));
    set("monitorsOff", Value("displayUUID:uuid-main"));
    c().performStatusAction(StatusPopoverAction::of(Kind::settings));
    // The first request names no page. The second comes after the only screen was excluded, and
    // then the settings open on home.
    EXPECT_EQ(calls, (std::vector<std::string>{"settings:", "settings:home"}));

    clearLog();
    c().blackout.pendingModeRestoration = true;
    c().performStatusAction(StatusPopoverAction::of(Kind::wake)); // not black: only the restoration goes
    EXPECT_FALSE(c().blackout.pendingModeRestoration);
    EXPECT_TRUE(logs().empty());
    set("monitorsOff", Value(""));
    // monitorsOff had excluded the only screen; it is emptied first so that there is a screen to
    // black out.
    blackOut();
    c().performStatusAction(StatusPopoverAction::of(Kind::wake));
    EXPECT_TRUE(logged("dismissed (wake now (quick panel)"));
}

TEST_F(QuickPanelTest, KeptWindowButtonsActOnlyOnTheWindowTheCardNamed) {
    blackOut();
    const WindowInfo player = keptWindow(4100, "Player");
    c().lighting.kept = player;
    item().showQuickPanel();
    // The card remembers both the name and the window id from the moment of opening, and the id
    // decides later whether a button still applies.
    ASSERT_EQ(panel().model().snapshot().keptAppName, "Player");
    ASSERT_EQ(panel().model().snapshot().keptWindowID, player.id);

    // The kept window changes while the panel is open: the card's buttons no longer reach any window.
    const WindowInfo editor = keptWindow(4200, "Editor");
    c().lighting.kept = editor;
    panel().viewActions().blackOutKept(true);
    // The panel closes even though the request is refused, and neither the old window nor the new
    // one is suppressed.
    EXPECT_FALSE(panel().isShown());
    EXPECT_TRUE(logged("quick panel: window " + std::to_string(player.id) + " is no longer the kept window"));
    EXPECT_FALSE(c().lighting.suppressedWindowIDs.count(editor.id));
    EXPECT_FALSE(c().lighting.suppressedWindowIDs.count(player.id));

    // Opening again takes a new snapshot that names the editor, so the same button now reaches it.
    item().showQuickPanel();
    panel().viewActions().blackOutKept(false);
    EXPECT_TRUE(c().lighting.suppressedWindowIDs.count(editor.id));
}

TEST_F(QuickPanelTest, ARestRecordedAtTheWakeCountsInTheStore) {
    blackOut();
    // Stops the test early if the black-out began no rest, since the later figures would mean
    // nothing.
    ASSERT_TRUE(c().blackout.restedFrom);
    loop().advanceBy(120);
    c().dismiss("test");
    EXPECT_FALSE(c().blackout.restedFrom);
    // The tolerance accepts 120 to 122 s for a rest of at least the 120 s advanced.
    EXPECT_NEAR(settings::restedTotalSeconds.read(desk.defaults()), 121, 1);
    EXPECT_EQ(settings::restedSince.read(desk.defaults()), restedDayKey(loop().now()));
}

} // namespace
} // anonymous namespace
} // namespace nokto
