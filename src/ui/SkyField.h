#pragma once

#include <map>
#include <optional>
#include <vector>

namespace nokto {

// The rules of the star-field sky, apart from drawing: where the stars are, how they twinkle, how the
// depths shift with the pointer and the window, and which stars swell near the pointer. Positions are in
// points with the origin at the top-left, y growing downwards.

struct SkyStar {
    double x0 = 0;   // in strip coordinates: the strip starts 10 points left of the view
    double y = 0;
    double r = 0;    // radius
    float a0 = 1;    // base opacity
    bool warm = false; // warm white (1, 0.85, 0.7) instead of white
    int depth = 0;   // 0 ... 2
    std::optional<int> hero; // the first eight stars are heroes, drawn and twinkled one by one
};

// The stars of a live sky for a strip W wide (the view's width + 20) and H high.
std::vector<SkyStar> makeSkyStars(int count, double W, double H);

// How many stars a live sky shows: half of them (whole-number division) when minimal.
int liveStarCount(int count, bool minimal);

// A twinkle: an opacity moving from `from` to `to` and back forever on an ease-in-ease-out curve, each leg
// lasting `duration`, started `offset` seconds into its cycle. Its value `t` seconds after the sky's start.
struct Twinkle {
    double from = 1, to = 1, duration = 1, offset = 0;
    double opacityAt(double t) const;
};
// The twinkle of the baked stars of depth d and group k.
Twinkle groupTwinkle(int depth, int group);
// The twinkle of hero star i.
Twinkle heroTwinkle(const SkyStar& star, int i);

struct Shift {
    double dx = 0, dy = 0;
};
// How far the plane of `depth` slides against the pointer's offset from the centre of a view w × h: up to
// 3, 6 and 9 points.
Shift planeShift(int depth, double px, double py, double w, double h);
// How far the field of `depth` moves against the window's offset from the centre of its screen's visible
// area: up to 6, 12 and 18 points. Frames are (x, y, width, height), y downwards.
struct Frame {
    double x = 0, y = 0, width = 0, height = 0;
};
Shift windowShift(int depth, const Frame& window, const Frame& visible);

// The stars that swell with the pointer at (px, py), by index, each with 1 − D / 140 for a distance D
// below 140 points (measured from the star's place in the view, x0 − 10).
std::map<int, double> swellAmounts(const std::vector<SkyStar>& stars, double px, double py);
// Whether a swollen star's spark must be updated for its new amount: it has no spark yet, or the amount
// moved by more than 0.04 from the previous one (0 when it was not swollen).
bool sparkNeedsUpdate(bool hasSpark, double previous, double amount);

} // namespace nokto
