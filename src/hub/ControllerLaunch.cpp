// The launch sequence: turns the constructed, inert controller into the running program. Settings are
// migrated, the scene engine and the lighting are wired to the controller, the notices of the session, the
// displays and the tool are observed, the timers start, the mode that ran at the last quit is restored, one
// start line is logged and an automation URL that came in meanwhile is handled. Also the quit clean-up and
// the answer to a second opening.
#include "hub/Controller.h"

#include "activity/ActivityMonitor.h"
#include "settings/AppWindows.h"
#include "status/StatusItem.h"
#include "install/InstallLeftovers.h"
#include "install/Updates.h"
#include "modes/Modes.h"
#include "video/VideoBarTrimmer.h"
#include "video/VideoDetection.h"
#include "edges/ScreenEdges.h"
#include "effects/GpuEffects.h"
#include "overlay/BlackOverlay.h"

#include "hub/ProgramHost.h"
#include "common/BuiltInTables.h"
#include "common/Log.h"
#include "common/KnownBrowsers.h"
#include "hub/SettingsMigration.h"
#include "common/SettingsReaders.h"
#include "status/ScreenChoices.h"
#include "common/RectsContain.h"
#include "effects/EffectSurfaceSizes.h"
#include "effects/FXView.h"
#include "overlay/CoversRenderer.h"
#include "overlay/CustomCovers.h"
#include "overlay/Overlay.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

// The trimmer's line for one change of a window's bars, every number rounded to a whole one.
std::string barTrimLine(const BarTrimReport& r) {
    const auto whole = [](double v) { return std::to_string(std::lround(v)); };
    return "bar trim: #" + std::to_string(r.window) + " L=" + whole(r.insets.left) + " R=" + whole(r.insets.right) +
           " T=" + whole(r.insets.top) + " B=" + whole(r.insets.bottom) + " raw=" + whole(r.raw.width) + "x" +
           whole(r.raw.height) + " locked=" + (r.locked ? "true" : "false");
}

// The black-bar trimmer's hooks: its changes are logged and lay the lit parts out again.
void installTrimmerHooks(VideoBarTrimmer& trimmer, Controller& c) {
    const Controller::AliveCheck live = c.aliveCheck();
    trimmer.onBarTrim = [](const BarTrimReport& change) { logLine(barTrimLine(change)); };
    trimmer.onTrimChange = [live, &c] {
        if (live())
            c.applyLitScene();
    };
    trimmer.onCaptureDenied = [] {
        logLine("video trimmer: Screen Recording permission not granted; black bar trimming skipped");
    };
}

// The platform's text form of a list of strings: ["a", "b"].
std::string listText(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += "\"" + items[i] + "\"";
    }
    return out + "]";
}

// A message's object as the handlers take it: none when it carried no text.
std::optional<std::string> objectText(const DistributedNotification& notification) {
    if (!notification.payloadIsText)
        return std::nullopt;
    return notification.payload;
}

} // namespace

void Controller::applicationDidFinishLaunching() {
    if (app.launchStarted)
        return;
    app.launchStarted = true;
    const Platform& p = m_platform;
    const Controller::AliveCheck live = aliveCheck();

    // 1-3: older settings carried over and the screen choices brought in line, the known browsers refreshed, a pause that ended meanwhile ended.
    migrateSettings(p.defaults, p.screens);
    reconcileScreenChoices(p.defaults, p.screens.screens());
    scheduleBrowserRefresh();
    endPauseIfDue();
    modes().loadCustomStore();
    screenEdges().connect();

    // 5-18: the black's covers, the trimmer, the effect surfaces and the settings model.
    if (VideoBarTrimmer* trimmer = videoDetection().barTrimmer())
        installTrimmerHooks(*trimmer, *this);
    gpuEffects().prewarmEffectSurfaces(uniqueEffectSizes(effectSurfaceSizes(p.screens.screens(), p.defaults)));
    appWindows().connectSettingsModel();
    app.defaultsSubscriptions.push_back(p.defaults.onChange([this, live] {
        if (live())
            defaultsChanged();
    }));
    appWindows().connectCustomPicker();
    // 19: the pinned windows and the pill are made with the controller.

    // 20: the guided tour on a first run.
    if (!settings::onboarded.read(p.defaults)) {
        p.runLoop.postAfter(0.5, [this, live] {
            if (!live())
                return;
            appWindows().startTour(0);
            appWindows().openSettingsWindow(std::nullopt);
        });
    }

    // 21-25: the status menu, the flight recorder's log hook and the hot keys.
    statusItem().buildStatusMenu();
    installLogHook();
    statusItem().installHotKeys();

    // 26-31: the workspace, the displays and the tool's notifications.
    observeWorkspace();
    observeDisplaysAndTool();

    // 32: what interrupted updates and moves left beside the installed program, in the temporary folder and
    // in the folders a move copies into.
    cleanUpInstallLeftovers(
        LeftoverPlaces{host().installFolder(), p.paths.temporary(),
                       {p.paths.systemApplications(), p.paths.homeApplications()},
                       MadeFolders(p.paths.logs())},
        [&copies = p.programCopies](const std::string& path) { return copies.moveToTrash(path); },
        [](const std::string& line) { logLine(line); });

    // 33-36: the Escape watch, the click monitor, the audio watcher and the main tick.
    reconcileKeyWatch();
    modes().installClickMonitor();
    activity().activateAudio();
    observeWindowListForTheTick();
    observeMediaSourcesForTheTick();
    observeTrustForTheTick();
    scheduleTick(false);

    // 37: delayed start-up work and the hourly housekeeping.
    scheduleDelayedStartupWork();

    // 38-42: window notices, the drag monitors and the input scope.
    installDragMonitors();
    updateInputScope();

    // 47: the session's lock and the displays' sleep as they are now.
    blackout.screenLocked = p.workspace.isSessionLocked().value_or(false);
    blackout.displaysAsleep = p.screens.displaysAsleep().value_or(false);

    // 48: the mode that ran at the last quit, and stay-awake.
    modes().applyWorkFocusState();
    activity().applyStayAwake(0);

    // 49-50: the start line, then automation URLs are taken.
    finishLaunchAfterBrowsers();
}

