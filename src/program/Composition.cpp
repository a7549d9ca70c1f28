// The one place the program is put together. main composes it from the real desktop, every test of the
// program from the simulated one, replacing only the providers it fakes; both then launch it.
//
// The program's own provider for each neighbour the hub asks:
//   overlay        BlackOverlayPanels      the black's bands, backings, covers and effect panels
//   modes          ProgramModes            Custom mode, Follow the mouse, Work Focus and the companion rule
//   video          ProgramVideoDetection   the kept window's video search and the scan of the windows beside
//                                          it (the finder, the chat column), the black-bar trimmer, the
//                                          window mover and centring, the resting browser bars
//   activity       ActivityMonitoring      the CPU sampler, audio watcher, media and calls, agent apps, news,
//                                          the display locks and the microphone account
//   edges          ProgramScreenEdges      docks, bars, launchers and the screenshot program over the black
//   accessibility  ProgramAccessibilityActions  element trees of other apps, raising their windows and
//                                          focusing their text fields
//   windows        ProgramAppWindows       the settings window with its model, tour and status refresh, the
//                                          Custom picker, the window picker, alerts and the bell
//   statusItem     ProgramStatusItem       the tray icon, its menu and the global shortcuts
//   quickPanel     StatusPopoverController the quick panel; its window is the platform's
//   updates        Updater                 the self-updater and the move to the applications folder
//   gpu            ProgramGpuEffects       the GPU effect renderer, started on a thread of its own and let go
//                                          of after a quiet minute; where the platform's drawing device cannot
//                                          start, and while it starts, every effect takes the plain drawing
//   host           NoProgramHost           the only null one: main passes the real process
//
// The appearance preferences are the platform's own (the desktop's settings, or the sim's scripted flags).
#include "program/Composition.h"

#include "accessibility/ProgramAccessibilityActions.h"
#include "activity/ActivityMonitor.h"
#include "activity/ActivityMonitoring.h"
#include "hub/Controller.h"
#include "hub/ControllerNewsHub.h"
#include "hub/ControllerCustomHub.h"
#include "hub/ControllerEdgesHub.h"
#include "hub/ControllerFocusHub.h"
#include "hub/ControllerSettingsActions.h"
#include "hub/ControllerStatusItemHub.h"
#include "hub/ControllerVideoHub.h"
#include "hub/ControllerWindowPickerHub.h"
#include "hub/ProgramHost.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "edges/ProgramScreenEdges.h"
#include "effects/FXView.h"
#include "effects/GpuEffects.h"
#include "effects/ProgramGpuEffects.h"
#include "common/Localization.h"
#include "common/Log.h"
#include "install/Relaunch.h"
#include "install/MoveToApplications.h"
#include "install/Updater.h"
#include "modes/ProgramModes.h"
#include "overlay/BlackOverlayPanels.h"
#include "settings/ProgramAppWindows.h"
#include "status/ProgramStatusItem.h"
#include "status/QuickPanel.h"
#include "status/RestedTime.h"
#include "status/StatusPopoverController.h"
#include "video/ProgramVideoDetection.h"

namespace nokto {

namespace {

// The program's own answers for every provider a caller did not replace.
struct ProgramProviders {
    // First, so the effect views of the black give their surfaces back to a renderer that still exists.
    std::unique_ptr<ProgramGpuEffects> gpu;
    std::unique_ptr<BlackOverlayPanels> blackPanels;
    std::unique_ptr<ActivityMonitoring> activityMonitoring;
    std::unique_ptr<ProgramModes> modes;
    std::unique_ptr<ControllerCustomHub> customHub; // made with the controller, after the providers
    std::unique_ptr<ControllerFocusHub> focusHub;
    std::unique_ptr<ProgramModes> ownStore;          // the store's owner when a test fakes the modes
    // Before the video side, so it never outlives what it asks; made with the controller, after the providers.
    std::unique_ptr<ControllerVideoHub> videoHub;
    std::unique_ptr<ProgramVideoDetection> video;
    std::unique_ptr<ProgramScreenEdges> edges;
    std::unique_ptr<ControllerEdgesHub> edgesHub; // made with the controller, after the providers
    std::unique_ptr<ProgramAccessibilityActions> accessibility;
    std::unique_ptr<ProgramAppWindows> windows;
    // Before the item, so the item never outlives what it asks; made with the controller, after the providers.
    std::unique_ptr<ControllerStatusItemHub> statusItemHub;
    std::unique_ptr<ProgramStatusItem> statusItem;
    std::unique_ptr<StatusPopoverController> quickPanel;
    std::unique_ptr<Updater> updater;
    std::unique_ptr<MoveHost> moveHost; // made with the controller, as is the move
    std::unique_ptr<MoveToApplications> moveToApplications;
    NoProgramHost host;

