#pragma once

#include "common/WakeEffect.h"
#include "overlay/Lit.h"
#include "platform/Clock.h"
#include "platform/Geometry.h"
#include "platform/Screens.h"
#include "common/WindowInfo.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "activity/ActivityMonitor.h"

namespace nokto {

// What the black-out lifecycle asks of the overlay, the lighting policy, the modes, video detection,
// activity monitoring, the screen edges and the application shell. Each hook is set by the subsystem that
// owns the service (see BlackoutWiring.h); an unset hook answers the neutral value given beside it, so the
// lifecycle works, and is tested, before every neighbour exists. The screen edges' lit regions, whether
// their interface is in use, and raising a window through accessibility are read through the lighting
// policy's hooks, set once for both.
struct BlackoutHooks {
    // --- Black overlay --------------------------------------------------------------------------------
    std::function<void(const std::vector<ScreenInfo>&, const std::vector<Lit>&, WakeEffect, Seconds, double level)>
        showBlack;                                            // nothing
    std::function<void(WakeEffect, std::function<void()> completion, Seconds)> hideBlack; // runs the completion
    std::function<bool()> cursorHidden;                       // false
    std::function<void()> showCursorOverBlack;                // shows the cursor again and clears the flag
    std::function<void()> updateCursor;                       // nothing
    std::function<std::vector<Rect>()> blackCoveredFrames;    // none
    // Effect windows, cover panels or a wake effect still on screen.
    std::function<bool()> effectLeftovers;                    // false
    std::function<void()> clearEffectWindows;                 // nothing
    std::function<void()> sweepLeftoverBlack;                 // nothing
    std::function<void()> hideCustomCovers;                   // nothing
    std::function<void(Seconds)> fadeCustomCovers;            // hides them
    std::function<void()> deactivateCoversRenderer;           // nothing

    // --- Lighting policy ------------------------------------------------------------------------------
    std::function<std::vector<Lit>()> currentLit;             // none
    std::function<void()> resetSceneState;                    // nothing
    // The media window to keep lit and why (activity monitoring's choice); the black-out keeps it.
    std::function<KeptChoice()> chooseKeptWindow;             // none
    std::function<void(const std::optional<WindowInfo>& previous)> dropStaleVideo; // nothing
    std::function<std::optional<WindowInfo>()> keptWindow;    // none
    std::function<void()> refreshAlwaysLitNow;                // nothing
    // Drops every per-black-out lit window (kept, dictation, always lit, extra videos, news) at a wake.
    std::function<void()> clearLitWindows;                    // nothing
    std::function<bool(Point)> litWindowAt;                   // false
    std::function<std::vector<Lit>()> litParts;               // currentLit
    std::function<void(WallTime)> holdSpots;                  // nothing
    std::function<bool(const WindowInfo&, WallTime, const std::string& reason)> lightWindow; // false
    // The lit-window time limit: whether anything besides spots is lit, the owners of always-lit windows,
    // and darkening them.
    std::function<bool()> keptOrAlwaysLit;                    // false
    std::function<std::vector<std::string>()> alwaysLitOwners; // none
    std::function<void()> darkenKeptAndAlwaysLit;             // nothing

    // --- Modes ----------------------------------------------------------------------------------------
    std::function<void()> refreshCustomActions;               // nothing
    std::function<void()> closeCustomPicker;                  // nothing
    std::function<void()> openCustomPicker;                   // nothing
    std::function<void()> pruneCustomReveals;                 // nothing
    std::function<bool()> customRestDark;                     // true
    // The Custom window under a point (screen coordinates) and whether it is marked to vanish.
    std::function<std::optional<std::pair<WindowInfo, bool>>(Point)> customWindowAt; // none
    std::function<std::vector<Rect>()> customWindowFrames;    // none (screen coordinates)
    std::function<void(WallTime, bool force)> revealCustomWindow; // nothing
    std::function<void(const WindowInfo&, WallTime)> updateCustomRevealDrag; // nothing
    std::function<void()> trackActiveWindow;                  // nothing
    std::function<std::optional<std::uint32_t>()> lastActiveWindow; // none
    std::function<std::vector<WindowInfo>(const std::vector<WindowInfo>&, const std::vector<ScreenInfo>&)>
        workFocusLitWindows;                                  // none
    std::function<void(double level)> fadeBlackPanels;       // nothing
    std::function<void(bool away)> workFocusAwayChanged;      // sets the flag and logs
    std::function<bool(Point)> clickHitsLitWindow;            // false
    std::function<void(Point, const std::string& who)> trackPointer; // nothing
    std::function<void(Point)> raiseClickedWindow;            // nothing
    std::function<bool(Point)> noteVideoControlClick;         // false
    std::function<void(WallTime)> updateDragHoverTarget;      // nothing
    std::function<void()> clearDragHoverTargets;              // nothing
    std::function<bool()> windowDragMoveActive;               // false

