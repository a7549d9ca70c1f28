// The launch sequence: turns the constructed, inert controller into the running program. Settings are
// migrated, the black and its covers are wired to the controller, the notices of the session, the displays
// and the tool are observed, the timers start, the mode that ran at the last quit is restored, one start
// line is logged and an automation URL that came in meanwhile is handled. Also the quit clean-up and the
// answer to a second opening.
#include "app/Controller.h"

#include "app/ProgramHost.h"
#include "common/Log.h"
#include "app/SettingsMigration.h"
#include "common/SettingsReaders.h"
#include "app/StaleUpdateStages.h"
#include "blackout/RectsContain.h"
#include "blackout/BlackoutWiring.h"
#include "effects/FXView.h"
#include "lighting/LightingWiring.h"
#include "lighting/PinStore.h"
#include "overlay/CoversRenderer.h"
#include "overlay/CustomCovers.h"
#include "overlay/Overlay.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

void run(const std::function<void()>& hook) {
    if (hook)
        hook();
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

// The pixel size of the effect surfaces of each screen, within the pixel budget and the longest side.
std::vector<Size> effectSurfaceSizes(const std::vector<ScreenInfo>& screens, const Defaults& defaults) {
    const double budget = effectiveFXGPUMaxPixels(defaults);
    const double maxSide = static_cast<double>(storedWholeNumber(defaults, "fxGPUMaxSide").value_or(5120));
    std::vector<Size> sizes;
    for (const ScreenInfo& screen : screens) {
        const double w = std::max(screen.frame.width, 1.0);
        const double h = std::max(screen.frame.height, 1.0);
        const double scale = std::min({std::sqrt(budget / (w * h)), maxSide / std::max(w, h), screen.scale});
        sizes.push_back({std::ceil(screen.frame.width * scale), std::ceil(screen.frame.height * scale)});
    }
    return sizes;
}

} // namespace