    Providers fill(const Platform& platform, Providers given) {
        if (!given.overlay) {
            blackPanels = std::make_unique<BlackOverlayPanels>(platform);
            given.overlay = blackPanels.get();
        }
        if (!given.modes) {
            modes = std::make_unique<ProgramModes>(platform);
            given.modes = modes.get();
        }
        if (!given.video) {
            video = std::make_unique<ProgramVideoDetection>(
                VideoBarTrimmer::Services{platform.clock, platform.runLoop, platform.windowList},
                VideoFinder::Services{platform.accessibility, platform.clock, platform.defaults}, platform.screens,
                WindowMover::Services{platform.accessibility, platform.clock, platform.runLoop, platform.screens,
                                      platform.defaults});
            given.video = video.get();
        }
        if (!given.activity) {
            activityMonitoring = std::make_unique<ActivityMonitoring>(platform);
            given.activity = activityMonitoring.get();
        }
        if (!given.edges) {
            edges = std::make_unique<ProgramScreenEdges>(platform);
            given.edges = edges.get();
        }
        if (!given.accessibility) {
            accessibility = std::make_unique<ProgramAccessibilityActions>(platform);
            given.accessibility = accessibility.get();
        }
        if (!given.windows) {
            // The picker shares the modes' store; with the modes faked it has one of its own.
            if (!modes)
                ownStore = std::make_unique<ProgramModes>(platform);
            ProgramModes* storeOwner = modes ? modes.get() : ownStore.get();
            windows = std::make_unique<ProgramAppWindows>(platform, [storeOwner]() -> CustomStore& {
                return storeOwner->customStore();
            });
            given.windows = windows.get();
        }
        if (!given.quickPanel) {
            quickPanel = std::make_unique<StatusPopoverController>(
                platform, [&appearance = *(given.appearance ? given.appearance : &platform.appearance)] {
                    return appearance.flags().asksForPlainSurfaces();
                });
            given.quickPanel = quickPanel.get();
        }
        if (!given.statusItem) {
            statusItem = std::make_unique<ProgramStatusItem>(platform, *given.quickPanel);
            given.statusItem = statusItem.get();
        }
        if (!given.updates) {
            updater = std::make_unique<Updater>(updaterServices(platform));
            given.updates = updater.get();
        }
        if (!given.gpu) {
            gpu = std::make_unique<ProgramGpuEffects>(platform.gpu, platform.runLoop, platform.clock);
            gpu->framesShown = [&panels = platform.panels] { return panels.compositing(); };
            given.gpu = gpu.get();
        }
        pick(given.host, host);
        pick(given.appearance, platform.appearance);
        return given;
    }

    static Updater::Services updaterServices(const Platform& platform) {
        return Updater::Services{platform.http,
                                 platform.runLoop,
                                 platform.clock,
                                 platform.defaults,
                                 platform.workspace,
                                 platform.paths.temporary(),
                                 platform.paths.home(),
                                 platform.paths.executable(),
                                 [](const std::string& line) { logLine(line); },
                                 [] { return uiLanguageCode(); },
                                 relaunchProgram,
                                 [] {},
                                 relaunchedCopyExitStatus,
                                 [&copies = platform.programCopies](const std::string& tree) {
                                     return copies.moveToTrash(tree);
                                 },
                                 MadeFolders(platform.paths.logs())};
    }

