#pragma once

// The simulated desktop (src/backends/sim/): the platform's interfaces in memory, with a virtual clock, for
// the logic tests. `SimDesktop` gathers them; a test hands it to the same composition the program uses.

#include "backends/sim/SimAccessibility.h"
#include "backends/sim/SimAppearance.h"
#include "backends/sim/SimAudio.h"
#include "backends/sim/SimBadges.h"
#include "backends/sim/SimButtonAlerts.h"
#include "backends/sim/SimDefaults.h"
#include "backends/sim/SimGpuDevice.h"
#include "backends/sim/SimHttp.h"
#include "backends/sim/SimInput.h"
#include "backends/sim/SimNotifications.h"
#include "backends/sim/SimPaths.h"
#include "backends/sim/SimPower.h"
#include "backends/sim/SimProcesses.h"
#include "backends/sim/SimProgramCopies.h"
#include "backends/sim/SimRunLoop.h"
#include "backends/sim/SimScreens.h"
#include "backends/sim/SimQuickPanelWindow.h"
#include "backends/sim/SimSettingsWindowHost.h"
#include "backends/sim/SimWindowPickerPanel.h"
#include "backends/sim/SimStatusBarItem.h"
#include "backends/sim/SimWindowServer.h"
#include "backends/sim/SimWorkspace.h"
#include "platform/Platform.h"

namespace nokto {

// A whole simulated desktop in virtual time: screens, other apps' windows and our panels in one stacking,
// running apps, input, settings store, message bus and folders. It starts with no screen, no window and no
// app; the test sets up what it needs and moves time with `runLoop().advanceBy`.
//
// Clicks: `mouseDown` finds what lies front-most at the point (see SimWindowServer). Our panel gets the press
// in its mouse handler and local monitors see it; another app's window is raised in its layer, its app (when
// running) is activated, and global monitors see the press. The release goes to whatever took the press, with
// the press's click count.
class SimDesktop {
public:
    SimDesktop();
    SimDesktop(const SimDesktop&) = delete;
    SimDesktop& operator=(const SimDesktop&) = delete;

    Platform platform();

    SimRunLoop& runLoop() { return m_runLoop; }
    SimScreens& screens() { return m_screens; }
    SimWindowServer& windows() { return m_windows; }
    SimWindowServer& panels() { return m_windows; }
    SimInput& input() { return m_input; }
    SimWorkspace& workspace() { return m_workspace; }
    SimDefaults& defaults() { return m_defaults; }
    SimNotifications& notifications() { return m_notifications; }
    SimPaths& paths() { return m_paths; }
    SimAppearance& appearance() { return m_appearance; }
    SimProcesses& processes() { return m_processes; }
    SimAudio& audio() { return m_audio; }
    SimPower& power() { return m_power; }
    SimStatusBarItem& statusBarItem() { return m_statusBarItem; }
    SimQuickPanelWindow& quickPanelWindow() { return m_quickPanelWindow; }
    SimAccessibility& accessibility() { return m_accessibility; }
    SimHttp& http() { return m_http; }
    SimBadges& badges() { return m_badges; }
    SimGpuDevice& gpu() { return m_gpu; }
    SimButtonAlerts& buttonAlerts() { return m_buttonAlerts; }
    SimProgramCopies& programCopies() { return m_programCopies; }
    SimSettingsWindowHost& settingsWindow() { return m_settingsWindowHost; }
    SimWindowPickerPanel& windowPickerPanel() { return m_windowPickerPanel; }

    // Screens.
    std::uint32_t addScreen(const Rect& frame, std::string name = "Display",
                            std::optional<std::string> uuid = std::nullopt) {
        return m_screens.addScreen(frame, std::move(name), std::move(uuid));
    }
    void removeScreen(std::uint32_t displayNumber) { m_screens.removeScreen(displayNumber); }
    void setScreens(std::vector<ScreenInfo> screens) { m_screens.setScreens(std::move(screens)); }
    // Sets the sleep state and, on a change, posts screensDidSleep or screensDidWake.
    void setDisplaysAsleep(bool asleep);

    // Other apps' windows.
    std::uint32_t addWindow(const SimWindowSpec& spec) { return m_windows.addWindow(spec); }

    // Apps. Quitting an app closes its windows.
    void addApp(const RunningApp& app) { m_workspace.addApp(app); }
    void quitApp(pid_t pid);
    // Activating another app takes the key focus from our panels.
    bool activateApp(pid_t pid);

    // Input.
    // Moves the pointer. With a button held this is a drag: the panel that took the press gets `dragged`, and
    // monitors see a dragged event. Otherwise monitors see a mouse-moved event (local ones when the pointer is
    // over our panel), and the panel under the pointer gets `entered`, then `moved`; the one it left `exited`.
    void movePointer(Point screenPoint);
    // A key press and release. They go to our app (local monitors) while one of our visible panels is key,
    // else to other apps (global monitors).
    void pressKey(std::uint16_t keyCode, std::uint32_t modifiers = modifierNone);
    // A press and its release at one point; `clickCount` is what the system would count (2 for the second
    // press of a double click).
    void click(Point screenPoint, int clickCount = 1, int button = 0);
    void mouseDown(Point screenPoint, int clickCount = 1, int button = 0);
    void mouseUp(Point screenPoint, int button = 0);
    // What the last press reached: another app's window number, or 0 for our panels and the bare desktop.
    std::uint32_t lastClickedWindow() const { return m_lastClickedWindow; }
    SimHit lastClickTarget() const { return m_lastClickTarget; }

    // The picture a user would see (see SimWindowServer).
    Image render() const { return m_windows.render(); }
    Color colorAt(Point screenPoint) const { return m_windows.colorAt(screenPoint); }
    bool isBlackAt(Point screenPoint) const { return m_windows.isBlackAt(screenPoint); }

private:
    void sendButton(const SimHit& target, Point screenPoint, int clickCount, int button, MouseEventKind kind);

    SimRunLoop m_runLoop;
    SimScreens m_screens;
    SimWorkspace m_workspace;
    SimWindowServer m_windows;
    SimInput m_input;
    SimDefaults m_defaults;
    SimNotifications m_notifications;
    SimPaths m_paths;
    SimAppearance m_appearance{m_runLoop};
    SimProcesses m_processes{m_runLoop};
    SimAudio m_audio;
    SimPower m_power{m_workspace};
    SimStatusBarItem m_statusBarItem;
    SimQuickPanelWindow m_quickPanelWindow;
    SimAccessibility m_accessibility{m_runLoop};
    SimHttp m_http{m_runLoop};
    SimBadges m_badges;
    SimGpuDevice m_gpu{m_runLoop};
    SimButtonAlerts m_buttonAlerts;
    SimProgramCopies m_programCopies{m_workspace};
    SimSettingsWindowHost m_settingsWindowHost;
    SimWindowPickerPanel m_windowPickerPanel;
    std::uint32_t m_lastClickedWindow = 0;
    SimHit m_lastClickTarget;
    SimHit m_pressTarget;
    int m_pressCount = 0;
    std::optional<int> m_heldButton;
    PanelId m_hoveredPanel = 0;
};

} // namespace nokto