void Controller::applicationDidFinishLaunching() {
    if (app.launchComplete)
        return;
    const Platform& p = m_platform;
    AppHooks& hooks = app.hooks;
    std::weak_ptr<bool> alive = lifetime();
    auto live = [alive] {
        auto a = alive.lock();
        return a && *a;
    };

    // 1-3: older settings carried over, the known browsers refreshed, a pause that ended meanwhile ended.
    migrateSettings(p.defaults, p.screens);
    run(hooks.reconcileScreenChoices);
    run(hooks.scheduleBrowserRefresh);
    endPauseIfDue();
    run(hooks.loadCustomStore);
    run(hooks.connectScreenEdges);

    // 5-18: the black, its covers and the lighting wired to the controller.
    connectLightingToBlackout(*this);
    overlay->onDarkEffectSettled = [this, live] {
        if (live())
            applyLitScene();
    };
    run(hooks.installTrimmerHooks);
    if (hooks.prewarmEffectSurfaces)
        hooks.prewarmEffectSurfaces(effectSurfaceSizes(p.screens.screens(), p.defaults));
    connectOverlay(*this, *overlay);
    connectLightingToOverlay(*this, *overlay);
    Overlay& black = *overlay;
    black.canClickAt = [this, live](Point point) { return live() && customCoverCanClick(point); };
    black.deferClickUntilMouseUp = [this, live] {
        if (!live())
            return false;
        if (blackout.customRunning)
            return true;
        return modeSwitch(m_platform.defaults, "spotlight") && followOnClick(m_platform.defaults) &&
               !blackout.workFocus.on;
    };
    coversRenderer->onClickAt = [this, live](Point point) {
        if (live())
            blackClicked(point);
    };
    coversRenderer->onDoubleClick = [&black] { black.onDoubleClick(); };
    coversRenderer->onTripleClick = [&black] { black.onTripleClick(); };
    coversRenderer->canClickAt = [&black](Point point) { return black.canClickAt && black.canClickAt(point); };
    coversRenderer->deferUntilUp = [&black] { return black.deferClickUntilMouseUp(); };
    run(hooks.connectSettingsModel);
    app.defaultsSubscriptions.push_back(p.defaults.onChange([this, live] {
        if (live())
            defaultsChanged();
    }));
    connectCustomCovers(*this, *customCovers, *coversRenderer);
    customCovers->onTripleClick = [&black] { black.onTripleClick(); };
    run(hooks.connectCustomPicker);
    black.onVisibilityChanged = [this, live] {
        if (live())
            run(app.hooks.raiseSettingsAboveBlack);
    };
    // 19: the pinned windows, their changes and the pin toggle.
    pins = std::make_unique<PinStore>(PinStore::Services{p.defaults, p.windowList, p.workspace, p.runLoop,
                                                         [this] { return windowsContext(); }});
    PinStore& pinStore = *pins;
    if (!lighting.hooks.pinnedIDs)
        lighting.hooks.pinnedIDs = [&pinStore] { return pinStore.ids(); };
    if (!hooks.togglePin)
        hooks.togglePin = [&pinStore](const WindowInfo& window) {
            pinStore.toggle(window.id);
            return pinStore.ids().count(window.id) > 0;
        };
    if (!hooks.rematchPins)
        hooks.rematchPins = [&pinStore] { pinStore.rematch(); };
    // Until the lighting keeps its own always-lit list, the pinned windows of the scene are that list.
    if (!blackout.hooks.refreshAlwaysLitNow)
        blackout.hooks.refreshAlwaysLitNow = [this, &pinStore] {
            lighting.alwaysLitNow.clear();
            for (const WindowInfo& window : sceneWindows())
                if (pinStore.ids().count(window.id))
                    lighting.alwaysLitNow.push_back(window);
        };
    pinStore.onIdsChanged = [this, live] {
        if (!live())
            return;
        run(app.hooks.refreshStatusIcon);
        if (isBlackShown())
            withWindowScene([this] {
                run(blackout.hooks.refreshAlwaysLitNow);
                applyLitScene();
            });
    };
    run(hooks.subscribePinChanges);

    // 20: the guided tour on a first run.
    if (!storedBool(p.defaults, "onboarded")) {
        p.runLoop.postAfter(0.5, [this, live] {
            if (!live())
                return;
            if (app.hooks.startTour)
                app.hooks.startTour(0);
            if (app.hooks.openSettingsWindow)
                app.hooks.openSettingsWindow(std::nullopt);
        });
    }

    // 21-25: the status menu, the flight recorder's log hook and the hot keys.
    run(hooks.buildStatusMenu);
    installLogHook();
    run(hooks.installHotKeys);

    // 26-31: the workspace, the displays and the tool's notifications.
    app.workspaceSubscriptions.push_back(
        p.workspace.onEvent([this, live](WorkspaceEvent event, const std::optional<RunningApp>& runningApp) {
            if (!live())
                return;
            const pid_t own = m_platform.workspace.ownPid();
            switch (event) {
            case WorkspaceEvent::appActivated:
                if (runningApp && app.hooks.frontAppChanged)
                    app.hooks.frontAppChanged(runningApp->pid);
                if (runningApp && runningApp->pid != own)
                    status.lastFrontApp = runningApp->pid;
                break;
            case WorkspaceEvent::appLaunched:
                if (isBlackShown() && runningApp && runningApp->pid != own && app.hooks.appActivated)
                    app.hooks.appActivated(runningApp->pid);
                break;
            case WorkspaceEvent::activeSpaceChanged:
                cancelEntryRetry();
                if (isBlackShown()) {
                    logLine("space changed while black: lit windows re-read");
                    run(app.hooks.keptWindowsChanged);
                }
                break;
            case WorkspaceEvent::screensDidWake:
                handleScreensAwake("screens did wake");
                break;
            case WorkspaceEvent::screensDidSleep:
                displaysAsleepNotice();
                break;
            case WorkspaceEvent::sessionLocked:
                screenLockedNotice();
                break;
            case WorkspaceEvent::sessionUnlocked:
                screenUnlockedNotice();
                break;
            default:
                break;
            }
        }));
    if (auto front = p.workspace.frontmostApp(); front && front->pid != p.workspace.ownPid())
        status.lastFrontApp = front->pid;
    app.screenSubscriptions.push_back(p.screens.onScreensChanged([this, live] {
        if (live())
            run(app.hooks.screensChanged);
    }));
    app.notificationSubscriptions.push_back(
        p.notifications.observe("local.umbrafold.status", [this, live](const DistributedNotification& n) {
            if (live())
                statusRequested(n.payload);
        }));
    app.notificationSubscriptions.push_back(
        p.notifications.observe("local.umbrafold.news", [this, live](const DistributedNotification& n) {
            if (live())
                newsHookReceived(n.payload);
        }));
    app.notificationSubscriptions.push_back(
        p.notifications.observe("local.umbrafold.claude", [this, live](const DistributedNotification& n) {
            if (live() && app.hooks.agentHookReceived)
                app.hooks.agentHookReceived(n.payload);
        }));

    // 32: stale stages of interrupted updates beside the installed program.
    if (std::optional<std::string> folder = host().installFolder())
        removeStaleUpdateStages(*folder);

    // 33-36: the Escape watch, the click monitor, the audio watcher and the main tick.
    reconcileKeyWatch();
    run(hooks.installClickMonitor);
    run(hooks.activateAudio);
    scheduleTick(false);

    // 37: delayed start-up work and the hourly housekeeping.
    p.runLoop.postAfter(5.0, [this, live] {
        if (live() && app.hooks.requestUpdateCheck)
            app.hooks.requestUpdateCheck(false);
    });
    p.runLoop.postAfter(1.0, [this, live] {
        if (live())
            run(app.hooks.offerMoveToApplications);
    });
    app.hourlyTimer = p.runLoop.makeTimer(3600.0, TimerRepeat::repeating, 0.0, [this, live] {
        if (live() && app.hooks.updateCheckIfDue)
            app.hooks.updateCheckIfDue(m_platform.clock.now());
    });
    p.runLoop.postAfter(3.0, [this, live] {
        if (live())
            run(app.hooks.rematchPins);
    });

    // 38-42: window notices, the drag monitors and the input scope.
    run(hooks.installWindowObservers);
    if (hooks.installDragMonitors)
        hooks.installDragMonitors();
    else
        installDragMonitors();
    updateInputScope();

    // 47: the session's lock and the displays' sleep as they are now.
    blackout.screenLocked = p.workspace.isSessionLocked().value_or(false);
    blackout.displaysAsleep = p.screens.displaysAsleep().value_or(false);

    // 48: the mode that ran at the last quit, and stay-awake.
    run(hooks.applyWorkFocusState);
    if (hooks.applyStayAwake)
        hooks.applyStayAwake(0);

    // 49-50: the start line, then automation URLs are taken.
    std::vector<std::string> names;
    for (const ScreenInfo& screen : p.screens.screens())
        names.push_back(screen.name);
    std::vector<std::string> browsers = hooks.installedBrowsers ? hooks.installedBrowsers() : std::vector<std::string>{};
    std::sort(browsers.begin(), browsers.end());
    logLine("started; monitors: " + listText(names) + "; browsers: " + listText(browsers));
    app.launchComplete = true;
    if (app.pendingAutomationURL) {
        const std::string url = *app.pendingAutomationURL;
        app.pendingAutomationURL.reset();
        handleAutomationURL(url);
    }
}

void Controller::installDragMonitors() {
    Input& input = m_platform.input;
    std::weak_ptr<bool> alive = lifetime();
    auto live = [alive] {
        auto a = alive.lock();
        return a && *a;
    };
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
        BlackoutHooks& h = blackout.hooks;
        if (event.type == InputEventType::leftMouseUp) {
            if (h.clearDragHoverTargets)
                h.clearDragHoverTargets();
            if (h.windowDragMoveActive && h.windowDragMoveActive())
                touchGeometry(false);
            return;
        }
        if (h.captureToolOpen && h.captureToolOpen())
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
    if (app.hooks.settingsWindowExists && app.hooks.settingsWindowExists() && app.hooks.setSettingsWindowLevel)
        app.hooks.setSettingsWindowLevel(0);
    if (app.hooks.restoreCenterOnQuit) {
        app.hooks.restoreCenterOnQuit();
    } else {
        // Without the video mover, the covers still go: nothing of ours stays on screen.
        customCovers->hideAll();
        coversRenderer->deactivate();
    }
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
