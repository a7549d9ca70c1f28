// The one place the program is put together. main composes it from the real desktop, every test of the
// program from the simulated one, replacing only the providers it fakes; both then launch it.
//
// Providers that are still null in the program, each until its subsystem lands:
//   modes          ProgramModes            Custom mode runs; Follow the mouse and Work Focus still neutral
//   video          ProgramVideoDetection   the video finder, the chat column and the black-bar trimmer run;
//                                          the window mover still answers neutrally
//   activity       ActivityMonitoring      the CPU sampler, audio watcher, media and calls, agent apps, news,
//                                          the display locks and the microphone account are built
//   edges          NoScreenEdges           panels, docks, launchers and the screenshot tool over the black
//   accessibility  NoAccessibilityActions  element trees of other apps and raising their windows
//   windows        ProgramAppWindows       the settings window with its model, tour and status refresh, and the
//                                          Custom picker; alerts still answer neutrally
//   quickPanel     NoQuickPanel            the quick panel the status item and its shortcut open
//   updates        Updater                 the self-updater is built; the move to the applications folder
//                                          still answers neutrally
//   gpu            NoGpuEffects            the GPU effect renderer
//   host           NoProgramHost           main passes the real process
//
// The appearance preferences are the platform's own (the desktop's settings, or the sim's scripted flags).
#include "app/Composition.h"

#include "accessibility/AccessibilityActions.h"
#include "activity/ActivityMonitor.h"
#include "activity/ActivityMonitoring.h"
#include "app/Controller.h"
#include "app/ControllerNewsHub.h"
#include "app/ControllerCustomHub.h"
#include "app/ControllerSettingsActions.h"
#include "app/ProgramHost.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "edges/ScreenEdges.h"
#include "effects/FXView.h"
#include "effects/GpuEffects.h"
#include "common/SettingsReaders.h"
#include "common/Localization.h"
#include "common/Log.h"
#include "install/Relaunch.h"
#include "install/Updater.h"
#include "modes/ProgramModes.h"
#include "overlay/BlackOverlayPanels.h"
#include "settings/ProgramAppWindows.h"
#include "status/ProgramStatusItem.h"
#include "status/QuickPanel.h"
#include "video/ProgramVideoDetection.h"

namespace nokto {

namespace {

// The program's own answers for every provider a caller did not replace.
struct ProgramProviders {
    std::unique_ptr<BlackOverlayPanels> blackPanels;
    std::unique_ptr<ActivityMonitoring> activityMonitoring;
    std::unique_ptr<ProgramModes> modes;
    std::unique_ptr<ControllerCustomHub> customHub; // made with the controller, after the providers
    std::unique_ptr<ProgramModes> ownStore;          // the store's owner when a test fakes the modes
    std::unique_ptr<ProgramVideoDetection> video;
    NoScreenEdges edges;
    NoAccessibilityActions accessibility;
    std::unique_ptr<ProgramAppWindows> windows;
    std::unique_ptr<ProgramStatusItem> statusItem;
    NoQuickPanel quickPanel;
    std::unique_ptr<Updater> updater;
    NoGpuEffects gpu;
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
                VideoFinder::Services{platform.accessibility, platform.clock, platform.defaults});
            given.video = video.get();
        }
        if (!given.activity) {
            activityMonitoring = std::make_unique<ActivityMonitoring>(platform);
            given.activity = activityMonitoring.get();
        }
        pick(given.edges, edges);
        pick(given.accessibility, accessibility);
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
        pick(given.quickPanel, quickPanel);
        if (!given.statusItem) {
            statusItem = std::make_unique<ProgramStatusItem>(platform, *given.quickPanel);
            given.statusItem = statusItem.get();
        }
        if (!given.updates) {
            updater = std::make_unique<Updater>(updaterServices(platform));
            given.updates = updater.get();
        }
        pick(given.gpu, gpu);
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
                                 platform.paths.executable(),
                                 [](const std::string& line) { logLine(line); },
                                 [] { return uiLanguageCode(); },
                                 relaunchProgram};
    }

    template <class Interface, class Own>
    static void pick(Interface*& slot, Own& own) {
        if (!slot)
            slot = &own;
    }
};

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
        f.hero = heroStateFor(c.isBlackShown(), settings::enabled.read(platform.defaults), platform.input.isTrusted());
        f.restedToday = restedSecondsToday(platform.defaults, platform.clock.now());
        f.restedTotal = restedTotalSeconds(platform.defaults);
        // The rested-time record keeps no start date yet: the "since" part stays absent.
        f.delay = c.automaticBlackOutGate();
        return f;
    });
}

class ComposedProgram final : public Program {
public:
    ComposedProgram(const Platform& platform, Providers replacements)
        : m_providers(m_own.fill(platform, replacements)), m_controller(platform, m_providers) {
        if (BlackOverlayPanels* panels = m_own.blackPanels.get()) {
            panels->overlay().makeEffectView = FXView::overlayFactory(
                FXView::Services{platform.runLoop, platform.clock, platform.screens, platform.defaults},
                platform.panels);
            m_controller.overlay = &panels->overlay();
            m_controller.customCovers = &panels->customCovers();
            m_controller.coversRenderer = &panels->coversRenderer();
            connectBlackEvents(m_controller, *panels);
        }
        if (ProgramModes* modes = m_own.modes.get()) {
            m_own.customHub = std::make_unique<ControllerCustomHub>(m_controller);
            modes->connectHub(*m_own.customHub);
        }
        if (ProgramAppWindows* windows = m_own.windows.get()) {
            const Controller::AliveCheck live = m_controller.aliveCheck();
            Controller& c = m_controller;
            windows->refreshCustomCoversWith([live, &c] {
                if (live())
                    c.refreshCustomCovers(true, false);
            });
        }
        if (ActivityMonitoring* activity = m_own.activityMonitoring.get()) {
            activity->readsMediaNowFrom(m_controller.lighting.mediaNow);
            activity->news().attachHub(m_newsHub);
        }
        if (Updater* updater = m_own.updater.get())
            updater->setTerminate([this] { m_controller.terminationRequested(); });
        if (SettingsStatusWindows* windows = m_own.windows.get())
            connectSettingsStatus(m_controller, *windows);
        if (ProgramStatusItem* statusItem = m_own.statusItem.get())
            statusItem->connect(m_controller);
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
    void launch() override { m_controller.applicationDidFinishLaunching(); }

private:
    // The settings window asks the hub through its actions, and shows the updater's and the shortcuts' rows.
    void connectSettingsWindow(ProgramAppWindows& windows) {
        windows.useSettingsActions(m_settingsActions);
        if (Updater* updater = m_own.updater.get()) {
            windows.useUpdater(*updater);
            SettingsModel& model = windows.settingsModel();
            updater->onStateChanged = [&model] { model.changed(); };
        }
        if (ProgramStatusItem* statusItem = m_own.statusItem.get())
            windows.useShortcuts(statusItem->shortcuts());
    }

    // Declared first so the providers outlive the controller that asks them.
    ProgramProviders m_own;
    Providers m_providers;
    Controller m_controller;
    ControllerNewsHub m_newsHub{m_controller};
    ControllerSettingsActions m_settingsActions{m_controller};
};

} // namespace

std::unique_ptr<Program> composeProgram(const Platform& platform, Providers replacements) {
    return std::make_unique<ComposedProgram>(platform, replacements);
}

} // namespace nokto
