#pragma once

#include "platform/Clock.h"
#include "platform/Geometry.h"
#include "platform/Screens.h"
#include "common/WakeEffect.h"
#include "lighting/LitBy.h"
#include "scene/SceneEffect.h"
#include "common/WindowInfo.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

// One of the program's own windows as the scene sees it: the settings window, pickers, pills, panels.
struct OwnWindow {
    std::uint32_t number = 0;
    std::string title;
    Rect frame; // screen coordinates
    int level = 0;
    bool visible = false;
    bool isStatusItem = false; // the window of the status item's button
};

// Running counters of the overlay's checks of backing order.
struct BackingOrderStats {
    long sampled = 0;
    long ordered = 0;
    long skipped = 0;
};

// What the scene engine asks of the overlay, the lighting policy, the modes, the exits and the shell. Each
// hook is set by the subsystem that owns the service; an unset hook answers what is given beside it (the
// controller's own state where it exists, else a neutral value), so the scene engine works and is tested
// before every neighbour is wired.
struct SceneHooks {
    // Logging; unset writes to the application log.
    std::function<void(const std::string&)> log;

    // Black overlay.
    std::function<bool()> overlayShown;                    // false
    std::function<bool()> overlaySeeThrough;               // false
    std::function<void(bool)> setSeeThrough;               // nothing
    // Whether a window number is one of the overlay's, the covers', the Custom covers' or a pill's own
    // windows: these never count as occluders and their moves never touch the geometry.
    std::function<bool(std::uint32_t)> ownsWindow;         // false
    std::function<std::vector<OwnWindow>()> ownWindows;    // none
    std::function<BackingOrderStats()> backingOrderStats;  // zeros
    std::function<void(const std::vector<Rect>& rects, const std::vector<Rect>& coveredFrames)>
        showCustomCovers;                                  // nothing
    // Plays a window's going-dark transition over the pieces (screen coordinates); returns its cancel action.
    // Unset: the transition ends at once.
    std::function<std::function<void()>(const WindowInfo& window, const std::vector<Rect>& pieces,
                                        const Rect& frame, Seconds duration, std::function<void()> done)>
        runWindowTransition;

    // Application core.
    std::function<bool()> screenLocked;                    // blackout.screenLocked
    std::function<bool()> displaysAsleep;                  // blackout.displaysAsleep
    std::function<std::vector<ScreenInfo>()> coveredScreens; // every screen
    std::function<void(std::optional<std::string>)> publishProtectionFailure; // nothing
    std::function<void()> refreshStatusIcon;               // nothing

    // Effects: the effect a window goes dark with and the length of its going-dark phase.
    std::function<WakeEffect()> effectiveWakeEffect;       // the stored effect (no trial running)
    std::function<Seconds(WakeEffect)> goingDarkSeconds;   // the effect's going-dark phase of "effectSeconds"

    // Activity: the periodic work of the main tick, after the tick has chosen its speed and counted.
    std::function<void()> tickBody;                        // nothing

    // Blackout lifecycle.
    std::function<int()> session;                          // blackout.session
    std::function<void(const std::string&)> dismiss;       // Controller::dismiss
    std::function<void()> clearEntryRetryContext;          // nothing
    std::function<bool()> focusExitsLive;                  // Controller::focusExitsLive
    std::function<double()> secondsSinceKeyboardActivity;  // infinity
    std::function<WallTime()> lastNews;                    // distant past

    // Lighting policy. `applyLitScene` must only set `scene.geometryNeedsLayout` while `scene.sceneBatching`.
    std::function<void()> applyLitScene;                   // nothing
    std::function<bool(const WindowInfo&, LitBy endingReason)> isLitBesides; // false
    std::function<std::vector<Rect>(const WindowInfo&)> transitionCovers; // none
    std::function<void()> checkKeptWindow;
    std::function<void()> litBesidesVideo;
    std::function<void()> relayOnCoversChange;
    std::function<std::vector<Rect>()> customCoverRects;   // none
    std::function<bool()> nothingElseLit;                  // true: no active window, no Work Focus beside
    std::function<void()> centerKeptWindow;                // nothing

    // Modes.
    std::function<bool()> customRunning;                   // blackout.customRunning
    std::function<void(bool alwaysRelay, bool force)> refreshCustomCovers;
    std::function<bool()> workFocusOn;                     // blackout.workFocus.on
    std::function<void()> applyWorkFocusLighting;
    std::function<void(bool force)> followPointer;
    std::function<void()> updateWindowDrag;
    std::function<void(WallTime now)> pointerMotionTick;
    std::function<bool()> beginWindowDragTracking;         // false
    std::function<void()> startPointerMotion;              // stops the pulses when nothing moves
    std::function<bool()> customPickerShown;               // false

    // The kept window and its video, while a centred video window slides back.
    std::function<std::optional<WindowInfo>()> keptWindow;  // none
    std::function<void(const WindowInfo&)> setKeptWindow;
    std::function<void(const WindowInfo& previous)> dropStaleVideo;
    std::function<int()> cropGeneration;                   // 0
    std::function<bool()> cropVideoOnly;                   // the crop policy's "Only the video"
    std::function<std::string()> cropLayout;               // the crop policy's stream layout
    std::function<void(std::uint32_t, std::optional<WindowRect>)> setChat; // a window's chat column, or none
    std::function<void()> findKeptVideo;

    // Clicks on a lit video's player controls.
    std::function<bool()> leftMouseDown;                   // false
    std::function<std::optional<std::pair<std::uint32_t, std::int32_t>>()> lastVideoControlWindow; // none
    std::function<WallTime()> videoControlGraceUntil;      // distant past
    std::function<std::optional<WindowInfo>(Point)> litWindowAt; // none

    // Video and activity.
    std::function<void()> updateDictationLighting;
    std::function<void()> newsUnattendedPeek;
    std::function<void(WallTime now)> restBrowserBars;
    // The Custom and news kinds of going-dark effects keep their tables with their owners.
    std::function<bool(SceneEffectKind, std::uint32_t id)> effectClosing; // false
    std::function<void(SceneEffectKind, std::uint32_t id)> finishEffect; // nothing
    std::function<bool()> newsLitEmpty;                    // true

    // Screen edges.
    std::function<void(WallTime now)> revealEdgeAtPointer;
    std::function<bool()> activeCaptureOverlay;            // false
    std::function<std::vector<std::int32_t>()> captureToolPIDs;   // none
    std::function<std::vector<std::int32_t>()> pillCursorLeavePIDs; // none
};

} // namespace nokto
