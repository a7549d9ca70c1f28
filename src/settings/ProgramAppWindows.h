#pragma once

#include "films/PreviewPlayback.h"
#include "modes/CustomPickerWindow.h"
#include "modes/WindowPickerWindow.h"
#include "platform/Platform.h"
#include "settings/LoginItem.h"
#include "settings/ModePageServices.h"
#include "settings/SettingsActions.h"
#include "settings/SettingsStatusWindows.h"
#include "settings/SettingsViewContext.h"
#include "settings/SettingsWindow.h"

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace nokto {

// The application's windows as the hub asks them: the settings window with its model, tour and status refresh,
// the Custom picker over the covered screens, the window picker, and the alerts and the bell.
class ProgramAppWindows final : public SettingsStatusWindows {
public:
    ProgramAppWindows(const Platform& platform, std::function<CustomStore&()> store);
    ~ProgramAppWindows() override;

    // What the picker's changes and its end ask of the hub: the Custom covers laid out again. Set by the
    // composition once the hub exists; wired to the picker at launch.
    void refreshCustomCoversWith(std::function<void()> refresh) { m_refreshCovers = std::move(refresh); }
    CustomPickerWindow& customPicker() { return m_picker; }
    WindowPickerWindow& windowPicker() { return m_windowPicker; }
    // The window picker reads the hub's pins and windows; set by the composition once the hub exists.
    void connectWindowPicker(WindowPickerHub& hub) { m_windowPicker.connect(hub); }

    // The running program's answers to the settings window, and the neighbours whose rows it shows; set by
    // the composition once they exist.
    void useSettingsActions(SettingsActions& actions);
    void forgetSettingsActions() { useSettingsActions(m_noActions); }
    void useUpdater(Updater& updater);
    void useGpuEffects(ProgramGpuEffects& gpu);
    void useShortcuts(ShortcutPreferences& shortcuts);

    SettingsWindow& settingsWindow() { return *m_settingsWindow; }
    SettingsModel& settingsModel() { return m_settingsWindow->model(); }
    LoginItem& loginItem() { return m_loginItem; }
    // What the mode pages read: installed apps, names, films, the hook panel's state.
    ModePageServices& modePages() { return *m_modePages; }

    void connectCustomPicker() override;
    void presentCustomPicker() override;
    void closeCustomPicker() override;
    void rebuildCustomPicker() override;
    bool customPickerShown() override { return m_picker.isShown(); }
    void openWindowPicker(const std::optional<std::string>& context) override;
    bool windowPickerShown() override { return m_windowPicker.isShown(); }

    void openSettingsWindow(const std::optional<std::string>& page) override;
    bool settingsWindowExists() override { return m_settingsWindow->exists(); }
    bool settingsVisible() override;
    void setSettingsWindowLevel(int level) override { m_settingsWindow->setLevel(level); }
    void raiseSettingsAboveBlack() override;
    void startTour(int step) override;
    bool tutorialOnBlackoutStep() override;
    std::vector<OwnWindow> ownWindows() override;
    void syncSettingsStatus() override;
    void publishTutorialDemo(bool running, const std::string& message) override;
    void publishWorkFocusOn(bool on) override;
    void publishProtectionFailure(const std::optional<std::string>& text) override;
    void clearProtectionFailure() override;
    // Alerts above the black while it stands; one waiting for its answer is the modal window that holds
    // back an automatic black-out.
    bool modalWindowShown() override { return m_platform.buttonAlerts.modalWindowShown(); }
    void beep() override { m_platform.buttonAlerts.beep(); }
    void showAlert(const std::string& message, const std::string& informativeText) override;

private:
    void connectModePages(std::function<CustomStore&()> store);
    void refreshModel();
    void syncTrust();
    void probeReadsWhileTrusted();
    void watchPreviewMotion();
    int windowPickerLevel();
    int settingsLevel();
    void connectPickerIcons();
    void restRefreshWhileUnused(const std::string& skyStill);
    bool desktopLookDue();
    void watchInputWhileResting();
    void stopWatchingInputWhileResting();
    void closeIfUntouched();
    std::string skyStillReason();

    Platform m_platform;
    CustomPickerWindow m_picker;
    WindowPickerWindow m_windowPicker;
    std::function<void()> m_refreshCovers = [] {};
    NoSettingsActions m_noActions;
    SettingsActions* m_actions = &m_noActions;
    LoginItem m_loginItem;
    PreviewPlayback m_previews;
    SubscriptionId m_motionDefaults = 0;
    SubscriptionId m_motionAppearance = 0;
    std::unique_ptr<SettingsWindow> m_settingsWindow;
    std::unique_ptr<SettingsViewContext> m_viewContext;
    std::unique_ptr<ModePageServices> m_modePages;
    SubscriptionId m_pageWatch = 0;
    Page m_watchedPage = Page::home;
    bool m_openedOverBlack = false; // the settings window was last opened while the black stood
    std::set<std::string> m_openAlerts; // the messages of the alerts waiting for their answer
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // When the refresh last asked the disk and the X server, and at which of the user's turns to the window.
    bool m_lookedSinceOpening = false;
    std::uint64_t m_attentionsLookedAt = 0;
    Seconds m_nextDesktopLook = 0;
    std::optional<MonitorId> m_restingInputMonitor;
    // Whether the refresh has read the trust once: the first reading is no change to announce.
    bool m_trustRead = false;
    // Counts the probes started, so only the latest one's answer is kept.
    std::uint64_t m_probes = 0;
};

} // namespace nokto
