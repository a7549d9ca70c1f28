/*
 * Answers questions about the settings that take more than one stored value or some
 * interpretation, and words durations for display. The readers fetch from Defaults on every call
 * and keep no state, so their answers follow the store. Day keys and durations pass through
 * clampForCast before they become integers.
 */
#include "common/SettingsReaders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>

namespace nokto {

namespace {

// Keeps an integer cast defined for any finite input.
double clampForCast(double d) {
    // NaN would pass through std::clamp unchanged, and casting it to an integer is undefined. The
    // bound of 1e15 lies well inside 64 bits.
    if (!std::isfinite(d))
        return 0;
    return std::clamp(d, -1e15, 1e15);
}

} // namespace

bool effectiveVideoOnly(const Defaults& defaults) { return settings::videoOnly.read(defaults); }

bool readsOtherAppsElements(const Defaults& defaults) {
    return settings::spotlight.read(defaults) || effectiveVideoOnly(defaults);
}

bool effectiveShowKeptWindowPill(const Defaults& defaults) {
    return settings::showKeptWindowPill.read(defaults);
}

// Any text other than "hover" counts as click, unknown words included.
bool followOnClick(const Defaults& defaults) { return settings::followTrigger.read(defaults) != "hover"; }

std::string effectiveStreamLayout(const Defaults& defaults) { return settings::streamLayout.read(defaults); }

MotionPreference motionPreference(const Appearance& appearance) {
    return appearance.reducesMotion() ? MotionPreference::reduced : MotionPreference::full;
}

WakeEffect storedWakeEffect(const Defaults& defaults) {
    return wakeEffectFromRaw(settings::wakeEffect.read(defaults)).value_or(WakeEffect::fade);
}

WakeEffect effectiveWakeEffect(const Defaults& defaults, std::optional<WakeEffect> trialWakeEffect,
                               MotionPreference motion) {
    // A trial effect wins over the stored one, yet reduced motion still applies to it; `instant`
    // is left alone.
    const WakeEffect effect = trialWakeEffect.value_or(storedWakeEffect(defaults));
    if (motion == MotionPreference::reduced && effect != WakeEffect::instant)
        return WakeEffect::fade;
    return effect;
}

double effectiveFXGPUMaxPixels(const Defaults& defaults) {
    return static_cast<double>(settings::fxGPUMaxPixels.read(defaults));
}

std::string restedDayKey(WallTime date) {
    // Floor, not truncation, keeps moments before 1970 in the right second: -0.5 becomes -1, not
    // 0. The day is the local one, so the key changes at local midnight.
    std::time_t t = static_cast<std::time_t>(std::floor(clampForCast(date)));
    std::tm local{};
    localtime_r(&t, &local);
    std::array<char, 32> buffer{};
    std::size_t n = std::strftime(buffer.data(), buffer.size(), "%Y-%m-%d", &local);
    return std::string(buffer.data(), n);
}

double restedSecondsToday(const Defaults& defaults, WallTime now) {
    // A figure left from another day reads as 0 without being erased.
    auto day = settings::restedDay.stored(defaults);
    if (!day || *day != restedDayKey(now))
        return 0.0;
    return settings::restedSeconds.read(defaults);
}

double restedTotalSeconds(const Defaults& defaults) {
    // Being stored decides, not being nonzero: a total stored as 0 stays 0.
    const auto& total = settings::restedTotalSeconds;
    // The older store's day figure is held to the total's bounds.
    const double seconds =
        total.isStored(defaults) ? total.stored(defaults) : settings::restedSeconds.stored(defaults);
    return total.validated(seconds);
}

// Fractions are cut off and hours run on past a day: 59.9 gives "59 s", 90000 gives "25 h 0 min".
std::string shortDurationText(Seconds seconds) {
    auto s = static_cast<std::int64_t>(clampForCast(seconds));
    if (s < 60)
        return std::to_string(s) + " s";
    if (s < 3600)
        return std::to_string(s / 60) + " min";
    return std::to_string(s / 3600) + " h " + std::to_string((s / 60) % 60) + " min";
}

// Rounds to whole seconds first, so 59.6 gives "1m". Larger units then drop the rest: 5400 gives
// "1h 30m", 90000 gives "1d 1h".
std::string compactDurationText(Seconds seconds) {
    auto s = static_cast<std::int64_t>(std::round(clampForCast(seconds)));
    if (s < 0)
        return "0s";
    if (s < 60)
        return std::to_string(s) + "s";
    if (s < 3600)
        return std::to_string(s / 60) + "m";
    if (s < 86400) {
        std::int64_t h = s / 3600;
        std::int64_t m = (s / 60) % 60;
        return m == 0 ? std::to_string(h) + "h" : std::to_string(h) + "h " + std::to_string(m) + "m";
    }
    std::int64_t d = s / 86400;
    std::int64_t r = (s / 3600) % 24;
    return r == 0 ? std::to_string(d) + "d" : std::to_string(d) + "d " + std::to_string(r) + "h";
}

} // namespace nokto