void Controller::finishLaunchAfterBrowsers() {
    // Reading the desktop entries takes milliseconds; a file system that hangs must not hold the launch.
    constexpr Seconds startLineWait = 3;
    bool refreshing = false;
    KnownBrowsers::shared().withLock([&](KnownBrowsers::State& state) { refreshing = state.refreshing; });
    if (!refreshing) {
        finishLaunch();
        return;
    }
    app.startLineWaiting = true;
    const AliveCheck live = aliveCheck();
    app.startLineTimer = m_platform.runLoop.makeTimer(startLineWait, TimerRepeat::once, 0.0, [this, live] {
        if (live())
            finishLaunch();
    });
}

void Controller::finishLaunch() {
    if (app.launchComplete)
        return;
    app.startLineWaiting = false;
    if (app.startLineTimer)
        app.startLineTimer->invalidate();
    logStartLine();
    app.launchComplete = true;
    if (app.pendingAutomationURL) {
        const std::string url = *app.pendingAutomationURL;
        app.pendingAutomationURL.reset();
        handleAutomationURL(url);
    }
}

void Controller::observeWorkspace() {
    const AliveCheck live = aliveCheck();
    app.workspaceSubscriptions.push_back(m_platform.workspace.onEvent(
        [this, live](WorkspaceEvent event, const std::optional<RunningApp>& runningApp) {
            if (live())
                handleWorkspaceEvent(event, runningApp);
        }));
    const Workspace& workspace = m_platform.workspace;
    if (auto front = workspace.frontmostApp(); front && front->pid != workspace.ownPid())
        status.lastFrontApp = front->pid;
}

void Controller::handleWorkspaceEvent(WorkspaceEvent event, const std::optional<RunningApp>& runningApp) {
    const pid_t own = m_platform.workspace.ownPid();
    switch (event) {
    case WorkspaceEvent::appActivated:
        if (runningApp)
            frontAppChanged(runningApp->pid);
        break;
    case WorkspaceEvent::appTerminated:
        if (runningApp)
            forgetProcess(runningApp->pid);
        break;
    case WorkspaceEvent::appLaunched:
        if (isBlackShown() && runningApp && runningApp->pid != own)
            appActivated(runningApp->pid);
        break;
    case WorkspaceEvent::activeSpaceChanged:
        cancelEntryRetry();
        if (isBlackShown()) {
            logLine("space changed while black: lit windows re-read");
            keptWindowsChanged();
        }
        break;
    case WorkspaceEvent::screensDidWake:
        handleScreensAwake("screens did wake");
        break;
    case WorkspaceEvent::didWake:
        // After a suspend the displays come back with the system: the black is laid out again or swept.
        handleScreensAwake("system did wake");
        break;
    case WorkspaceEvent::screensDidSleep:
    case WorkspaceEvent::willSleep:
        displaysAsleepNotice();
        break;
    case WorkspaceEvent::sessionLocked:
        screenLockedNotice();
        break;
    case WorkspaceEvent::sessionUnlocked:
        screenUnlockedNotice();
        break;
    case WorkspaceEvent::clockChanged:
        clockChangedNotice();
        break;
    default:
        break;
    }
}

