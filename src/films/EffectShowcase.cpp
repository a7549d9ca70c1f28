/*
 * Lays out one showcase cycle as a chain of end times and answers what a given cycle time shows:
 * caption, progress and darkness. The cycle must come from EffectShowcaseCycle::of, since the
 * queries only compare against the stored times. With a scaled length of 0.4 s, dark ends at 1.1,
 * black at 2.2 and the cycle at 2.7.
 */
#include "films/EffectShowcase.h"

#include "films/FilmTiming.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace nokto {

namespace {

constexpr double awakeBefore = 0.7;
constexpr double pureBlack = 1.1;
constexpr double awakeAfter = 0.5;

double scaledLength(WakeEffect effect, double speed) {
    // Factors are relative to a speed of 0.4, so a speed of 0.8 doubles the first one; effects
    // without factors last exactly the speed.
    if (const auto factors = durationFactors(effect))
        return speed / 0.4 * factors->first;
    return speed;
}

// Where a standing sample rests, as a share of the scaled length after the first awake phase.
double stillTime(WakeEffect effect, double d) {
    // The 0.7 in these cases equals awakeBefore and has to change with it. A fade with d = 0.4
    // rests at 0.916, just over halfway into the darkening.
    switch (effect) {
    case WakeEffect::instant: return d + 1.2;
    case WakeEffect::fade: return 0.54 * d + 0.7;
    case WakeEffect::dissolve: return 0.52 * d + 0.7;
    case WakeEffect::snap: return 0.48 * d + 0.7;
    case WakeEffect::melt: return 0.5 * d + 0.7;
    case WakeEffect::tv: return 0.55 * d + 0.7;
    case WakeEffect::ink: return 0.48 * d + 0.7;
    case WakeEffect::eclipse: return 0.55 * d + 0.7;
    case WakeEffect::blackhole: return 0.48 * d + 0.7;
    }
    return d + 0.7;
}

} // namespace

EffectShowcaseCycle EffectShowcaseCycle::of(WakeEffect effect, double speed) {
    EffectShowcaseCycle cycle;
    cycle.d = scaledLength(effect, speed);
    cycle.b = awakeBefore + cycle.d;
    cycle.e = cycle.b + pureBlack;
    cycle.c = cycle.e + awakeAfter;
    cycle.still = stillTime(effect, cycle.d);
    return cycle;
}

std::string_view EffectShowcaseCycle::caption(WakeEffect effect, double t) const {
    if (t < awakeBefore)
        return "AWAKE";
    if (effect != WakeEffect::instant && t < b)
        return "GOING DARK";
    if (t < e)
        return "PURE OLED BLACK";
    return "AWAKE";
}

double EffectShowcaseCycle::progress(double t) const { return clamp01(t / std::max(c, 0.01)); }

double EffectShowcaseCycle::darkness(WakeEffect effect, double t) const {
    if (t < awakeBefore || t >= e)
        return 0;
    // Returning here also keeps a zero length out of the division below. With d = 0.4, t = 0.9
    // gives 0.5.
    if (effect == WakeEffect::instant || t >= b || !(d > 0))
        return 1;
    return clamp01((t - awakeBefore) / d);
}

double EffectShowcaseCycle::runningTime(Seconds now, Seconds origin, int fps) const {
    const double rate = showcaseFrameRate(fps);
    // Frames are counted from the origin before wrapping: at 30 fps and a 2.7 s cycle, 2.75 s
    // becomes frame 82, or 2.733 s, and wraps to about 0.033 s.
    const double q = std::floor(std::max(0.0, now - origin) * rate) / rate;
    return std::fmod(q, std::max(c, 0.01));
}

std::string showcaseTimeText(WakeEffect effect, double speed) {
    if (effect == WakeEffect::instant)
        return "0.00s";
    char text[32];
    std::snprintf(text, sizeof text, "%.2fs", EffectShowcaseCycle::of(effect, speed).d);
    return text;
}

std::string showcaseTimePill(WakeEffect effect, double speed, int motionFPS) {
    return showcaseTimeText(effect, speed) + " · " + std::to_string(showcaseFrameRate(motionFPS)) + " Hz";
}

int showcaseFrameRate(int motionFPS) { return std::max(24, motionFPS); }

void EffectPreviewEpoch::playRecorded(Seconds date, bool manual, bool activeSlide) {
    // The distance counts in both directions, so a date 0.5 s before or after the origin keeps the
    // cycle and one 0.7 s away restarts it.
    if (activeSlide && !manual && std::abs(m_origin - date) <= 0.6)
        return;
    m_origin = date;
}

} // namespace nokto
