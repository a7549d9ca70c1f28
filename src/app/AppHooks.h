#pragma once

#include "platform/Clock.h"
#include "platform/Geometry.h"
#include "common/WindowInfo.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

// What the application shell asks of subsystems that own the work: the settings window and quick panel,
// the status item, stay-awake, the modes' saved state, pins, media and updates. Each hook is set by the
// subsystem that owns the service; an unset hook does nothing and answers the neutral value beside it.
struct AppHooks {
    // --- Windows and the status item ------------------------------------------------------------------
    std::function<void(const std::optional<std::string>& page)> openSettingsWindow; // nothing
    std::function<bool()> settingsWindowExists;                // false
    std::function<void(int level)> setSettingsWindowLevel;     // nothing
    std::function<void()> showQuickPanel;                      // nothing
    std::function<void()> refreshQuickPanel;                   // nothing
    std::function<void()> refreshStatusIcon;                   // nothing
    std::function<void()> syncSettingsStatus;                  // nothing
    std::function<void(int step)> startTour;                   // nothing
    std::function<void()> clearProtectionFailure;              // nothing
    std::function<bool()> modalWindowShown;                    // false

    // --- Modes, stay-awake and media -----------------------------------------------------------------
    std::function<void()> applyWorkFocusState;                 // nothing
    std::function<void(double idleSeconds)> applyStayAwake;    // nothing
    std::function<void(const std::string& reason)> releaseStayAwake; // nothing
    std::function<bool()> customRestDark;                      // the black-out's answer, else true
    std::function<void(bool screensChanged, bool litChanged, bool keepLastUsed, bool videoChanged,
                       bool centerVideo)> centerMediaWindow;   // nothing
    // Forgets the found video of the kept window and the extra videos when the video cut no longer needs them.
    std::function<void()> forgetFoundVideo;                    // nothing
    std::function<void()> hideKeptWindowPill;                  // nothing
    std::function<void()> placeKeptWindowPill;                 // nothing
    std::function<void()> readMediaNow;                        // nothing
    std::function<void()> refreshKeptWindow;                   // nothing
    std::function<void()> keepLastUsed;                        // nothing
    std::function<void()> hideAgentReviewPill;                 // nothing
    std::function<void()> restoreCenterOnQuit;                 // nothing

    // --- Pins ------------------------------------------------------------------------------------------
    // Toggles the window in the pin store; answers whether it is pinned now.
    std::function<bool(const WindowInfo& window)> togglePin;    // false
    std::function<void()> pinFrontWindow;                       // nothing ("no front window" handling)
    std::function<void()> rematchPins;                          // nothing

    // --- Activity and notifications -------------------------------------------------------------------
    std::function<void()> refreshAudio;                         // nothing
    std::function<void(const std::string& text, const std::string& appID, bool agentMode)> newsWake; // nothing
    std::function<void(const std::string& text)> filterNewsWake; // nothing
    std::function<void(const std::optional<std::string>& text)> agentHookReceived; // nothing
    std::function<void(std::int32_t pid)> frontAppChanged;      // nothing
    std::function<void(std::int32_t pid)> appActivated;         // nothing
    std::function<void()> screensChanged;                       // nothing
    std::function<std::vector<std::string>()> installedBrowsers; // none

    // --- Updates and installation ---------------------------------------------------------------------
    std::function<void(bool userInitiated)> requestUpdateCheck; // nothing
    std::function<void(WallTime now)> updateCheckIfDue;         // nothing
    std::function<void()> offerMoveToApplications;              // nothing

    // --- Launch steps owned by other subsystems --------------------------------------------------------
    std::function<void()> reconcileScreenChoices;               // nothing
    std::function<void()> scheduleBrowserRefresh;               // nothing
    std::function<void()> loadCustomStore;                      // nothing
    std::function<void()> connectScreenEdges;                   // nothing
    std::function<void()> installTrimmerHooks;                  // nothing
    std::function<void(const std::vector<Size>& pixelSizes)> prewarmEffectSurfaces; // nothing
    std::function<void()> connectSettingsModel;                 // nothing
    std::function<void()> connectCustomPicker;                  // nothing
    std::function<void()> subscribePinChanges;                  // nothing
    std::function<void()> buildStatusMenu;                      // nothing
    std::function<void()> installHotKeys;                       // nothing
    std::function<void()> installClickMonitor;                  // nothing
    std::function<void()> activateAudio;                        // nothing
    std::function<void()> installWindowObservers;               // nothing
    std::function<void()> installDragMonitors;                  // nothing
    std::function<void()> keptWindowsChanged;                   // nothing (a space change while black)
    std::function<void()> raiseSettingsAboveBlack;              // nothing
};

} // namespace nokto
