/*
 * Covers the tray item and its menu in two layers. The first tests call fillStatusMenu and
 * pausedUntilText as plain functions on a hand-made state, checking titles, ticks, tags and
 * wording. The rest launch the program through StatusItemFixture and follow real clicks: a menu is
 * opened on the tray, an item is chosen, and the effect is read from the defaults, the icon, the
 * log or the alerts. Time moves only when a test advances the run loop, which is how polling,
 * waiting and the reopen guard are measured.
 */
#include "StatusItemFixture.h"

#include "common/SettingsTable.h"
#include "lighting/PinStore.h"
#include "status/StatusMenu.h"
#include "status/StatusPopoverAction.h"

#include <cstdlib>
#include <ctime>

namespace nokto {
namespace {
namespace status_menu_test {

// The time zone for one test; the previous one comes back after it.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        // The old value is copied into a string, because the pointer from getenv may not survive
        // the setenv that follows.
        if (const char* old = std::getenv("TZ"))
            m_saved = old;
        setenv("TZ", zone, 1);
        // The C library keeps its own copy of the zone, so it has to be told to read the variable
        // again.
        tzset();
    }
    ~TimeZone() {
        // An unset variable is not the same as an empty one, so it is removed again instead of
        // being set to nothing.
        if (m_saved)
            setenv("TZ", m_saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_saved;
};

// Flattens the menu to one string per entry, with "-" for a separator and " [x]" after a ticked
// title, so a whole menu can be compared at once.
std::vector<std::string> menuTitles(const StatusMenuState& state, const StatusMenuActions& actions,
                                    const char* language = "en") {
    Menu menu{MenuItem{}}; // emptied first
    fillStatusMenu(menu, state, actions, language);
    std::vector<std::string> out;
    for (const MenuItem& entry : menu)
        out.push_back(entry.separator ? "-" : entry.title + (entry.checked ? " [x]" : ""));
    return out;
}

// The common start for the fill tests: running, trusted, nothing playing and Away chosen. Fields
// not set here keep the defaults of StatusMenuState.
StatusMenuState plainState() {
    StatusMenuState s;
    s.statusText = "No media playing";
    s.workFocusShortcut = "Ctrl+Alt+Super+F";
    s.pinShortcut = "Ctrl+Alt+Super+P";
    s.videoOnly = false;
    s.stayAwake = false;
    return s;
}

TEST(StatusMenuFillTest, TheItemsFollowTheStateInTheirFixedOrder) {
    StatusMenuActions actions;
    actions.toggleAgentMode = nullptr; // present, so the item is shown
    // The full list is compared once, which pins down the order; the table after it only looks for
    // single titles.
    EXPECT_EQ(menuTitles(plainState(), actions),
              (std::vector<std::string>{"No media playing", "-", "Pause", "Black out now", "Stay awake", "Agent mode",
                                        "Start Work Focus (Ctrl+Alt+Super+F)", "Away [x]", "Custom",
                                        "Follow the mouse", "Pin front window (Ctrl+Alt+Super+P)",
                                        "Choose what vanishes…", "Choose windows to keep lit…", "-", "Take a tour",
                                        "Settings…", "Check for updates…", "Quit Nokto"}));

    struct Case {
        const char* name;
        std::function<void(StatusMenuState&)> change;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // Titles are compared whole, tick included, so "Away" matches only an unticked item and "Away
    // [x]" only a ticked one. The untrusted rows show when access matters: with videoOnly or
    // Follow the mouse, but not with Away alone, Custom or Work Focus. Alerts are named only while
    // the program runs, and lose the word "light" when newsRevealsApp is off.
    const std::vector<Case> cases{
        {"paused", [](StatusMenuState& s) { s.enabled = false; }, {"Resume"}, {"Pause"}},
        {"untrusted, Away only, videoOnly off", [](StatusMenuState& s) { s.trusted = false; }, {},
         {"⚠︎ Needs accessibility – Allow…"}},
        {"untrusted, videoOnly on",
         [](StatusMenuState& s) {
             s.trusted = false;
             s.videoOnly = true;
         },
         {"⚠︎ Needs accessibility – Allow…"}, {}},
        {"untrusted in Follow the mouse",
         [](StatusMenuState& s) {
             s.trusted = false;
             s.spotlight = true;
         },
         {"⚠︎ Needs accessibility – Allow…"}, {}},
        {"untrusted in Custom and Work Focus: they read no other app",
         [](StatusMenuState& s) {
             s.trusted = false;
             s.focusMode = s.workFocusOn = true;
         },
         {}, {"⚠︎ Needs accessibility – Allow…"}},
        {"both alerts in Custom",
         [](StatusMenuState& s) {
             s.wakeForMessages = s.wakeForAgents = s.focusMode = true;
             s.activeMode = VelmMode::custom;
         },
         {"Alerts light: new messages, AI agents finishing", "Custom [x]"}, {"Away [x]"}},
        {"agents alert, whole screen",
         [](StatusMenuState& s) {
             s.wakeForAgents = true;
             s.newsRevealsApp = false;
         },
         {"Alerts: AI agents finishing"}, {}},
        {"alerts while paused",
         [](StatusMenuState& s) {
             s.wakeForMessages = true;
             s.enabled = false;
         },
         {}, {"Alerts light: new messages"}},
        {"work focus with 90 minutes",
         [](StatusMenuState& s) {
             s.workFocusOn = true;
             s.workFocusMinutesLeft = 90;
             s.activeMode = VelmMode::work;
         },
         {"Stop Work Focus (90 min left) (Ctrl+Alt+Super+F)", "Away", "Custom", "Follow the mouse"}, {"Away [x]"}},
        {"work focus without end, shortcut off",
         [](StatusMenuState& s) {
             s.workFocusOn = true;
             s.workFocusShortcut = "Off";
         },
         {"Stop Work Focus (Off)"}, {}},
        {"kept window",
         [](StatusMenuState& s) {
             s.autoKeptAppName = "Player";
             s.autoKeptWindowID = 42;
         },
         {"Black out this time (Player)", "Always for Player"}, {}},
        {"no kept window", [](StatusMenuState&) {}, {}, {"Always for Player"}},
        {"pins and front window pinned",
         [](StatusMenuState& s) {
             s.hasPins = true;
             s.frontWindowPinned = true;
         },
         {"Unpin all", "Pin front window (Ctrl+Alt+Super+P) [x]"}, {}},
        {"update", [](StatusMenuState& s) { s.updateVersion = "2.1"; }, {"Update to Nokto 2.1 and relaunch"}, {}},
        {"follow, stay awake",
         [](StatusMenuState& s) {
             s.spotlight = s.stayAwake = true;
             s.activeMode = VelmMode::follow;
         },
         {"Follow the mouse [x]", "Stay awake [x]"}, {"Away [x]"}},
        {"paused, stay awake: held again once resumed",
         [](StatusMenuState& s) { s.enabled = false, s.stayAwake = true; },
         {"Stay awake (after you resume) [x]"}, {"Stay awake [x]"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Every row changes a fresh state, so no row depends on the one before it.
        StatusMenuState state = plainState();
        k.change(state);
        const std::vector<std::string> titles = menuTitles(state, actions);
        for (const std::string& t : k.present)
            EXPECT_NE(std::find(titles.begin(), titles.end(), t), titles.end()) << t;
        for (const std::string& t : k.absent)
            EXPECT_EQ(std::find(titles.begin(), titles.end(), t), titles.end()) << t;
    }

    StatusMenuState spanishUpdate = plainState();
    spanishUpdate.updateVersion = "2.1";
    // A language with a region, such as es_ES, still finds the Spanish texts.
    const auto spanish = menuTitles(spanishUpdate, actions, "es_ES");
    EXPECT_NE(std::find(spanish.begin(), spanish.end(), "Actualizar a Nokto 2.1 y reiniciar"), spanish.end());

    // Without the agent-mode command its item is left out, not disabled.
    const auto withoutAgent = menuTitles(plainState(), StatusMenuActions{});
    EXPECT_EQ(std::find(withoutAgent.begin(), withoutAgent.end(), "Agent mode"), withoutAgent.end());
}

TEST(StatusMenuFillTest, PauseItemsCarryTheirMinutesAndNoItemHintsAShortcut) {
    Menu menu;
    fillStatusMenu(menu, plainState(), StatusMenuActions{}, "en");
    // Index 2 follows from the fixed order: status line, separator, then Pause.
    const MenuItem& pause = menu[2];
    ASSERT_EQ(pause.title, "Pause");
    std::vector<std::pair<std::string, int>> submenu;
    for (const MenuItem& entry : pause.submenu)
        submenu.emplace_back(entry.title, entry.tag);
    // The tag is the number of minutes, with two special values: -1 lasts until tomorrow and 0 has
    // no end. The tests below give pauseFor the same two values.
    EXPECT_EQ(submenu, (std::vector<std::pair<std::string, int>>{
                           {"For 15 minutes", 15}, {"For 1 hour", 60}, {"Until tomorrow", -1}, {"Until I resume", 0}}));
    for (const MenuItem& entry : menu)
        EXPECT_EQ(entry.keyEquivalent, "") << entry.title;
    EXPECT_FALSE(menu.front().enabled()); // the status line has no action
}

TEST(StatusMenuFillTest, PausedUntilNamesTomorrowOnlyForAnotherDay) {
    TimeZone utc("UTC");
    const WallTime now = 1740873000; // 2025-03-01 23:50 UTC
    EXPECT_EQ(pausedUntilText(std::nullopt, now, "en"), "until you resume");
    // This end is 22200 seconds, or 6 hours 10 minutes, after 23:50, so it falls on the next day
    // at 6:00.
    EXPECT_EQ(pausedUntilText(1740895200, now, "en"), "until tomorrow, 6:00 AM");
    // Five minutes later is still the same day, so only the time is given.
    EXPECT_EQ(pausedUntilText(now + 300, now, "en"), "until 11:55 PM");
}

class StatusMenuTest : public StatusItemFixture {
protected:
    void SetUp() override {
        StatusItemFixture::SetUp();
        launch();
        clearLog();
    }
    // Adds a window of fixed size for the given app and returns its id, which is what the pin
    // store works with.
    std::uint32_t addEditorWindow(pid_t pid, const std::string& owner) {
        SimWindowSpec spec;
        spec.pid = pid;
        spec.owner = owner;
        spec.bounds = {100, 100, 300, 200};
        return desk.addWindow(spec);
    }
};

// Each step adds a condition of higher rank while the lower ones remain true. The order from
// weakest to strongest is idle text, playing media, pinned windows, a pause and a failed window
// list, so moving a step would change what it proves.
TEST_F(StatusMenuTest, TheStatusLineFollowsTheFirstRuleThatApplies) {
    TimeZone utc("UTC");
    EXPECT_EQ(c().statusText(), "No media playing");
    set("keepLastUsed", Value(true));
    EXPECT_EQ(c().statusText(), "No media playing – keeps last-used window lit");

    // Media: the first playing app in the desktop's order of running apps, whatever the pids' order.
    desk.addApp({90, "org.videolan.vlc", "VLC", "/usr/bin/vlc", 0, ActivationPolicy::regular});
    desk.addApp({30, "org.mozilla.firefox", "Firefox", "/usr/bin/firefox", 0, ActivationPolicy::regular});
    // The lower pid belongs to Firefox, yet VLC is named because it was added to the desktop
    // first.
    c().lighting.mediaNow.appPIDs = {30, 90};
    EXPECT_EQ(c().statusText(), "Media playing: VLC");

    const std::uint32_t one = addEditorWindow(77, "Editor");
    c().keep.pins->toggle(one);
    EXPECT_EQ(c().statusText(), "1 pinned window");
    c().keep.pins->toggle(addEditorWindow(77, "Editor"));
    c().keep.pins->toggle(addEditorWindow(77, "Editor"));
    EXPECT_EQ(c().statusText(), "3 pinned windows");

    c().pauseFor(0);
    EXPECT_EQ(c().statusText(), "Paused until you resume");
    // The clock must be set before the pause, since the end "tomorrow" is worked out from the
    // current time.
    loop().setWallClock(1740873000); // 2025-03-01 23:50 UTC
    c().pauseFor(-1);
    EXPECT_EQ(c().statusText(), "Paused until tomorrow, 6:00 AM");

    c().scene.sceneFailureMessage = "Window list unavailable";
    EXPECT_EQ(c().statusText(), "Window list unavailable");
}

TEST_F(StatusMenuTest, ARightClickOpensTheMenuAndItsItemsRunTheirCommands) {
    ASSERT_TRUE(tray().isVisible());
    EXPECT_EQ(tray().accessibilityHelp(), "Open Nokto controls. Alt-click or right click for the full menu.");
    tray().click(StatusClickButton::right);
    // Openings are counted through the whole test: this right click, the one after the pause, and
    // the Alt-click make 3.
    ASSERT_EQ(tray().menuOpenings(), 1);
    EXPECT_EQ(tray().openedMenu().front().title, "No media playing");
    EXPECT_TRUE(find(tray().openedMenu(), "Pin front window (Ctrl+Alt+Super+P)"));
    EXPECT_TRUE(find(tray().openedMenu(), "Choose windows to keep lit…")->enabled());

    // The item sits in the submenu of Pause; choosing it both stores the pause and changes the
    // icon.
    ASSERT_TRUE(tray().choose("For 15 minutes"));
    EXPECT_EQ(desk.defaults().value("enabled"), Value(false));
    EXPECT_EQ(tray().face(), StatusIconFace::paused);
    tray().click(StatusClickButton::right);
    EXPECT_TRUE(find(tray().openedMenu(), "Resume")); // rebuilt on the new opening
    ASSERT_TRUE(tray().choose("Resume"));
    EXPECT_EQ(tray().face(), StatusIconFace::active);

    tray().click(StatusClickButton::left, modifierOption);
    // Alt with the left button counts as a request for the menu, not for the quick panel.
    EXPECT_EQ(tray().menuOpenings(), 3);
    ASSERT_TRUE(tray().choose("Black out now"));
    loop().advanceBy(1.0);
    EXPECT_TRUE(c().isBlackShown());
}

TEST_F(StatusMenuTest, TheIconTellsPinsAndTrustAndFollowsTrustWithinASecond) {
    EXPECT_EQ(tray().toolTip(), "Nokto");
    EXPECT_EQ(tray().imageDescription(), "Nokto");
    desk.activateApp(77);
    c().status.lastFrontApp = 77;
    addEditorWindow(77, "Editor");
    c().toggleFrontWindowPin();
    // Pinning through the command brings the icon up to date by itself. The next pin goes straight
    // to the store, so the test asks for the refresh.
    EXPECT_EQ(tray().toolTip(), "Nokto · 1 pinned");
    EXPECT_EQ(tray().imageDescription(), "Nokto (1 pinned)");
    c().keep.pins->toggle(addEditorWindow(78, "Notes"));
    c().statusItem().refreshStatusIcon();
    EXPECT_EQ(tray().toolTip(), "Nokto · 2 pinned");
    EXPECT_EQ(tray().imageDescription(), "Nokto (2 pinned)");
    tray().click(StatusClickButton::right);
    // The " [x]" is added only by the helper menuTitles. In a real menu the title stays plain and
    // the tick is in checked.
    EXPECT_TRUE(find(tray().openedMenu(), "Pin front window (Ctrl+Alt+Super+P) [x]") == nullptr);
    EXPECT_TRUE(find(tray().openedMenu(), "Pin front window (Ctrl+Alt+Super+P)")->checked);
    EXPECT_TRUE(find(tray().openedMenu(), "Unpin all"));

    // The desktop switching its accessibility off and on again, with a focus mode chosen.
    desk.defaults().set("spotlight", Value(true));
    const std::string allow = "⚠︎ Needs accessibility – Allow…";
    desk.accessibility().setEnabled(false);
    // Nothing tells the program about the switch here, so one second is the longest it may take to
    // notice.
    loop().advanceBy(1.0);
    EXPECT_EQ(tray().face(), StatusIconFace::needsAccess);
    EXPECT_EQ(tray().toolTip(), "Nokto needs Accessibility");
    tray().click(StatusClickButton::right);
    EXPECT_TRUE(find(tray().openedMenu(), allow));
    desk.accessibility().setEnabled(true);
    loop().advanceBy(1.0);
    EXPECT_EQ(tray().face(), StatusIconFace::active);
    tray().click(StatusClickButton::right);
    EXPECT_FALSE(find(tray().openedMenu(), allow));
}

// "Allow…" turns the desktop's accessibility on: from the menu, after lifting the black; and when the desktop
// refuses, the person is shown the command that does it. Asked while it is on, nothing happens.
TEST_F(StatusMenuTest, AllowFromTheMenuSwitchesTheDesktopsAccessibilityOn) {
    const std::string allow = "⚠︎ Needs accessibility – Allow…";
    desk.defaults().set("spotlight", Value(true));
    desk.accessibility().setEnabled(false);
    // Starts from a covered screen, to show that the black goes away before the desktop is asked.
    blackOut();
    loop().advanceBy(1.0);
    tray().click(StatusClickButton::right);
    ASSERT_TRUE(find(tray().openedMenu(), allow));
    EXPECT_TRUE(find(tray().openedMenu(), allow)->enabled());
    ASSERT_TRUE(tray().choose(allow));
    loop().advanceBy(0.5);
    EXPECT_FALSE(c().isBlackShown()) << "the black is lifted before asking";
    // One request was enough, and the switch already reads on, so no alert is needed.
    EXPECT_EQ(desk.accessibility().switchRequests(), 1);
    EXPECT_TRUE(desk.accessibility().isEnabled());
    EXPECT_TRUE(logged("permission: the desktop's accessibility is on"));
    EXPECT_EQ(tray().face(), StatusIconFace::active) << "the icon follows at once";
    EXPECT_TRUE(desk.buttonAlerts().asked().empty());

    c().askAccessibilityPermission();
    loop().advanceBy(0.5);
    EXPECT_EQ(desk.accessibility().switchRequests(), 1) << "already on: not asked again";

    desk.accessibility().setEnabled(false);
    desk.accessibility().setSwitchable(false);
    // The same request by the other route, as an action of the status popover; it has to end in
    // the same place as the menu item.
    c().performStatusAction(StatusPopoverAction::of(StatusPopoverAction::Kind::allowAccessibility));
    // The result may not be given up on too early: after 4.5 seconds there is still no alert, and
    // it has to be there by 5.5 seconds.
    loop().advanceBy(4.5);
    EXPECT_TRUE(desk.buttonAlerts().asked().empty()) << "the switch is given a few seconds to read on";
    loop().advanceBy(1.0);
    // The count was 1 before, so the whole wait made a single new request; the switch is read
    // again, not set again.
    EXPECT_EQ(desk.accessibility().switchRequests(), 2);
    EXPECT_TRUE(logged("permission: the desktop's accessibility could not be switched on (the accessibility bus did "
                       "not answer); it is turned on by: gdbus call --session --dest org.a11y.Bus"));
    ASSERT_EQ(desk.buttonAlerts().asked().size(), 1u);
    EXPECT_EQ(desk.buttonAlerts().asked()[0].message, "Couldn't turn on accessibility");
    // The alert must contain the command itself, so that the person can run it by hand.
    EXPECT_NE(desk.buttonAlerts().asked()[0].informativeText.find("org.a11y.Status IsEnabled \"<true>\""),
              std::string::npos);
    EXPECT_EQ(tray().face(), StatusIconFace::needsAccess);
}

// A bus just started may take its switch a moment after answering: "Allow…" waits for it to read on instead
// of telling the person it failed.
TEST_F(StatusMenuTest, AllowWaitsForASwitchThatReadsOnAMomentLater) {
    desk.defaults().set("spotlight", Value(true));
    desk.accessibility().setEnabled(false);
    // The switch turns on 1.5 seconds after the request, well within the few seconds that the
    // program waits.
    desk.accessibility().setSwitchDelay(1.5);
    c().askAccessibilityPermission();
    loop().advanceBy(1.0);
    // At one second the switch still reads off; this is logged as waiting, not as a failure.
    EXPECT_TRUE(logged("permission: the switch reads off (the switch still reads off after being set); waiting"));
    EXPECT_EQ(tray().face(), StatusIconFace::needsAccess);
    // Two seconds have now passed, so the delayed switch is on and the next reading ends the wait.
    loop().advanceBy(1.0);
    EXPECT_TRUE(desk.accessibility().isEnabled());
    EXPECT_TRUE(logged("permission: the desktop's accessibility is on"));
    EXPECT_FALSE(logged("permission: the desktop's accessibility could not be switched on"));
    EXPECT_TRUE(desk.buttonAlerts().asked().empty()) << "no failure shown";
    EXPECT_EQ(tray().face(), StatusIconFace::active);
}

TEST_F(StatusMenuTest, ClicksOpenAndCloseThePanelWithAReopenGuard) {
    tray().click(StatusClickButton::left);
    EXPECT_EQ(quickPanel.events, (std::vector<std::string>{"anchored"}));
    tray().click(StatusClickButton::left); // a click on the item while open closes it
    EXPECT_FALSE(quickPanel.shown);
    // The panel closed by a click elsewhere, and that click landed on the item: not reopened.
    tray().click(StatusClickButton::left);
    // Sets the fields directly, as if the panel had closed by itself: no close event is recorded,
    // but the time of closing is now.
    quickPanel.shown = false;
    quickPanel.closedAt = loop().uptime();
    loop().advanceBy(0.2);
    tray().click(StatusClickButton::left);
    // 0.2 seconds after the closing the click is still taken as part of it. The refused click does
    // not restart the guard, because closedAt is left alone.
    EXPECT_FALSE(quickPanel.shown);
    loop().advanceBy(0.1);
    tray().click(StatusClickButton::left);
    // At 0.3 seconds the guard has run out and the click opens the panel as usual.
    EXPECT_TRUE(quickPanel.shown);

    // Alt-click while open: the panel closes and the menu opens.
    tray().click(StatusClickButton::left, modifierOption);
    EXPECT_FALSE(quickPanel.shown);
    // The plain clicks above opened no menu, so this is the first opening.
    EXPECT_EQ(tray().menuOpenings(), 1);
}

TEST_F(StatusMenuTest, WithoutATrayHostThePanelOpensStandalone) {
    // The host is taken away after launch, so the status menu is built again to make the program
    // notice and log it.
    tray().setHostRuns(false);
    c().statusItem().buildStatusMenu();
    EXPECT_TRUE(logged("status item: no tray host; the quick panel opens on its own"));
    c().statusItem().showQuickPanel();
    EXPECT_EQ(quickPanel.events.back(), "standalone");
    // Hidden first, so that the next call has to open the panel anew.
    quickPanel.close();
    tray().setHostRuns(true);
    // The host is looked for on each showing: the panel is anchored again without the status menu
    // being rebuilt.
    c().statusItem().showQuickPanel();
    EXPECT_EQ(quickPanel.events.back(), "anchored");
}

} // namespace
} // anonymous namespace
} // namespace nokto
