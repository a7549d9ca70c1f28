#pragma once

#include "platform/Input.h"
#include "platform/Platform.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nokto {

// The application core's own state: the applied copies of the settings that change running state, the
// launch flag and the automation URL waiting for the end of launch. Main thread only.
struct AppState {

    // Settings as last applied; a change of the store acts only on what differs from these.
    bool appliedStayAwake = true;
    bool appliedFollowOnClick = true;
    bool appliedEnabled = true;
    std::optional<bool> appliedCustomRestDark;
    std::string loggedMode;
    bool appliedCenterVideo = false;
    std::string appliedMainScreen;
    bool appliedRestBars = false;
    std::set<std::string> appliedMonitorsOff;
    std::set<std::string> appliedMonitorsOn;
    bool appliedAllMedia = false;
    bool appliedKeepLastUsed = false;
    std::set<std::string> appliedAlwaysLitApps;
    bool appliedAllFloating = false;
    bool appliedKeepCallsLit = false;
    std::set<std::string> appliedNeverKeepLitApps;
    bool appliedShowKeptWindowPill = false;
    // The crop policy as last applied, bumped at every change.
    struct CropRevision {
        bool videoOnly = false;
        std::string layout;
        int generation = 0;
    } cropRevision;

    // A change of the window settings that could not be applied while the black rested on a locked screen
    // or sleeping displays; applied when the session comes back, so it is not lost.
    struct OwedWindowSettings {
        bool screensChanged = false;
        bool litChanged = false;
        bool videoChanged = false;
    };
    std::optional<OwedWindowSettings> owedWindowSettings;

    bool launchStarted = false;
    bool launchComplete = false;
    std::optional<std::string> pendingAutomationURL;
    // The launch's end waiting for the browser refresh, and its bound.
    bool startLineWaiting = false;
    std::unique_ptr<Timer> startLineTimer;

    // Subscriptions and timers made at launch; they live for the whole run.
    std::vector<SubscriptionId> defaultsSubscriptions;
    std::vector<SubscriptionId> workspaceSubscriptions;
    std::vector<SubscriptionId> notificationSubscriptions;
    std::vector<SubscriptionId> screenSubscriptions;
    std::unique_ptr<Timer> hourlyTimer;
    // The background queue of the known-browser refresh, and its timer.
    std::unique_ptr<TaskQueue> browserRefreshQueue;
    std::unique_ptr<Timer> browserRefreshTimer;
    std::optional<MonitorId> dragMonitor;
    std::optional<MonitorId> localDragMonitor;
};

} // namespace nokto
