/*
 * Works out what the orb button shows, without drawing. The pointer functions change the hover
 * state and report whether a redraw is due; texts and sizes are computed from their arguments
 * alone.
 */
#include "ui/OrbMotion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace nokto {

// A pointer to the right (0°) gives 50 × 0.22 = 11. One to the left (180°) gives 230, wrapped to
// −130, then −28.6, held at −14.
double orbSparkOffset(double hoverAngle) {
    double a = hoverAngle * 180 / std::numbers::pi + 50;
    while (a > 180)
        a -= 360;
    while (a < -180)
        a += 360;
    return std::clamp(a * 0.22, -14.0, 14.0);
}

bool OrbMotion::pointerLeft() {
    const bool changed = hovered || hoverAngle || sparkOffset != 0;
    hovered = false;
    hoverAngle.reset();
    sparkOffset = 0;
    return changed;
}

bool OrbMotion::pointerAt(double x, double y, double side, bool live, int motionFPS, double now) {
    bool changed = !hovered;
    hovered = true;
    if (!live)
        return changed;
    const double interval = 1.0 / std::max(motionFPS, 24);
    if (now - lastHoverTick < interval)
        return changed;
    // Snapping to the grid keeps a late event from delaying the next: at 25 a second, an event at
    // 0.05 s counts as 0.04, so the next may come at 0.08, not 0.09.
    lastHoverTick = interval * std::floor(now / interval);
    const double angle = std::atan2(y - side / 2, x - side / 2);
    const double spark = orbSparkOffset(angle);
    changed = changed || hoverAngle != angle || sparkOffset != spark;
    hoverAngle = angle;
    sparkOffset = spark;
    return changed;
}

OrbTexts orbTexts(HeroState state, int left, bool hovered, const std::optional<std::string>& actionTitle) {
    OrbTexts t;
    std::string resting, hover, caption;
    switch (state) {
    case HeroState::ready: {
        char countdown[32];
        // Seconds are padded to two digits: 125 gives 2:05.
        std::snprintf(countdown, sizeof countdown, "%d:%02d", left / 60, left % 60);
        resting = countdown;
        hover = t.tooltip = "Black out now";
        caption = "Click to black out";
        break;
    }
    case HeroState::black:
        resting = "Black";
        hover = t.tooltip = "Wake now";
        caption = "Click to wake";
        break;
    case HeroState::paused:
        hover = t.tooltip = "Resume";
        caption = "Click to resume";
        break;
    case HeroState::permission:
        resting = "Allow";
        hover = t.tooltip = "Allow…";
        caption = "one switch";
        break;
    }
    // At rest the pause symbol wins even over an action title, and the title stays empty.
    t.pauseSymbol = state == HeroState::paused && !hovered;
    if (!t.pauseSymbol)
        t.title = actionTitle ? *actionTitle : hovered ? hover : resting;
    if (!hovered && !actionTitle)
        t.caption = caption;
    // The resting identity leaves the title out, so a countdown step changes the digits without
    // counting as a new title.
    t.identity = hovered ? "orb.hover." + t.title : "orb.rest." + std::string(rawValue(state));
    return t;
}

OrbMetrics orbMetrics(double size, bool smallTitle) {
    OrbMetrics m;
    m.side = 1.32 * size;
    // The floors hold up to a size of about 124 for the small title and 116 for the large; at 200
    // they are 21 and 38.
    m.titleSize = smallTitle ? std::max(13.0, 0.105 * size) : std::max(22.0, 0.19 * size);
    m.captionSize = std::max(0.075 * size, 10.0);
    m.pauseSize = 0.2 * size;
    return m;
}

} // namespace nokto