    template <class Interface, class Own>
    static void pick(Interface*& slot, Own& own) {
        if (!slot)
            slot = &own;
    }
};

// What the move to the applications folder asks of the hub.
class ControllerMoveHost final : public MoveHost {
public:
    explicit ControllerMoveHost(Controller& c) : m_controller(c) {}
    bool windowSceneOpen() const override {
        return m_controller.scene.geometrySnapshot != nullptr || m_controller.scene.sceneBatching;
    }
    bool blackShown() const override { return m_controller.isBlackShown(); }
    void leaveBlack(const std::string& reason) override { m_controller.dismiss(reason); }
    void quit() override { m_controller.terminationRequested(); }

private:
    Controller& m_controller;
};

// The move is offered through the updater, the hub's one provider of updates and installation.
void composeMoveToApplications(const Platform& platform, Controller& c, ProgramProviders& own) {
    own.moveHost = std::make_unique<ControllerMoveHost>(c);
    own.moveToApplications = std::make_unique<MoveToApplications>(
        MoveToApplications::Services{platform.runLoop, platform.clock, platform.defaults, platform.paths,
                                     platform.programCopies, platform.buttonAlerts,
                                     [](const std::string& line) { logLine(line); }, [] { return uiLanguageCode(); }},
        *own.moveHost);
    own.updater->setMoveToApplications(own.moveToApplications.get());
}

// The black's events reach the controller: clicks on the black, on the Custom covers and on the covers,
// and the end of a going-dark effect. Delayed events do nothing once the controller is gone.
void connectBlackEvents(Controller& c, BlackOverlayPanels& panels) {
    const Controller::AliveCheck live = c.aliveCheck();
    Overlay& black = panels.overlay();
    black.onDarkEffectSettled = [live, &c] {
        if (live())
            c.applyLitScene();
    };
    black.onClickAt = [live, &c](Point p) {
        if (live())
            c.blackClicked(p);
    };
    black.onDoubleClick = [live, &c] {
        if (live())
            c.blackDoubleClicked();
    };
    black.onTripleClick = [live, &c] {
        if (live())
            c.blackTripleClicked();
    };
    black.canClickAt = [live, &c](Point p) { return live() && c.customCoverCanClick(p); };
    // In Custom and in Follow on click, a click on the black waits for the mouse-up.
    black.deferClickUntilMouseUp = [live, &c] {
        if (!live())
            return false;
        if (c.blackout.customRunning)
            return true;
        const Defaults& d = c.platform().defaults;
        return settings::spotlight.read(d) && followOnClick(d) && !c.blackout.workFocus.on;
    };
    black.onVisibilityChanged = [live, &c] {
        if (live())
            c.appWindows().raiseSettingsAboveBlack();
    };

    CustomCovers& covers = panels.customCovers();
    covers.canClickAt = [live, &c](Point p) { return live() && c.customCoverCanClick(p); };
    covers.onClick = [live, &c](Point p) {
        if (live())
            c.customCoverClicked(p);
    };
    covers.onDoubleClick = [live, &c] {
        if (live())
            c.customCoverDoubleClicked();
    };
    covers.onTripleClick = [&black] { black.onTripleClick(); };

    CoversRenderer& renderer = panels.coversRenderer();
    renderer.onClickAt = [live, &c](Point p) {
        if (live())
            c.blackClicked(p);
    };
    renderer.onDoubleClick = [&black] { black.onDoubleClick(); };
    renderer.onTripleClick = [&black] { black.onTripleClick(); };
    renderer.canClickAt = [&black](Point p) { return black.canClickAt(p); };
    renderer.deferUntilUp = [&black] { return black.deferClickUntilMouseUp(); };
}

// The status refresh reads the hero and the rested-time figures from the hub and the store.
void connectSettingsStatus(Controller& c, SettingsStatusWindows& windows) {
    windows.readsFiguresFrom([&c] {
        const Platform& platform = c.platform();
        StatsFigures f;
        f.hero = heroStateFor(c.isBlackShown(), settings::enabled.read(platform.defaults),
                              platform.accessibility.isEnabled() || !readsOtherAppsElements(platform.defaults));
        const WallTime now = platform.clock.now();
        f.restedToday = restedSecondsTodayNow(platform.defaults, now, c.blackout.restedFrom);
        f.restedTotal = restedSecondsTotalNow(platform.defaults, now, c.blackout.restedFrom);
        f.restedSince = restedSinceText(platform.defaults, uiLanguageCode());
        f.delay = c.automaticBlackOutGate();
        return f;
    });
}

// The quick panel's hub: every closure does nothing, and the snapshot is the default one, once the
// controller is gone.
void connectQuickPanel(Controller& c, StatusPopoverController& panel) {
    const Controller::AliveCheck live = c.aliveCheck();
    StatusPopoverHub hub;
    hub.state = [live, &c] { return live() ? c.statusSnapshot() : StatusPopoverSnapshot{}; };
    hub.perform = [live, &c](const StatusPopoverAction& action) {
        if (live())
            c.performStatusAction(action);
    };
    hub.blackOutKept = [live, &c](bool always, std::optional<std::uint32_t> window) {
        if (live())
            c.blackOutKeptFromPanel(always, window);
    };
    hub.toggleStayAwake = [live, &c] {
        if (live())
            c.toggleStayAwake();
    };
    hub.toggleAgentMode = [live, &c] {
        if (live())
            c.toggleAgentMode();
    };
    panel.connect(std::move(hub));
}

// The update row of the quick panel reads the program's own updater and the Work Focus shortcut's chord.
void connectQuickPanelUpdates(StatusPopoverController& panel, Updater* updater, ProgramStatusItem* item) {
    StatusPopoverHub hub = panel.hub();
    if (updater) {
        hub.updateState = [updater] {
            const Updater::State& s = updater->state();
            return StatusPopoverUpdateState{s.available ? std::optional(s.available->version) : std::nullopt,
                                            s.statusText, s.lastError, s.busy};
        };
        hub.installUpdate = [updater] { updater->refreshThenInstall(); };
        updater->onStateChanged = [&panel] { panel.updaterChanged(); };
    }
    if (item)
        hub.workFocusShortcut = [item]() -> std::optional<std::string> {
            if (!item->shortcuts().chord(ShortcutAction::workFocus))
                return std::nullopt;
            return item->shortcuts().displayText(ShortcutAction::workFocus);
        };
    panel.connect(std::move(hub));
}

class ComposedProgram final : public Program {
public:
    ComposedProgram(const Platform& platform, Providers replacements)
        : m_providers(m_own.fill(platform, replacements)), m_controller(platform, m_providers) {
        if (BlackOverlayPanels* panels = m_own.blackPanels.get()) {
            panels->overlay().makeEffectView = FXView::overlayFactory(
                FXView::Services{platform.runLoop, platform.clock, platform.screens, platform.defaults,
                                 m_own.gpu.get()},
                platform.panels);
            if (ProgramGpuEffects* gpu = m_own.gpu.get()) {
                Panels& shown = platform.panels;
                panels->overlay().gpuRendererAvailable = [gpu, &shown] {
                    return shown.compositing() && gpu->shared() != nullptr;
                };
                const Defaults& defaults = platform.defaults;
                panels->overlay().prepareEffectWindow = [gpu, &defaults](std::uint32_t window) {
                    FXView::preparePanelWindow(gpu, window, storedWakeEffect(defaults));
                };
                panels->overlay().forgetEffectWindow = [gpu](std::uint32_t window) {
                    FXView::forgetPanelWindow(gpu, window);
                };
                // The black up, a wake's effect may come at any moment: the renderer stays, and one that
                // becomes ready meanwhile makes the resting black's wake panels ready for it.
                Overlay& overlay = panels->overlay();
                gpu->effectsExpected = [&overlay] { return overlay.isShown; };
                gpu->becameReady = [&overlay] { overlay.effectRendererReady(); };
            }
            m_controller.overlay = &panels->overlay();
            m_controller.customCovers = &panels->customCovers();
            m_controller.coversRenderer = &panels->coversRenderer();
            connectBlackEvents(m_controller, *panels);
        }
        if (ProgramModes* modes = m_own.modes.get()) {
            m_own.customHub = std::make_unique<ControllerCustomHub>(m_controller);
            m_own.focusHub = std::make_unique<ControllerFocusHub>(m_controller);
            modes->connectHub(*m_own.customHub, *m_own.focusHub);
        }
        if (ProgramScreenEdges* edges = m_own.edges.get()) {
            m_own.edgesHub = std::make_unique<ControllerEdgesHub>(m_controller);
            edges->connectHub(*m_own.edgesHub);
        }
        if (ProgramAppWindows* windows = m_own.windows.get()) {
            const Controller::AliveCheck live = m_controller.aliveCheck();
            Controller& c = m_controller;
            windows->refreshCustomCoversWith([live, &c] {
                if (live())
                    c.refreshCustomCovers(true, false);
            });
            windows->connectWindowPicker(m_windowPickerHub);
        }
        if (ActivityMonitoring* activity = m_own.activityMonitoring.get()) {
            activity->readsMediaNowFrom(m_controller.lighting.mediaNow);
            activity->news().attachHub(m_newsHub);
        }
        if (Updater* updater = m_own.updater.get()) {
            updater->setTerminate([this] { m_controller.terminationRequested(); });
            composeMoveToApplications(platform, m_controller, m_own);
        }
        if (SettingsStatusWindows* windows = m_own.windows.get())
            connectSettingsStatus(m_controller, *windows);
        if (ProgramStatusItem* statusItem = m_own.statusItem.get()) {
            m_own.statusItemHub = std::make_unique<ControllerStatusItemHub>(m_controller);
            statusItem->connect(*m_own.statusItemHub);
        }
        if (ProgramVideoDetection* video = m_own.video.get()) {
            m_own.videoHub = std::make_unique<ControllerVideoHub>(m_controller);
            video->connect(*m_own.videoHub);
        }
        if (StatusPopoverController* quickPanel = m_own.quickPanel.get()) {
            connectQuickPanel(m_controller, *quickPanel);
            connectQuickPanelUpdates(*quickPanel, m_own.updater.get(), m_own.statusItem.get());
        }
        if (ProgramAppWindows* windows = m_own.windows.get())
            connectSettingsWindow(*windows);
    }

