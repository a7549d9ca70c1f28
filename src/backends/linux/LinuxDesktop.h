#pragma once

// The real desktop (src/backends/linux/): the platform's interfaces on X11 through xcb, D-Bus through Qt and
// libdbus, sound through libpulse and the GPU through EGL. `LinuxDesktop` gathers them; src/program/main.cpp
// makes it and hands it to the composition.

#include "platform/Platform.h"

#include <functional>
#include <memory>
#include <string>

namespace nokto {

class AtSpiAccessibility;
class CurlHttp;
class DBusNotifications;
class DisplayIdleLocks;
class EglGpuDevice;
class EwmhWindowList;
class JsonFileDefaults;
class LauncherBadges;
class LinuxAppearance;
class LinuxProcesses;
class LinuxWorkspace;
class PulseAudio;
class QtRunLoop;
class ShownPanelWindows;
class ToolkitRootNotices;
class XConnection;
class XInput;
class XPanels;
class XdgPaths;
class XrandrScreens;

// The real desktop: every service of the platform over X11, D-Bus and Qt's event loop. Create it on the
// main thread once the Qt application object exists; check `isConnected` before use.
class LinuxDesktop {
public:
    // Problems the backend meets while it starts (an unreadable settings file) go to `log`; without one, to
    // standard error. `shownPanels`, when given, is kept told which of our panels are mapped (for the unblank
    // watchdog).
    explicit LinuxDesktop(std::function<void(const std::string&)> log = {}, ShownPanelWindows* shownPanels = nullptr);
    ~LinuxDesktop();
    LinuxDesktop(const LinuxDesktop&) = delete;
    LinuxDesktop& operator=(const LinuxDesktop&) = delete;

    // Whether the X display could be opened.
    bool isConnected() const;

    Platform platform();

    XConnection& connection() { return *m_connection; }
    QtRunLoop& runLoop() { return *m_runLoop; }
    XPanels& panels() { return *m_panels; }
    // The tray icon the program shows (a view of its own); until one is given, the program has none.
    void useStatusBarItem(StatusBarItem& item) { m_statusBarItem = &item; }
    // The alert windows (a view of their own) and the running copies (which need the instance lock's
    // names); until given, alerts close unanswered and no copy is seen.
    void useButtonAlerts(ButtonAlerts& alerts) { m_buttonAlerts = &alerts; }
    void useProgramCopies(ProgramCopies& copies) { m_programCopies = &copies; }
    // The quick panel's window (a view of its own); until one is given, the panel never shows.
    void useQuickPanelWindow(QuickPanelWindow& window) { m_quickPanelWindow = &window; }
    // The settings window the views build; none by default.
    void useSettingsWindowHost(SettingsWindowHost& host) { m_settingsWindowHost = &host; }
    // The window picker panel the views build; none by default.
    void useWindowPickerPanel(WindowPickerPanel& panel) { m_windowPickerPanel = &panel; }
    // The executable that runs each network transfer's hops in a child process (the program itself);
    // until given, transfers fail.
    void useTransferHopProgram(std::string program);

private:
    std::unique_ptr<QtRunLoop> m_runLoop;
    std::unique_ptr<XConnection> m_connection;
    std::unique_ptr<XrandrScreens> m_screens;
    std::unique_ptr<EwmhWindowList> m_windowList;
    std::unique_ptr<XPanels> m_panels;
    std::unique_ptr<XInput> m_input;
    std::unique_ptr<ToolkitRootNotices> m_toolkitRootNotices; // follows the connection's pacing
    std::unique_ptr<LinuxWorkspace> m_workspace;
    std::unique_ptr<XdgPaths> m_paths;
    std::unique_ptr<JsonFileDefaults> m_defaults;
    std::unique_ptr<DBusNotifications> m_notifications;
    std::unique_ptr<LinuxAppearance> m_appearance;
    std::unique_ptr<LinuxProcesses> m_processes;
    std::unique_ptr<PulseAudio> m_audio;
    std::unique_ptr<DisplayIdleLocks> m_power;
    NoStatusBarItem m_noStatusBarItem;
    StatusBarItem* m_statusBarItem = &m_noStatusBarItem;
    NoQuickPanelWindow m_noQuickPanelWindow;
    QuickPanelWindow* m_quickPanelWindow = &m_noQuickPanelWindow;
    NoSettingsWindowHost m_noSettingsWindowHost;
    SettingsWindowHost* m_settingsWindowHost = &m_noSettingsWindowHost;
    NoWindowPickerPanel m_noWindowPickerPanel;
    WindowPickerPanel* m_windowPickerPanel = &m_noWindowPickerPanel;
    std::unique_ptr<AtSpiAccessibility> m_accessibility;
    std::unique_ptr<CurlHttp> m_http;
    std::unique_ptr<LauncherBadges> m_badges;
    std::unique_ptr<EglGpuDevice> m_gpu;
    NoButtonAlerts m_noButtonAlerts;
    ButtonAlerts* m_buttonAlerts = &m_noButtonAlerts;
    NoProgramCopies m_noProgramCopies;
    ProgramCopies* m_programCopies = &m_noProgramCopies;
};

} // namespace nokto
