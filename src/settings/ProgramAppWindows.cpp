// The application's windows provider: the settings window (opened on a page, kept above the black while it
// stands, refreshed every second while open and in use, and closed after 30 untouched minutes) and the Custom picker
// opened over the covered screens, rebuilt when they change, its changes and its end laid out on the black.
#include "settings/ProgramAppWindows.h"

#include "common/CoveredScreens.h"
#include "common/Localization.h"
#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "status/ShortcutPreferences.h"

#include <algorithm>
#include <utility>

namespace nokto {

namespace {

constexpr Seconds untouchedClose = 1800;
constexpr Seconds stillAfterNoInput = 20;
constexpr Seconds desktopLookInterval = 30;
// The settings window over the black; alerts above it and the window picker (102).
constexpr int settingsLevelWhileBlack = 101;
constexpr int alertLevelWhileBlack = 103;

} // namespace

ProgramAppWindows::ProgramAppWindows(const Platform& platform, std::function<CustomStore&()> store)
    : m_platform(platform), m_picker(platform, store), m_windowPicker(platform),
      m_loginItem(autostartFolderFor(platform.paths.config()), platform.paths.executable()),
      m_previews(platform.clock, platform.runLoop, platform.defaults, platform.appearance) {
    std::weak_ptr<bool> alive = m_alive;
    SettingsWindow::Services window{platform.settingsWindowHost, platform.panels, platform.defaults, platform.screens,
                                    platform.runLoop, {}};
    SettingsModel::Services model{platform.runLoop,
                                  platform.clock,
                                  platform.screens,
                                  m_loginItem,
                                  m_noActions,
                                  stats(),
                                  [this, alive] {
                                      if (!alive.expired())
                                          syncSettingsStatus();
                                  },
                                  [](const std::string& line) { logLine(line); },
                                  m_previews};
    m_settingsWindow = std::make_unique<SettingsWindow>(std::move(window), std::move(model));
    m_viewContext.reset(new SettingsViewContext{m_settingsWindow->model(), *m_settingsWindow, platform.defaults,
                                                platform.screens, platform.workspace, platform.clock});
    watchPreviewMotion();
    m_viewContext->playback = &m_previews;
    connectModePages(std::move(store));
    connectPickerIcons();
}

ProgramAppWindows::~ProgramAppWindows() {
    *m_alive = false;
    stopWatchingInputWhileResting();
    m_platform.defaults.unsubscribe(m_motionDefaults);
    m_platform.appearance.unsubscribe(m_motionAppearance);
    settingsModel().unobserve(m_pageWatch);
}

// Lowering the motion (films off, the calm look, Reduce Motion) drops the plays it no longer allows at once.
void ProgramAppWindows::watchPreviewMotion() {
    m_motionDefaults = m_platform.defaults.onChange([this, motion = m_previews.readPreviewMotion()]() mutable {
        const PreviewMotion now = m_previews.readPreviewMotion();
        if (now.films == motion.films && now.calm == motion.calm)
            return;
        motion = now;
        m_previews.settlePreviewsForMotion();
    });
    m_motionAppearance = m_platform.appearance.onChange([this] { m_previews.settlePreviewsForMotion(); });
}

// The mode pages draw again when what they read changes, and the page switch asks for the installed apps.
void ProgramAppWindows::connectModePages(std::function<CustomStore&()> store) {
    SettingsModel& model = settingsModel();
    m_modePages = std::make_unique<ModePageServices>(m_platform, m_previews, [&model] { model.changed(); });
    m_modePages->customStore = [store = std::move(store)] { return &store(); };
    m_viewContext->modePages = m_modePages.get();
    m_watchedPage = model.page();
    m_pageWatch = model.observe([this, &model] {
        if (model.page() == m_watchedPage)
            return;
        m_watchedPage = model.page();
        if (m_settingsWindow->exists())
            m_modePages->pageShown(m_watchedPage);
    });
}

void ProgramAppWindows::useSettingsActions(SettingsActions& actions) {
    m_actions = &actions;
    settingsModel().useActions(actions);
}

void ProgramAppWindows::useUpdater(Updater& updater) { m_viewContext->updater = &updater; }

void ProgramAppWindows::useGpuEffects(ProgramGpuEffects& gpu) { m_viewContext->gpuEffects = &gpu; }

void ProgramAppWindows::useShortcuts(ShortcutPreferences& shortcuts) {
    m_viewContext->shortcuts = &shortcuts;
    m_settingsWindow->leaveKeysWhile([&shortcuts] { return shortcuts.recordingOwner().has_value(); });
}

void ProgramAppWindows::connectCustomPicker() {
    m_picker.onChange = [this] { m_refreshCovers(); };
    m_picker.onDone = [this] { m_refreshCovers(); };
}

void ProgramAppWindows::presentCustomPicker() {
    const Defaults& defaults = m_platform.defaults;
    const Screens& screens = m_platform.screens;
    const std::vector<ScreenInfo> covered = coveredScreens(uncoveredScreenKeys(defaults, screens), defaults, screens);
    const std::optional<ScreenInfo> main = chosenMainScreen(defaults, screens);
    m_picker.show(covered, main ? std::optional<Rect>(main->frame) : std::nullopt);
}

void ProgramAppWindows::closeCustomPicker() { m_picker.close(); }

// Built again only when the covered screens' frames differ from those it shows.
void ProgramAppWindows::rebuildCustomPicker() {
    if (!m_picker.isShown())
        return;
    const Defaults& defaults = m_platform.defaults;
    const Screens& screens = m_platform.screens;
    const std::vector<ScreenInfo> covered = coveredScreens(uncoveredScreenKeys(defaults, screens), defaults, screens);
    std::vector<Rect> frames;
    for (const ScreenInfo& screen : covered)
        frames.push_back(screen.frame);
    if (frames == m_picker.shownFrames())
        return;
    if (covered.empty()) {
        m_picker.close();
        logLine("custom picker closed: no screen covered");
        return;
    }
    logLine("custom picker built again: the displays or covered screens changed while it was open");
    presentCustomPicker();
}

// The window picker shows the app icons the mode pages' scan of the installed apps found: one lookup for both.
// The catalogue's observers go with it, before the picker.
void ProgramAppWindows::connectPickerIcons() {
    ModePageServices& pages = *m_modePages;
    m_windowPicker.findIconsWith([&pages](const std::string& appId) { return pages.iconPath(appId); });
    pages.catalog().onChange([this] { m_windowPicker.iconsFound(); });
}

// Each opening asks for a scan of the installed apps (at most once a minute), so icons of apps installed
// since show; the items take them when the scan is done.
void ProgramAppWindows::openWindowPicker(const std::optional<std::string>& context) {
    m_modePages->catalog().refresh(false);
    m_windowPicker.setElevatedLevel(windowPickerLevel());
    m_windowPicker.open(context);
}

int ProgramAppWindows::windowPickerLevel() {
    return settingsLevel() != 0 ? WindowPickerWindow::levelWhileBlack : 0;
}

// The hub's rule puts the window above the black while the black stands for the user to work over. A window
// asked for while the black stands (from a command, in any mode) is wanted there too: it stays above the
// black until the black is lifted, else it would open unseen underneath.
int ProgramAppWindows::settingsLevel() {
    const int level = m_actions->settingsWindowLevel();
    return level == 0 && m_openedOverBlack ? settingsLevelWhileBlack : level;
}

void ProgramAppWindows::openSettingsWindow(const std::optional<std::string>& page) {
    m_openedOverBlack = m_actions->isBlack();
    m_lookedSinceOpening = false;
    std::optional<Page> shown;
    if (page)
        shown = pageFromRaw(*page);
    const bool firstShown = !m_settingsWindow->exists();
    m_settingsWindow->open(*m_viewContext, shown);
    if (firstShown)
        m_modePages->pageShown(settingsModel().page());
    std::weak_ptr<bool> alive = m_alive;
    m_platform.runLoop.postAfter(0.25, [this, alive] {
        if (!alive.expired() && m_settingsWindow->isVisible())
            syncSettingsStatus();
    });
}

bool ProgramAppWindows::settingsVisible() {
    const SettingsModel& model = m_settingsWindow->model();
    if (!model.tutorialActive && model.page() != Page::onboarding)
        return false;
    return m_settingsWindow->exists() && m_settingsWindow->isVisible();
}

// The settings window at 101 and the window picker at 102 while the black stands for the user to work over.
void ProgramAppWindows::raiseSettingsAboveBlack() {
    m_settingsWindow->setLevel(settingsLevel());
    m_windowPicker.setElevatedLevel(windowPickerLevel());
}

void ProgramAppWindows::startTour(int step) {
    if (step >= 0 && step <= int(GuidedTourStep::finish))
        settingsModel().startTour(GuidedTourStep(step));
}

bool ProgramAppWindows::tutorialOnBlackoutStep() {
    const SettingsModel& model = m_settingsWindow->model();
    return model.tutorialActive && model.tutorialStep == GuidedTourStep::blackout;
}

std::vector<OwnWindow> ProgramAppWindows::ownWindows() {
    std::vector<OwnWindow> own;
    if (m_settingsWindow->exists())
        own.push_back({m_settingsWindow->windowNumber(), "Nokto", m_settingsWindow->frame(), m_settingsWindow->level(),
                       m_settingsWindow->isVisible(), false});
    const WindowPickerPanel& picker = m_platform.windowPickerPanel;
    if (picker.exists())
        own.push_back({picker.windowNumber(), "Pick your windows", picker.frame(), m_windowPicker.elevatedLevel(),
                       picker.isVisible(), false});
    return own;
}

void ProgramAppWindows::syncSettingsStatus() {
    SettingsStatusWindows::syncSettingsStatus();
    refreshModel();
    closeIfUntouched();
    const std::string reason = skyStillReason();
    settingsModel().setSkyMoving(reason.empty(), reason);
    restRefreshWhileUnused(reason);
}

// A window nobody turns to, with nothing on it that moves, is not refreshed every second: its refresh wakes when
// the user turns to it or the program changes what it shows (the black, a mode), and looks once when the
// window is due to close untouched.
void ProgramAppWindows::restRefreshWhileUnused(const std::string& skyStill) {
    SettingsModel& model = settingsModel();
    const bool unused = skyStill == "window not in front" || skyStill == "window hidden" ||
                        skyStill.rfind("no input for ", 0) == 0;
    // The hero's countdown to the automatic black-out moves every second.
    const bool countdownShown = model.page() == Page::home && model.hero == HeroState::ready;
    if (!unused || countdownShown || model.tutorialDemoRunning || m_actions->isBlack() || !model.isOpen()) {
        stopWatchingInputWhileResting();
        model.setRefreshResting(false);
        return;
    }
    watchInputWhileResting();
    Seconds untilClose = untouchedClose;
    if (model.lastActivity) {
        const Seconds untouched = m_platform.clock.uptime() - *model.lastActivity;
        untilClose = std::max(untouchedClose - untouched, untouchedClose - m_actions->secondsSinceInput());
    }
    model.setRefreshResting(true, untilClose);
}

void ProgramAppWindows::refreshModel() {
    SettingsModel& model = settingsModel();
    SettingsActions& actions = *m_actions;
    const bool black = actions.isBlack();
    if (!black && m_openedOverBlack) {
        m_openedOverBlack = false;
        raiseSettingsAboveBlack();
    }
    syncTrust();
    const bool lookAtDesktop = desktopLookDue();
    if (lookAtDesktop)
        model.publish(model.loginEnabled, m_loginItem.enabled());
    model.publish(model.plain, actions.prefersPlainSurfaces());
    // The hero asks for accessibility only where what the person chose reads other apps' element trees.
    const bool accessibilityMet = model.trusted || !readsOtherAppsElements(m_platform.defaults);
    model.publish(model.hero, heroStateFor(black, settings::enabled.read(m_platform.defaults), accessibilityMet));
    model.publish(model.status, SettingsStatus{actions.videoNotFound(), actions.videoPageLit()});
    if (lookAtDesktop) {
        const bool hidden = actions.menuIconHidden();
        if (hidden != model.iconHidden)
            logLine(std::string("settings: tray icon ") + (hidden ? "hidden" : "visible"));
        model.publish(model.iconHidden, hidden);
    }
    model.publish(model.tutorialKeysAvailable, actions.canUseKeyboardRecovery());
    model.publish(model.shown, m_settingsWindow->isVisible());
}

// Trust turned on: a real read is tried away from the main thread, and the model keeps whether it failed (the
// home page's notice and the tour's row ask the user to look at the desktop's switch). Turned off: a failed read
// no longer counts. Each change is told to a screen reader; the first reading is none.
void ProgramAppWindows::syncTrust() {
    SettingsModel& model = settingsModel();
    const bool trusted = m_actions->trusted();
    const bool changed = trusted != model.trusted;
    const bool firstReading = !std::exchange(m_trustRead, true);
    if (!changed && !firstReading)
        return;
    model.publish(model.trusted, trusted);
    if (trusted)
        probeReadsWhileTrusted();
    else
        model.publish(model.probeFailed, false);
    if (changed && !firstReading)
        model.announce(localized(trusted ? "Nokto is allowed" : "Nokto is no longer allowed", uiLanguageCode()));
}

void ProgramAppWindows::probeReadsWhileTrusted() {
    std::weak_ptr<bool> alive = m_alive;
    m_actions->checkAccessibility([this, alive, probe = ++m_probes](bool worked) {
        const auto live = alive.lock();
        if (!live || !*live || probe != m_probes)
            return;
        SettingsModel& model = settingsModel();
        if (model.trusted)
            model.publish(model.probeFailed, !worked);
    });
}

// Input anywhere ends the rest (the sky moves again after input), as the user turning to the window does.
void ProgramAppWindows::watchInputWhileResting() {
    if (m_restingInputMonitor)
        return;
    std::weak_ptr<bool> alive = m_alive;
    m_restingInputMonitor = m_platform.input.addGlobalMonitor(pointerEvents | keyEvents, [this, alive](const InputEvent&) {
        m_platform.runLoop.post([this, alive] {
            if (alive.expired())
                return;
            stopWatchingInputWhileResting();
            settingsModel().attention();
        });
    });
}

void ProgramAppWindows::stopWatchingInputWhileResting() {
    if (const std::optional<MonitorId> monitor = std::exchange(m_restingInputMonitor, std::nullopt))
        m_platform.input.removeMonitor(*monitor);
}

// What asks the disk or the X server (the autostart entry, the tray) is looked at when the window opens, when
// the user turns to it and every 30 s, not on each second's refresh.
bool ProgramAppWindows::desktopLookDue() {
    const Seconds now = m_platform.clock.uptime();
    const std::uint64_t attentions = settingsModel().attentions();
    if (m_lookedSinceOpening && attentions == m_attentionsLookedAt && now < m_nextDesktopLook)
        return false;
    m_lookedSinceOpening = true;
    m_attentionsLookedAt = attentions;
    m_nextDesktopLook = now + desktopLookInterval;
    return true;
}

void ProgramAppWindows::closeIfUntouched() {
    SettingsModel& model = settingsModel();
    if (!m_settingsWindow->isVisible() || !model.lastActivity)
        return;
    const Seconds untouched = m_platform.clock.uptime() - *model.lastActivity;
    if (untouched < untouchedClose || m_actions->secondsSinceInput() < untouchedClose)
        return;
    logLine("settings: closed after " + std::to_string(int(untouchedClose / 60)) + " min untouched");
    m_settingsWindow->close();
}

std::string ProgramAppWindows::skyStillReason() {
    const SettingsWindowHost& host = m_platform.settingsWindowHost;
    if (!host.isVisible())
        return "window hidden";
    if (!host.isKey())
        return "window not in front";
    if (m_actions->reduceMotion())
        return "Reduce Motion";
    if (m_actions->isBlack())
        return "the black is up";
    if (m_actions->secondsSinceInput() >= stillAfterNoInput)
        return "no input for " + std::to_string(int(stillAfterNoInput)) + " s";
    return "";
}

void ProgramAppWindows::publishTutorialDemo(bool running, const std::string& message) {
    SettingsModel& model = settingsModel();
    model.publish(model.tutorialDemoRunning, running);
    model.publish(model.tutorialDemoMessage, message);
}

// One alert of a kind at a time: asked again while it waits for its answer (the same key pressed twice), the open
// one already says it.
void ProgramAppWindows::showAlert(const std::string& message, const std::string& informativeText) {
    if (!m_openAlerts.insert(message).second)
        return;
    ButtonAlert alert{message, informativeText, {localized("OK", uiLanguageCode())},
                      ButtonAlert::Kind::warning};
    alert.level = m_actions->isBlack() ? alertLevelWhileBlack : 0;
    std::weak_ptr<bool> alive = m_alive;
    m_platform.buttonAlerts.ask(alert, [this, alive, message](std::optional<std::size_t>) {
        if (const auto live = alive.lock(); live && *live)
            m_openAlerts.erase(message);
    });
}

void ProgramAppWindows::publishWorkFocusOn(bool on) { settingsModel().publish(settingsModel().workFocusOn, on); }

void ProgramAppWindows::publishProtectionFailure(const std::optional<std::string>& text) {
    settingsModel().publish(settingsModel().protectionFailure, text);
}

void ProgramAppWindows::clearProtectionFailure() { publishProtectionFailure(std::nullopt); }

} // namespace nokto
