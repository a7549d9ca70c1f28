#pragma once

#include "platform/Clock.h"
#include "platform/Geometry.h"
#include "platform/Screens.h"
#include "platform/Value.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace nokto {

// The overlay's share of a lowered band: its level and the top strip that stays at the usual level.
struct BandLevel {
    int level = 100;
    double menuHeight = 0;
    friend bool operator==(const BandLevel&, const BandLevel&) = default;
};

// What the screen edges ask back of the hub: the black's state and mode, the covered screens, the current
// window scene, the capture hold and the scoped input it keeps, and the re-layout of the lit parts.
class EdgesHub {
public:
    virtual ~EdgesHub() = default;

    // --- The black and its mode ---------------------------------------------------------------------------
    virtual bool isBlackShown() const = 0;
    // A focus mode runs with its key monitors installed.
    virtual bool focusExitsLive() = 0;
    // No band is lowered: see-through black, Work Focus stepped away, Custom fallen back to its away black.
    virtual bool bandsHeldUp() const = 0;
    virtual std::vector<ScreenInfo> coveredScreens() const = 0;
    // Whether the person counts as resting (no input for the idle threshold).
    virtual bool rested() = 0;

    // --- The window scene ---------------------------------------------------------------------------------
    virtual bool hasWindowScene() const = 0;
    // Runs the body inside a scene transaction (not fresh, maintained, not recovering).
    virtual void inWindowScene(const std::function<void()>& body) = 0;
    // The raw records of the current scene's window list, when a scene is open.
    virtual std::optional<Value::Array> sceneSystemRecords() const = 0;
    virtual bool pointOnSystemCanvas(Point point) = 0;
    // The frame (screen coordinates) of the first window of a process in the scene, else in a fresh read.
    virtual std::optional<Rect> firstWindowFrameOf(std::int32_t pid) = 0;
    virtual void applyLitScene() = 0;

    // --- The lit set ----------------------------------------------------------------------------------------
    // Follow on hover: drops the spots lit less than 0.6 s ago on the way to the dock or a launcher; whether
    // any went.
    virtual bool dropFreshlyHoveredSpots(WallTime now) = 0;
    // Typing into a launcher, a menu or a system canvas is no real key.
    virtual void forgetLastRealKey() = 0;
    virtual Seconds lastRealKey() const = 0; // uptime
    // The time of the last accepted launcher shortcut.
    virtual WallTime lastLauncherPress() const = 0;
    virtual void setLastLauncherPress(WallTime at) = 0;
    // The overlay's lowered levels and suppressed holes, and the Custom covers' levels per covered screen.
    virtual void setLoweredBands(const std::map<std::uint32_t, BandLevel>& levels,
                                 const std::map<std::uint32_t, std::vector<Rect>>& suppressedHoles,
                                 const std::vector<std::pair<Rect, BandLevel>>& coverLevels) = 0;

    // --- Capture hold ---------------------------------------------------------------------------------------
    // Uptime, so a clock set back neither lengthens nor ends the hold.
    virtual std::optional<Seconds> captureStart() const = 0;
    virtual void setCaptureStart(std::optional<Seconds> start) = 0;
    virtual Seconds captureUntil() const = 0;
    virtual void setCaptureUntil(Seconds until) = 0;

    // --- Scoped input ---------------------------------------------------------------------------------------
    virtual bool inputScoped() const = 0;
    virtual std::vector<Rect> scopedFrames() const = 0;
    // Uptime, as the idle measure reads it.
    virtual void noteCoveredInput(Seconds at) = 0;
    struct FrontOnCovered {
        Seconds at = distantPast;
        bool on = true;
    };
    virtual FrontOnCovered frontOnCovered() const = 0;
    virtual void setFrontOnCovered(FrontOnCovered answer) = 0;
    virtual std::optional<std::int32_t> lastFrontApp() const = 0;
    // This program's own window by number, its key window else its main window, while the program is active.
    virtual std::optional<Rect> ownWindowFrame(std::optional<std::uint32_t> window) const = 0;
    virtual bool ownAppActive() const = 0;
};

} // namespace nokto