    // --- Video detection ------------------------------------------------------------------------------
    std::function<void()> moveCenteredBack;                   // nothing
    std::function<void()> recordRestedTime;                   // nothing
    std::function<void()> findKeptVideo;                      // nothing
    std::function<void()> scanExtraVideos;                    // nothing
    std::function<bool()> videoKnown;                         // false
    std::function<bool()> videoScanOwed;                      // false
    std::function<bool()> extraScanOwed;                      // false
    std::function<void()> readBrowserNavTitles;               // nothing
    std::function<void(Point)> handleBrowserBarClick;         // nothing
    std::function<bool(std::uint16_t keyCode)> isPlayerKeyForFrontWindow; // false
    std::function<bool()> moverBusy;                          // false
    std::function<void()> forgetVideoNotFound;                // nothing

    // --- Activity monitoring --------------------------------------------------------------------------
    std::function<std::optional<WindowInfo>()> micKeepsCallsLit; // none
    std::function<void()> startNewsWatch;                     // nothing
    std::function<void()> checkClaudeWaiting;                 // nothing
    std::function<void()> sendPanelsBehindVideo;              // nothing
    std::function<void()> pollNews;                           // nothing
    std::function<void()> updateMediaKeep;                    // nothing
    std::function<void()> chooseCallWindow;                   // nothing
    // Forgets the news pulses and visits of the ended black-out.
    std::function<void()> clearNews;                          // nothing

    // --- Screen edges ---------------------------------------------------------------------------------
    std::function<void()> noteScreenshotToolAtBlackOut;       // nothing
    std::function<void()> resetEdges;                         // nothing
    std::function<bool(Point)> updateDockHold;                // false
    std::function<bool(WallTime, Point)> refreshEdgesState;   // false
    std::function<bool()> launcherOrMenuActive;               // false
    std::function<bool(WallTime)> typedWithinASecond;         // false
    std::function<void()> commandSpaceSeen;                   // nothing
    std::function<bool(std::uint16_t keyCode, std::uint32_t modifiers)> noteCommandSpace; // false
    std::function<void(std::uint16_t keyCode, std::uint32_t modifiers)> handleScreenshotKeys; // nothing
    std::function<void()> screenshotKeysHold;                 // nothing
    // While input is scoped, notes a key typed into an app on a covered screen.
    std::function<void(std::optional<std::uint32_t> window)> frontAppOnCoveredScreen; // nothing
    std::function<void()> updateScreenshotTool;               // nothing
    std::function<void(Seconds)> setScreenshotToolOpen;       // nothing
    std::function<bool()> captureToolOpen;                    // false
    // The processes of the screenshot tool's running apps.
    std::function<std::vector<std::int32_t>()> captureToolProcesses; // none

    // --- Application shell and settings window ----------------------------------------------------------
    std::function<bool()> settingsVisible;                    // false
    std::function<bool()> modalWindowShown;                   // false
    std::function<void()> openSettingsWindow;                 // nothing
    std::function<void()> raiseSettingsAboveBlack;           // nothing
    std::function<void()> askAccessibilityPermission;         // nothing
    std::function<void()> beep;                               // nothing
    std::function<void()> syncSettingsStatus;                 // nothing
    std::function<void()> rebuildCustomPicker;                // nothing
    std::function<bool()> tutorialOnBlackoutStep;             // false
    std::function<void(bool running, const std::string& message)> publishTutorialDemo; // nothing
    std::function<void(bool on)> publishWorkFocusOn;          // nothing
};

} // namespace nokto
