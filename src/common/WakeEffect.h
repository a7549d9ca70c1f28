#pragma once

#include "common/FXGPUKind.h"
#include "platform/Clock.h"

#include <array>
#include <optional>
#include <string_view>

namespace nokto {

// The effects that animate going dark and waking, in the order the settings list them. The raw values are
// stored under "wakeEffect" and name the effect in log lines.
enum class WakeEffect { instant, fade, dissolve, snap, melt, tv, ink, eclipse, blackhole };

inline constexpr std::array<WakeEffect, 9> allWakeEffects = {
    WakeEffect::instant, WakeEffect::fade, WakeEffect::dissolve, WakeEffect::snap,      WakeEffect::melt,
    WakeEffect::tv,      WakeEffect::ink,  WakeEffect::eclipse,  WakeEffect::blackhole,
};

// The effect for a stored text, compared exactly; none for any other text (callers reading the setting
// then use fade).
std::optional<WakeEffect> wakeEffectFromRaw(std::string_view raw);

std::string_view rawValue(WakeEffect effect);

// The name the settings window shows; it differs from the raw value for melt, tv and ink.
std::string_view title(WakeEffect effect);

// How much longer than the chosen length an effect runs: `first` going dark, `second` waking.
struct DurationFactors {
    double first = 1;
    double second = 1;
    friend bool operator==(const DurationFactors&, const DurationFactors&) = default;
};

// None for instant and fade, which run for the chosen length both ways.
std::optional<DurationFactors> durationFactors(WakeEffect effect);

// The lengths of a window transition for a base length: `first` for a window going dark, `second` for one
// coming back.
struct PhaseDurations {
    Seconds first = 0;
    Seconds second = 0;
};

PhaseDurations phaseDurations(WakeEffect effect, Seconds base);

// The renderer's kind for an effect; none for instant, which draws nothing worth a GPU pass.
std::optional<FXGPUKind> gpuKind(WakeEffect effect);

} // namespace nokto
