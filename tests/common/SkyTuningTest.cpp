#include "backends/sim/SimDefaults.h"
#include "backends/sim/SimRunLoop.h"
#include "common/SkyTuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace nokto {
namespace {
namespace sky_tuning_test {

// The stored drift rate is taken only within 1 to 240 a second: anything else would give the sky's frames
// an interval of zero, a negative one or none, so it reads as absent and the caller's rate (at least 24)
// applies.
TEST(SkyTuningTest, TheDriftRateIsTakenOnlyWithinItsBounds) {
    struct Case {
        std::optional<Value> stored;
        int fps;
        double rate;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases{
        {std::nullopt, 30, 30},  {std::nullopt, 10, 24},    {Value(90.0), 30, 90},    {Value(std::int64_t{45}), 10, 45},
        {Value(0.0), 30, 30},    {Value(-5.0), 60, 60},     {Value(1e9), 10, 24},     {Value(inf), 60, 60},
        {Value(std::nan("")), 60, 60}, {Value(240.0), 30, 240}, {Value(1.0), 30, 1}, {Value("90"), 30, 30},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(i);
        SimRunLoop loop;
        SimDefaults defaults(loop);
        if (k.stored)
            defaults.set("skyDriftFPS", *k.stored);
        const SkyTuning tuning = readSkyTuning(defaults);
        EXPECT_DOUBLE_EQ(skyAnimationRate(tuning, k.fps), k.rate);
        EXPECT_TRUE(std::isfinite(skyAnimationRate(tuning, k.fps)));
    }
}

TEST(SkyTuningTest, MoreThanOneTwinkleGroupMeansTwo) {
    const std::vector<std::pair<std::optional<std::int64_t>, int>> cases{
        {std::nullopt, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 2}, {-4, 1}};
    for (const auto& [stored, groups] : cases) {
        SimRunLoop loop;
        SimDefaults defaults(loop);
        if (stored)
            defaults.set("skyTwinkleGroups", Value(*stored));
        EXPECT_EQ(readSkyTuning(defaults).twinkleGroups, groups) << stored.value_or(-99);
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
