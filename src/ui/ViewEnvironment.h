#pragma once

// The view kit (src/ui/): painted Qt widgets shared by every window: the night palette and fonts, the sky,
// the orb's drawing, rows, chips, switches and buttons, and the environment values a window hands down. It takes
// values and signals and knows no subsystem; the views in the view/ folders and src/settings/ use it.

#include "platform/Clock.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace nokto {

// The conditions a window decides once for all its views, handed down the widget tree: each value is the
// one set by the nearest ancestor (the widget itself included), or its default.
struct EnvironmentValues {
    bool plain = false;          // flat drawing: no glows, sheens, blur, grain or hover light
    bool calm = false;           // no pointer-driven light, quieter motion
    int motionFPS = 60;          // frame rate of timeline-driven animations
    int hostScreenMaxFPS = 0;    // highest refresh rate of the window's screen; 0 for none
    bool oledImmersed = false;   // the screens are black now and the window does not draw flat
    bool flat = false;           // glass draws its flat fallback
    bool compact = false;        // setting rows use their compact layout
    std::function<void()> recordActivity = [] {}; // controls call it on every interaction
    bool reduceMotion = false;   // the desktop's Reduce Motion preference
    double scale = 1;            // logical points to pixels: the settings zoom, 1 elsewhere
    const Clock* clock = nullptr; // the animation clock; none means the process's steady clock
};

// What one widget sets for its subtree; a value left empty is inherited.
struct EnvironmentOverrides {
    std::optional<bool> plain, calm;
    std::optional<int> motionFPS, hostScreenMaxFPS;
    std::optional<bool> oledImmersed, flat, compact;
    std::optional<std::function<void()>> recordActivity;
    std::optional<bool> reduceMotion;
    std::optional<double> scale;
    std::optional<const Clock*> clock;
};

namespace ViewEnvironment {
// The values `widget` sees.
EnvironmentValues resolve(const QWidget* widget);
// Moves on whenever what a widget sees may have changed (values set, a widget that set some gone, a widget
// moved under another parent): values resolved at the same count still hold.
std::uint64_t generation();
// Changes what `widget` sets for its subtree and tells every widget below it (and itself) of the change.
void modify(QWidget* widget, const std::function<void(EnvironmentOverrides&)>& change);
// The event every widget of a subtree receives when an environment value above it changed.
int changeEventType();
} // namespace ViewEnvironment

// The clock animations read: the environment's, or a steady clock of the process.
const Clock& animationClock(const EnvironmentValues& values);

} // namespace nokto
