#include "common/WakeEffect.h"

#include <algorithm>

namespace nokto {

namespace {

struct Entry {
    std::string_view raw;
    std::string_view title;
    std::optional<DurationFactors> factors;
    std::optional<FXGPUKind> kind;
};

// One row per effect, in declaration order.
constexpr std::array<Entry, 9> entries = {{
    {"instant", "Instant", std::nullopt, std::nullopt},
    {"fade", "Fade", std::nullopt, FXGPUKind::fade},
    {"dissolve", "Dissolve", DurationFactors{0.9, 1.2}, FXGPUKind::dissolve},
    {"snap", "Snap", DurationFactors{1.25, 1.75}, FXGPUKind::snap},
    {"melt", "Fluid", DurationFactors{1.35, 1.85}, FXGPUKind::melt},
    {"tv", "Aperture", DurationFactors{1.0, 1.3}, FXGPUKind::tv},
    // The renderer's own ink kind looks different; the wake effect ink is the burn.
    {"ink", "Burn", DurationFactors{1.2, 1.8}, FXGPUKind::burn},
    {"eclipse", "Eclipse", DurationFactors{1.35, 2.1}, FXGPUKind::eclipse},
    {"blackhole", "Black Hole", DurationFactors{1.25, 1.95}, FXGPUKind::blackhole},
}};

const Entry& entry(WakeEffect effect) { return entries[static_cast<std::size_t>(effect)]; }

} // namespace

std::optional<WakeEffect> wakeEffectFromRaw(std::string_view raw) {
    for (WakeEffect effect : allWakeEffects)
        if (entry(effect).raw == raw)
            return effect;
    return std::nullopt;
}

std::string_view rawValue(WakeEffect effect) { return entry(effect).raw; }

std::string_view title(WakeEffect effect) { return entry(effect).title; }

std::optional<DurationFactors> durationFactors(WakeEffect effect) { return entry(effect).factors; }

PhaseDurations phaseDurations(WakeEffect effect, Seconds base) {
    const std::optional<DurationFactors> factors = durationFactors(effect);
    if (!factors)
        return {base, base};
    // The caps hold for the default length of 0.4 s; other lengths scale the capped values.
    const double scale = base / 0.4;
    return {std::min(factors->first * 0.5, 0.8) * scale, std::min(factors->second * 0.5, 0.4) * scale};
}

std::optional<FXGPUKind> gpuKind(WakeEffect effect) { return entry(effect).kind; }

} // namespace nokto
