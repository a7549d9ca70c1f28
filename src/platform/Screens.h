#pragma once

#include "platform/Geometry.h"
#include "platform/Subscription.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

// One connected display, as the system lists it.
struct ScreenInfo {
    std::uint32_t displayNumber = 0;      // the system's display number; stable while connected
    Rect frame;                           // screen coordinates
    Rect visibleFrame;                    // the frame without panels, docks and menu strips
    std::string name;                     // the system's name of the display (model name)
    std::optional<std::string> uuid;      // a stable identity across reconnects, when the display has one
    double scale = 1.0;                   // device pixels per point
    double refreshRate = 60.0;            // the current mode's rate, in Hz
    std::vector<double> refreshRates;     // the rates the display offers, ascending
    bool builtIn = false;
    friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

// The displays, in the system's order: the first one defines the coordinate origin.
class Screens {
public:
    virtual ~Screens() = default;
    virtual std::vector<ScreenInfo> screens() const = 0;
    // Whether the displays are asleep (powered down by the system), when that can be read.
    virtual std::optional<bool> displaysAsleep() const = 0;
    // Reads the displays' power state again where the system sends no notice when it changes; a change is
    // told as the workspace's screensDidSleep or screensDidWake. The logic calls it on its ticks while the
    // black is shown.
    virtual void checkDisplaysPower() {}
    // Whether `checkDisplaysPower` has anything to read: false where notices tell every change, or where
    // the power cannot be read at all.
    virtual bool displaysPowerNeedsReading() const { return false; }
    // Told on the main thread after the screen list or a screen's parameters changed.
    virtual SubscriptionId onScreensChanged(std::function<void()> handler) = 0;
    virtual void unsubscribe(SubscriptionId id) = 0;
};

// The height of the first screen's frame, the reference of coordinate conversion; 0 without screens.
inline double firstScreenHeight(const std::vector<ScreenInfo>& screens) {
    return screens.empty() ? 0.0 : screens.front().frame.height;
}

} // namespace nokto
