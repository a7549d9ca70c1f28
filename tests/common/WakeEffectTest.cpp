/*
 * Checks the wake effect catalogue and the lookups around it. Each effect is followed from its raw
 * text to its title, duration factors and GPU kind, and raw text and raw numbers are turned back
 * into values. The phase durations are then worked out from an effect and a base time.
 */
#include "common/WakeEffect.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace nokto {
namespace {
namespace wake_effect_test {

TEST(WakeEffectTest, CatalogueListsEveryEffectInOrder) {
    struct Row {
        WakeEffect effect;
        std::string raw;
        std::string title;
        std::optional<DurationFactors> factors;
        // These numbers do not follow the catalogue order, so reordering the effects must not
        // renumber the GPU kinds. Instant has no kind at all.
        std::optional<int> gpuRaw;
    };
    const Row rows[] = {
        {WakeEffect::instant, "instant", "Instant", std::nullopt, std::nullopt},
        {WakeEffect::fade, "fade", "Fade", std::nullopt, 4},
        {WakeEffect::dissolve, "dissolve", "Dissolve", DurationFactors{0.9, 1.2}, 5},
        {WakeEffect::snap, "snap", "Snap", DurationFactors{1.25, 1.75}, 0},
        {WakeEffect::melt, "melt", "Fluid", DurationFactors{1.35, 1.85}, 2},
        {WakeEffect::tv, "tv", "Aperture", DurationFactors{1.0, 1.3}, 6},
        {WakeEffect::ink, "ink", "Burn", DurationFactors{1.2, 1.8}, 1},
        {WakeEffect::eclipse, "eclipse", "Eclipse", DurationFactors{1.35, 2.1}, 3},
        {WakeEffect::blackhole, "blackhole", "Black Hole", DurationFactors{1.25, 1.95}, 7},
    };
    // Stops the test on a size mismatch, since the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(allWakeEffects.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(allWakeEffects[i], row.effect);
        EXPECT_EQ(rawValue(row.effect), row.raw);
        EXPECT_EQ(title(row.effect), row.title);
        EXPECT_EQ(wakeEffectFromRaw(row.raw), row.effect);
        EXPECT_EQ(durationFactors(row.effect), row.factors);
        const std::optional<FXGPUKind> kind = gpuKind(row.effect);
        // Reports a kind that is present on one side only; the values are compared below only when
        // both exist.
        EXPECT_EQ(kind.has_value(), row.gpuRaw.has_value());
        if (kind && row.gpuRaw) {
            EXPECT_EQ(static_cast<int>(*kind), *row.gpuRaw);
        }
    }
}

// Matching is case-sensitive and does not trim blanks. Titles are not accepted either: Fluid is
// the title of melt, not its raw value.
TEST(WakeEffectTest, OnlyExactRawValuesNameAnEffect) {
    for (const char* text : {"", "Melt", "FADE", "fade ", " instant", "Fluid", "black hole", "burn"})
        EXPECT_EQ(wakeEffectFromRaw(text), std::nullopt) << '"' << text << '"';
}

TEST(WakeEffectTest, PhaseDurationsCapTheFactorsThenScaleByTheBase) {
    struct Row {
        WakeEffect effect;
        Seconds base;
        Seconds first;
        Seconds second;
    };
    // With factors, the first phase is the first factor times the base times 1.25: snap at 0.4
    // gives 1.25 x 0.4 x 1.25 = 0.625. The second phase comes out equal to the base in these rows,
    // however large its factor. Effects without factors use the base for both.
    const Row rows[] = {
        {WakeEffect::instant, 0.4, 0.4, 0.4},   {WakeEffect::fade, 0.7, 0.7, 0.7},
        {WakeEffect::dissolve, 0.4, 0.45, 0.4}, {WakeEffect::snap, 0.4, 0.625, 0.4},
        {WakeEffect::melt, 0.4, 0.675, 0.4},    {WakeEffect::tv, 0.4, 0.5, 0.4},
        {WakeEffect::ink, 0.4, 0.6, 0.4},       {WakeEffect::eclipse, 0.4, 0.675, 0.4},
        {WakeEffect::blackhole, 0.4, 0.625, 0.4}, {WakeEffect::eclipse, 0.8, 1.35, 0.8},
        {WakeEffect::snap, 0.2, 0.3125, 0.2},   {WakeEffect::fade, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(rawValue(row.effect)) + " " + std::to_string(row.base));
        const PhaseDurations d = phaseDurations(row.effect, row.base);
        EXPECT_NEAR(d.first, row.first, 1e-12);
        EXPECT_NEAR(d.second, row.second, 1e-12);
    }
}

// Raw values 0 and 8 are accepted, while 9 and negative numbers give nothing.
TEST(WakeEffectTest, GpuKindsFromRawValues) {
    EXPECT_EQ(fxGPUKindFromRaw(0), FXGPUKind::snap);
    EXPECT_EQ(fxGPUKindFromRaw(8), FXGPUKind::ink);
    for (int raw : {9, 200, -1})
        EXPECT_EQ(fxGPUKindFromRaw(raw), std::nullopt) << raw;
    // No wake effect draws with the renderer's own ink.
    for (WakeEffect effect : allWakeEffects)
        EXPECT_NE(gpuKind(effect), FXGPUKind::ink);
}

} // namespace
} // anonymous namespace
} // namespace nokto
