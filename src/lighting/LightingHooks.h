#pragma once

#include "lighting/HUDTree.h"
#include "lighting/LitPart.h"
#include "platform/Clock.h"
#include "platform/Geometry.h"
#include "platform/Screens.h"
#include "common/WindowInfo.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nokto {

// One lit region at a screen edge (menu strip, dock, launcher, screenshot tool) in screen coordinates,
// under its region key ("menu:", "dock:" with an optional ":hidden" suffix, "launcher:", "screenshot:").
struct LitEdgeRegion {
    std::string key;
    Rect rect;
};

// The Keep or Vanish mark of a window in Custom mode.
enum class CustomAction { keep, vanish };

// A vanished Custom window shown for a moment, with its visible pieces in screen coordinates.
struct CustomReveal {
    WindowInfo window;
    std::vector<Rect> pieces;
};

// What Custom mode holds while it runs: its windows front to back, their marks, the reveals, whether it
// runs as an away black-out and whether unmarked windows go dark.
struct CustomScene {
    bool running = false;
    bool away = false;
    bool restDark = true;
    std::vector<WindowInfo> windows;
    std::map<std::uint32_t, CustomAction> actions;
    std::vector<std::pair<std::uint32_t, CustomReveal>> revealed;
    std::set<std::uint32_t> closing; // windows whose Custom going-dark effect runs
};

// How far a raise goes: the window alone, or its app brought to the front as well.
enum class RaiseKind { windowOnly, withApp };

// A window held in the running focus mode for some seconds ("new window", "newly opened app").
struct ModeLightingRequest {
    WindowInfo window;
    std::string who;
    double holdSeconds = 0;
};

// What the lighting policy asks of the overlay, the modes, video detection, activity monitoring, the
// screen edges, the pills and the accessibility reads. Each hook is set by the subsystem that owns the
// service; an unset hook answers the neutral value given beside it, so the lighting works (and is tested)
// before every neighbour exists.
struct LightingHooks {
    // --- Black overlay --------------------------------------------------------------------------------
    // Lays the holes out on the black.
    std::function<void(const std::vector<ScreenInfo>&, const std::vector<Lit>&,
                       const std::optional<WindowStackSnapshot>&)>
        updateOverlay;                                          // nothing
    // Plays a window's lighting transition over the pieces (screen coordinates); returns its cancel action.
    std::function<std::function<void()>(const WindowInfo&, const std::vector<Rect>& pieces, const Rect& frame,
                                        Seconds duration)>
        runAppearTransition;                                    // nothing

    // --- Modes ----------------------------------------------------------------------------------------
    std::function<CustomScene()> customScene;                   // not running
    // The companions (sheets, panels, pop-overs of the same app) of the anchor windows among `windows`.
    std::function<std::vector<WindowInfo>(const std::set<std::uint32_t>& anchors, const std::vector<WindowInfo>& windows)>
        addCompanionWindows;                                    // none
    std::function<bool(const WindowInfo& window, const WindowInfo& of)> isCompanionWindow; // false
    std::function<bool(const std::string& owner)> isUtilityApp; // false
    std::function<void(const ModeLightingRequest&)> restoreModeLighting; // nothing
    std::function<bool()> workFocusAway;                        // false
    std::function<void(const WindowInfo&)> rememberWorkWindow;  // nothing
    std::function<void()> applyWorkFocusLighting;               // nothing
    std::function<void()> refreshCustomActions;                 // nothing
    std::function<void(const WindowInfo&, WallTime)> updateCustomRevealDrag; // nothing
    // Checks a spot raise 0.3 s later inside a scene transaction and logs how it went: the black-out
    // number, the raised window, the windows that hid it and the log suffix.
    std::function<void(int session, const WindowInfo&, const std::vector<WindowInfo>& hiding, const std::string& suffix)>
        raiseSpotlightWindow;                                   // nothing
    // Whether a pop-up menu of the raw window records holds the point (top-left origin).
    std::function<bool(WindowPoint)> popUpMenuAt;               // false

    // --- Video detection ------------------------------------------------------------------------------
    std::function<bool(const WindowInfo&, const std::vector<WindowInfo>&)> windowFillsScreenOrTile; // false
    std::function<bool(std::int32_t pid)> isBrowserPID;        // false
    std::function<bool(const std::string& bundleID)> isBrowserBundle; // false
    // A browser window whose bars rest keeps only its page lit.
    std::function<LitPart(const LitPart&)> restBarsPart;        // unchanged
    // The windows whose video stays lit, each with its lit video rectangle (screen coordinates).
    std::function<std::vector<std::pair<WindowInfo, Rect>>()> litVideoRects; // none
    std::function<void()> moveCenteredBack;                     // nothing

    // --- Activity monitoring --------------------------------------------------------------------------
    std::function<bool(std::int32_t pid)> inActiveCall;         // false
    std::function<void()> chooseCallWindow;                     // nothing
    std::function<bool(std::int32_t pid)> isAgentAppPID;        // false
    std::function<bool()> micInUse;                             // false

    // --- Screen edges ---------------------------------------------------------------------------------
    std::function<std::vector<LitEdgeRegion>()> litRegions;     // none
    std::function<bool()> systemUIInUse;                        // false
    std::function<void(WallTime)> updateLoweredBands;           // nothing
    // A band is revealed or a screenshot area is lit.
    std::function<bool()> edgeRevealed;                         // false

    // --- Blackout lifecycle ---------------------------------------------------------------------------
    std::function<double()> secondsSinceInput;                  // infinity
    std::function<WallTime()> lastRealKey;                      // distant past
    std::function<bool()> dictationHUDOnScreen;                 // false

    // --- Pills and pins -------------------------------------------------------------------------------
    std::function<void()> hideKeptWindowPill;                   // nothing
    std::function<void()> hideAgentReviewPill;                  // nothing
    std::function<void(WallTime)> placeKeptWindowPill;          // nothing
    std::function<std::set<std::uint32_t>()> pinnedIDs;         // none

    // --- Accessibility --------------------------------------------------------------------------------
    // The element tree of the process's window at these bounds, read within the deadline.
    std::function<std::optional<HUDNode>(std::int32_t pid, const WindowRect& bounds)> hudWindowTree; // none
    // Raises another app's window, and with `withApp` brings its app forward. False when no element matches.
    std::function<bool(const WindowInfo&, RaiseKind)> raiseWindow; // false
};

} // namespace nokto