void Controller::observeDisplaysAndTool() {
    const Platform& p = m_platform;
    const Controller::AliveCheck live = aliveCheck();
    app.screenSubscriptions.push_back(p.screens.onScreensChanged([this, live] {
        if (live())
            screensChanged();
    }));
    p.panels.setOwnWindowMovedHandler([this, live](std::uint32_t windowNumber) {
        if (live())
            appWindowMoved(windowNumber);
    });
    app.notificationSubscriptions.push_back(
        p.notifications.observe("local.umbrafold.status", [this, live](const DistributedNotification& n) {
            if (live())
                statusRequested(objectText(n));
        }));
    app.notificationSubscriptions.push_back(
        p.notifications.observe("local.umbrafold.news", [this, live](const DistributedNotification& n) {
            if (live())
                newsHookReceived(objectText(n));
        }));
    app.notificationSubscriptions.push_back(
        p.notifications.observe("local.umbrafold.claude", [this, live](const DistributedNotification& n) {
            if (live())
                agentHookReceived(objectText(n));
        }));
}

// The update check after 5 s, the move offer after 1 s, the pin rematch after 3 s and the hourly check.
void Controller::scheduleDelayedStartupWork() {
    RunLoop& runLoop = m_platform.runLoop;
    const Controller::AliveCheck live = aliveCheck();
    runLoop.postAfter(5.0, [this, live] {
        if (live())
            updates().requestUpdateCheck(false);
    });
    runLoop.postAfter(1.0, [this, live] {
        if (live())
            updates().offerMoveToApplications();
    });
    app.hourlyTimer = runLoop.makeTimer(3600.0, TimerRepeat::repeating, 0.0, [this, live] {
        if (live())
            updates().updateCheckIfDue(m_platform.clock.now());
    });
    // Browsers installed or removed while the program runs are known within 300 s.
    app.browserRefreshTimer = runLoop.makeTimer(300.0, TimerRepeat::repeating, 30.0, [this, live] {
        if (live())
            scheduleBrowserRefresh();
    });
    runLoop.postAfter(3.0, [this, live] {
        if (live())
            keep.pins->rematch();
    });
}

void Controller::logStartLine() {
    std::vector<std::string> names;
    for (const ScreenInfo& screen : m_platform.screens.screens())
        names.push_back(screen.name);
    // Sorted (read from an ordered set), without the ids no app on this desktop carries.
    std::vector<std::string> browsers = installedBrowsers();
    std::erase_if(browsers, [](const std::string& id) {
        const auto& foreign = foreignBrowserIDs();
        return std::find(foreign.begin(), foreign.end(), id) != foreign.end();
    });
    logLine("started; monitors: " + listText(names) + "; browsers: " + listText(browsers));
}

void Controller::installDragMonitors() {
    Input& input = m_platform.input;
    const Controller::AliveCheck live = aliveCheck();
    // Left mouse up and the three kinds of drag.
    constexpr EventMask dragMask = maskOf(InputEventType::leftMouseUp) | maskOf(InputEventType::leftMouseDragged) |
                                   maskOf(InputEventType::rightMouseDragged) |
                                   maskOf(InputEventType::otherMouseDragged);
    app.dragMonitor = input.addGlobalMonitor(dragMask, [this, live](const InputEvent& event) {
        if (live())
            trackWindowDrag(event);
    });
    app.localDragMonitor = input.addLocalMonitor(dragMask, [this, live](const InputEvent& event) {
        if (!live() || !isBlackShown() || blackout.screenLocked || blackout.displaysAsleep)
            return;
        if (event.type == InputEventType::leftMouseUp) {
            clearDragHoverTargets();
            if (modes().windowDragMoveActive())
                touchGeometry(false);
            return;
        }
        if (screenEdges().captureToolOpen())
            return;
        if (blackout.scoped && !rectsContain(blackout.coveredFrames, m_platform.input.pointerLocation()))
            return;
        if (geometryMotion().link()) {
            scene.geometryTouch = true; // the next pulse handles it
            return;
        }
        const Seconds now = m_platform.clock.uptime();
        if (now - blackout.lastDragDriveAt >= 0.016) {
            blackout.lastDragDriveAt = now;
            touchGeometry(true);
        }
    });
}

void Controller::prepareForQuit() {
    geometryMotion().stop();
    if (appWindows().settingsWindowExists())
        appWindows().setSettingsWindowLevel(0);
    videoDetection().restoreCenterOnQuit();
    // A rest running now counts, as one ended by a wake does.
    statusItem().recordRestedTime();
    // Nothing of ours stays on screen.
    blackOverlay().hideCustomCovers();
    blackOverlay().deactivateCoversRenderer();
}

void Controller::terminationRequested() {
    prepareForQuit();
    host().exitProcess(0);
}

bool Controller::applicationShouldHandleReopen() {
    logLine("opened again: showing Settings");
    showSettings();
    return false;
}

} // namespace nokto
