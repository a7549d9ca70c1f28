#pragma once

#include "common/HeroState.h"

#include <optional>
#include <string>

namespace nokto {

// The orb button apart from drawing: its texts by state, its sizes, and how the pointer moves its bezel
// and spark. Coordinates are the button's own points, origin top-left, y downwards.

// How far the spark leans towards a pointer at `hoverAngle` (radians): the angle turned by 50°, brought into
// −180 ... 180, times 0.22, within −14 ... 14 degrees.
double orbSparkOffset(double hoverAngle);

// The pointer state of one button. Every change is reported, so the view redraws only when something moved.
struct OrbMotion {
    bool hovered = false;
    std::optional<double> hoverAngle;
    double sparkOffset = 0;
    double lastHoverTick = 0; // on the animation clock, snapped to the tick grid

    // The pointer left the button; whether anything changed.
    bool pointerLeft();
    // The pointer at (x, y) over a button `side` points square, at time `now`. Without live motion only
    // `hovered` follows; with it, updates come at most max(motionFPS, 24) a second. Whether anything changed.
    bool pointerAt(double x, double y, double side, bool live, int motionFPS, double now);
};

struct OrbTexts {
    std::string title;                 // empty when the pause symbol stands in its place
    bool pauseSymbol = false;
    std::optional<std::string> caption;
    std::string tooltip;               // also the accessibility label; English, before `localized`
    std::string identity;              // "orb.hover.<title>" or "orb.rest.<state>": a change swaps the title

    bool operator==(const OrbTexts&) const = default;
};
// The texts by state; `left` is the countdown's seconds while ready.
OrbTexts orbTexts(HeroState state, int left, bool hovered, const std::optional<std::string>& actionTitle);

struct OrbMetrics {
    double side = 0;         // 1.32 × size
    double titleSize = 0;    // max(22, 0.19 × size) at rest, max(13, 0.105 × size) hovered or with an action
    double captionSize = 0;  // max(0.075 × size, 10)
    double pauseSize = 0;    // 0.2 × size
};
OrbMetrics orbMetrics(double size, bool smallTitle);

} // namespace nokto