    ~ComposedProgram() override {
        // The hub goes first: from now on the settings window asks nobody.
        if (ProgramAppWindows* windows = m_own.windows.get())
            windows->forgetSettingsActions();
    }

    Controller& controller() override { return m_controller; }
    BlackOverlayPanels* blackPanels() override { return m_own.blackPanels.get(); }
    StatusPopoverController* quickPanel() override { return m_own.quickPanel.get(); }
    void launch() override { m_controller.applicationDidFinishLaunching(); }

private:
    // The settings window asks the hub through its actions, shows the updater's and the shortcuts' rows, and
    // draws its effect samples with the program's GPU effects.
    void connectSettingsWindow(ProgramAppWindows& windows) {
        windows.useSettingsActions(m_settingsActions);
        if (Updater* updater = m_own.updater.get()) {
            windows.useUpdater(*updater);
            SettingsModel& model = windows.settingsModel();
            // The quick panel follows the updater too: tell both.
            updater->onStateChanged = [&model, quickPanel = std::move(updater->onStateChanged)] {
                if (quickPanel)
                    quickPanel();
                model.changed();
            };
        }
        if (ProgramStatusItem* statusItem = m_own.statusItem.get())
            windows.useShortcuts(statusItem->shortcuts());
        if (ProgramGpuEffects* gpu = m_own.gpu.get())
            windows.useGpuEffects(*gpu);
        connectModePages(windows.modePages());
    }

    // The mode pages name apps through the one name cache and count the hub's pinned windows.
    void connectModePages(ModePageServices& pages) {
        if (ActivityMonitoring* activity = m_own.activityMonitoring.get())
            pages.useAppNames(activity->news().names());
        const Controller& c = m_controller;
        pages.pinnedCount = [&c] { return c.keep.pins ? c.keep.pins->ids().size() : std::size_t(0); };
    }

    // Declared first so the providers outlive the controller that asks them.
    ProgramProviders m_own;
    Providers m_providers;
    Controller m_controller;
    ControllerNewsHub m_newsHub{m_controller};
    ControllerSettingsActions m_settingsActions{m_controller};
    ControllerWindowPickerHub m_windowPickerHub{m_controller};
};

} // namespace

std::unique_ptr<Program> composeProgram(const Platform& platform, Providers replacements) {
    return std::make_unique<ComposedProgram>(platform, replacements);
}

} // namespace nokto
