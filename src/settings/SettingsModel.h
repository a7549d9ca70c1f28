#pragma once

// Settings (src/settings/): the settings window's model: its pages, the hero, the tour, the app lists and
// the program's own windows (`AppWindows`). Its views are in src/settings/home/ (the home page) and
// src/settings/view/ (the window and its pages); the hub applies settings in src/hub/ControllerSettingsApply.cpp.

#include "common/HeroState.h"
#include "films/ModeFilmKind.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "platform/Subscribers.h"
#include "settings/LoginItem.h"
#include "settings/Page.h"
#include "settings/SettingsActions.h"
#include "settings/StatsModel.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nokto {

class PreviewPlayback;

// The live status lines the status refresh pushes.
struct SettingsStatus {
    bool videoMissing = false;
    bool videoPageLit = false;
    friend bool operator==(const SettingsStatus&, const SettingsStatus&) = default;
};

// The one model behind the settings window: the page shown, the guided tour, the live status the status
// refresh pushes, and, while the window is open, its one-second refresh and its watch of the screens. The
// refresh rests while the window does (nothing on it moves and nobody turns to it) and looks again when the
// user turns to the window, when the program tells it of a change, or at the time it was asked to. Views
// observe it: `observe` handlers run after any published field changed (or when `changed` is sent without
// one). Main thread only.
class SettingsModel {
public:
    struct Services {
        RunLoop& runLoop;
        const Clock& clock;
        Screens& screens;
        LoginItem& loginItem;
        SettingsActions& actions;
        StatsModel& stats;
        // Refreshes the model from the running program (the status refresh).
        std::function<void()> synchronise;
        std::function<void(const std::string&)> log;
        // The record of the films and effect previews playing in the window.
        PreviewPlayback& previews;
    };

    explicit SettingsModel(Services services);
    ~SettingsModel();
    SettingsModel(const SettingsModel&) = delete;
    SettingsModel& operator=(const SettingsModel&) = delete;

    // --- Published fields ----------------------------------------------------------------------------
    std::optional<std::string> protectionFailure;
    bool trusted = false;
    bool probeFailed = false;
    bool loginEnabled = false;
    std::optional<std::string> loginError;
    HeroState hero = HeroState::ready;
    SettingsStatus status;
    bool plain = false;
    bool tutorialKeysAvailable = false;
    bool tutorialActive = false;
    GuidedTourStep tutorialStep = GuidedTourStep::screens;
    int onboardingStep = 1;
    std::string tutorialDemoMessage;
    bool tutorialDemoRunning = false;
    bool workFocusOn = false;
    bool iconHidden = false;
    bool shown = true;
    // The film of the mode card under the pointer; the home page's explainer plays it.
    std::optional<ModeFilmKind> hoverMode;
    // The film of the More page's Screens card: the one of the row the pointer last entered.
    ModeFilmKind screensFilm = ModeFilmKind::screens;
    // Whether the narrow explainer shows its film; lasts as long as the model.
    bool homeFilmOpen = true;
    // The last announcement for screen readers, in the UI language, and how many were made: the window speaks
    // each new one.
    std::string announcement;
    std::uint64_t announcements = 0;
    void announce(const std::string& text) {
        announcement = text;
        ++announcements;
        changed();
    }

    Page page() const { return m_page; }
    // Stores the page and runs the page-change step with the page shown before.
    void setPage(Page page);
    // Shows the home page.
    void back() { setPage(Page::home); }
    void setTutorialStep(GuidedTourStep step);
    // (Re)starts the guided tour at `step`.
    void startTour(GuidedTourStep step);
    // Refreshes the published status from the running program now.
    void synchronise() { m_services.synchronise(); }

    bool skyMoving() const { return m_skyMoving; }
    const std::string& skyWhy() const { return m_skyWhy; }
    void setSkyMoving(bool moving, const std::string& why);

    // Writes or removes the autostart entry; a failure is shown in `loginError` and logged.
    void setOpenAtLogin(bool on);

    StatsModel& stats() { return m_services.stats; }
    PreviewPlayback& previews() { return m_services.previews; }
    RunLoop& runLoop() { return m_services.runLoop; }
    SettingsActions& actions() { return *m_actions; }
    // The running program's answers, once it exists.
    void useActions(SettingsActions& actions) { m_actions = &actions; }

    // --- The window's life --------------------------------------------------------------------------
    void windowOpened();
    void windowClosed();
    void removeScreensObserver();
    bool isOpen() const { return m_open; }
    // Stops the one-second refresh until the user turns to the window or the status is refreshed by other
    // means, and refreshes once after `lookAgainAfter` at the latest; `resting` false starts it again.
    void setRefreshResting(bool resting, Seconds lookAgainAfter = 0);
    bool refreshResting() const { return m_resting; }
    // The user turned to the window: a resting refresh wakes and refreshes at once.
    void attention();
    // How often the user turned to the open window so far.
    std::uint64_t attentions() const { return m_attentions; }
    bool watchesScreens() const { return m_screensObserver != 0; }

    // The uptime of the last interaction in the window; recorded by its controls, zoom changes and opening.
    std::optional<Seconds> lastActivity;
    void recordActivity() { lastActivity = m_services.clock.uptime(); }

    // --- Observation -------------------------------------------------------------------------------
    SubscriptionId observe(std::function<void()> handler) { return m_observers.subscribe(std::move(handler)); }
    void unobserve(SubscriptionId id) { m_observers.unsubscribe(id); }
    // Tells the observers that something they show may have changed.
    void changed() { m_observers.notify(); }
    // Sets a published field and tells the observers when it differs.
    template <class T>
    void publish(T& field, const T& value) {
        if (field == value)
            return;
        field = value;
        changed();
    }

private:
    void pageDidChange(Page old);

    Services m_services;
    SettingsActions* m_actions;
    Page m_page = Page::home;
    bool m_skyMoving = false;
    std::string m_skyWhy;
    void startRefreshTimer();
    void stopRefreshTimers();

    std::unique_ptr<Timer> m_timer;
    std::unique_ptr<Timer> m_restTimer;
    bool m_open = false;
    bool m_resting = false;
    std::uint64_t m_attentions = 0;
    SubscriptionId m_screensObserver = 0;
    Subscribers<> m_observers;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nokto
