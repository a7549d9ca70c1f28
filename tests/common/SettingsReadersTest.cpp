/*
 * Checks the functions that turn raw stored settings into the values the program acts on:
 * switches, the wake effect, the stream layout, rested time and duration texts. Each test puts a
 * raw Value under a key in the simulated defaults, calls a reader and compares the result,
 * including values of the wrong type or out of range. Rested time is bound to a calendar day, so
 * the test that relies on day keys fixes the time zone first. The duration texts work on plain
 * numbers and use no store.
 */
#include "common/SettingsReaders.h"

#include "backends/sim/SimAppearance.h"
#include "backends/sim/SimDefaults.h"
#include "backends/sim/SimRunLoop.h"
#include "backends/sim/SimWorkspace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>

namespace nokto {
namespace {
namespace settings_readers_test {

class SettingsReadersTest : public ::testing::Test {
protected:
    // Must stay declared before the defaults, which are built from it; members are built in this
    // order and destroyed in reverse.
    SimRunLoop runLoop;
    SimDefaults defaults{runLoop};
};

// The validation of single entries is checked with the table; these readers are derived from entries.
struct BoolCase {
    const char* name;
    // A std::function lets readers with different names sit in one table and be called the same
    // way.
    std::function<bool(const Defaults&)> reader;
    const char* key;
    Value stored;
    bool expected;
};

TEST_F(SettingsReadersTest, DerivedBooleanReadersGiveTheirDefaultForAbsentOrMistypedValues) {
    // A text decides the trigger only if it is exactly "hover". "Hover", a number and an absent
    // value all count as a click and give true, so case matters and a bad value falls back to the
    // default.
    const BoolCase cases[] = {
        {"videoOnly absent", effectiveVideoOnly, "videoOnly", Value(), true},
        {"videoOnly off", effectiveVideoOnly, "videoOnly", Value(false), false},
        {"pill absent", effectiveShowKeptWindowPill, "showKeptWindowPill", Value(), false},
        {"followTrigger absent", followOnClick, "followTrigger", Value(), true},
        {"followTrigger hover", followOnClick, "followTrigger", Value("hover"), false},
        {"followTrigger Hover", followOnClick, "followTrigger", Value("Hover"), true},
        {"followTrigger number", followOnClick, "followTrigger", Value(3), true},
    };
    for (const auto& c : cases) {
        defaults.set(c.key, c.stored);
        EXPECT_EQ(c.reader(defaults), c.expected) << c.name;
        // Several rows share a key, so each one clears up after itself and the next does not
        // depend on the order of the table.
        defaults.remove(c.key);
    }
}

TEST_F(SettingsReadersTest, GPUPixelBudgetIsTheValidatedEntryAsAFloat) {
    // Both expected figures are powers of two, which a float holds exactly, so a plain comparison
    // will do. Stored 1000 is below the minimum and is raised to 262144 instead of being replaced
    // by the default.
    EXPECT_EQ(effectiveFXGPUMaxPixels(defaults), 4194304.0);
    defaults.set("fxGPUMaxPixels", Value(1000));
    EXPECT_EQ(effectiveFXGPUMaxPixels(defaults), 262144.0);
}

// A trial effect goes before the stored one, and reduced motion is applied to whichever was
// chosen. It turns animated effects into fade but leaves instant alone: a trial of eclipse gives
// fade even though instant is stored.
TEST_F(SettingsReadersTest, WakeEffectFollowsTrialStoredNameAndReducedMotion) {
    using enum WakeEffect;
    struct Case {
        const char* name;
        Value stored;
        std::optional<WakeEffect> trial;
        MotionPreference motion;
        WakeEffect expected;
    };
    const Case cases[] = {
        {"absent", Value(), std::nullopt, MotionPreference::full, fade},
        {"melt", Value("melt"), std::nullopt, MotionPreference::full, melt},
        {"Melt is no name", Value("Melt"), std::nullopt, MotionPreference::full, fade},
        {"a number", Value(3), std::nullopt, MotionPreference::full, fade},
        {"melt, reduced motion", Value("melt"), std::nullopt, MotionPreference::reduced, fade},
        {"instant, reduced motion", Value("instant"), std::nullopt, MotionPreference::reduced, instant},
        {"trial wins", Value("melt"), blackhole, MotionPreference::full, blackhole},
        {"trial, reduced motion", Value("instant"), eclipse, MotionPreference::reduced, fade},
        {"instant trial, reduced motion", Value("melt"), instant, MotionPreference::reduced, instant},
    };
    // One appearance serves all rows, since each sets the motion switch and the stored value anew.
    // The preference is read back through motionPreference, so that step is tested along with the
    // reader.
    SimAppearance appearance(runLoop);
    for (const auto& c : cases) {
        defaults.set("wakeEffect", c.stored);
        appearance.setReducesMotion(c.motion == MotionPreference::reduced);
        EXPECT_EQ(effectiveWakeEffect(defaults, c.trial, motionPreference(appearance)), c.expected) << c.name;
    }
}

TEST_F(SettingsReadersTest, TextReadersTakeNumbersAsTheirDecimalText) {
    EXPECT_EQ(effectiveStreamLayout(defaults), "video");
    defaults.set("streamLayout", Value("videoChat"));
    EXPECT_EQ(effectiveStreamLayout(defaults), "videoChat");
    // Numbers are turned into text without checking that they name a layout: 7 becomes "7" and 2.5
    // becomes "2.5". A Boolean is not taken as text and gives the default.
    defaults.set("streamLayout", Value(7));
    EXPECT_EQ(effectiveStreamLayout(defaults), "7");
    defaults.set("streamLayout", Value(2.5));
    EXPECT_EQ(effectiveStreamLayout(defaults), "2.5");
    defaults.set("streamLayout", Value(true));
    EXPECT_EQ(effectiveStreamLayout(defaults), "video");
}

// Runs with the process time zone set to UTC, because the day a moment belongs to depends on the
// zone, and puts the old zone back afterwards.
class RestedTimeTest : public SettingsReadersTest {
protected:
    void SetUp() override {
        // The value is copied into a string before setenv runs, since the pointer from getenv may
        // not outlive that call.
        const char* tz = std::getenv("TZ");
        m_savedTZ = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the changed variable; the same is needed after it is
        // restored.
        tzset();
    }
    void TearDown() override {
        if (m_savedTZ)
            setenv("TZ", m_savedTZ->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // Empty when TZ was not set at all, in which case it is unset again. Setting it to some text
    // would not be the same, as an unset TZ means the system's own zone.
    std::optional<std::string> m_savedTZ;
};

TEST_F(RestedTimeTest, DayKeyAndTodaysRest) {
    const WallTime noon = 1796126400.0; // 2026-12-01 12:00 UTC
    EXPECT_EQ(restedDayKey(noon), "2026-12-01");
    // Exactly 24 hours earlier is noon on the day before, which here also crosses into another
    // month.
    EXPECT_EQ(restedDayKey(noon - 86400), "2026-11-30");

    struct Case {
        const char* name;
        Value day;
        Value seconds;
        double expected;
    };
    // The seconds count only if the stored day is today's key. 80000 would be a valid amount, but
    // under yesterday's day it gives 0. An amount that is negative, infinite or longer than a day
    // gives 0 and is not cut down to a limit.
    const Case cases[] = {
        {"nothing stored", Value(), Value(), 0},
        {"today", Value("2026-12-01"), Value(125.5), 125.5},
        {"today as number text", Value("2026-12-01"), Value("90"), 90},
        {"today, unreadable seconds", Value("2026-12-01"), Value("lots"), 0},
        {"yesterday", Value("2026-11-30"), Value(80000.0), 0},
        {"today, more than a day", Value("2026-12-01"), Value(1e12), 0},
        {"today, infinite", Value("2026-12-01"), Value(std::numeric_limits<double>::infinity()), 0},
        {"today, negative", Value("2026-12-01"), Value(-3.0), 0},
    };
    for (const auto& c : cases) {
        defaults.set("restedDay", c.day);
        defaults.set("restedSeconds", c.seconds);
        EXPECT_EQ(restedSecondsToday(defaults, noon), c.expected) << c.name;
    }
}

TEST_F(SettingsReadersTest, TotalRestFallsBackToTheDaysFigure) {
    struct Case {
        const char* name;
        Value total;
        Value day;
        double expected;
    };
    // The day's figure is used only when no total is stored. A total that is present but negative,
    // huge, infinite or of the wrong type gives 0, although the day's 10 seconds are there. The
    // fallback is validated as well, so -10 gives 0.
    const Case cases[] = {
        {"nothing stored", Value(), Value(), 0},
        {"total", Value(5000.0), Value(10.0), 5000},
        {"older store", Value(), Value(10.0), 10},
        {"older store, negative", Value(), Value(-10.0), 0},
        {"negative total", Value(-1.0), Value(10.0), 0},
        {"total of the wrong type", Value(Value::Data{}), Value(10.0), 0},
        {"infinite total", Value(std::numeric_limits<double>::infinity()), Value(10.0), 0},
        {"huge total", Value(1e300), Value(10.0), 0},
    };
    for (const auto& c : cases) {
        defaults.set("restedTotalSeconds", c.total);
        defaults.set("restedSeconds", c.day);
        EXPECT_EQ(restedTotalSeconds(defaults), c.expected) << c.name;
    }
}

TEST(DurationTextTest, ShortAndCompactForms) {
    struct Case {
        double seconds;
        const char* shortText;
        const char* compactText;
    };
    // The short form cuts off fractions and the compact one rounds: 59.6 is "59 s" but "1m". The
    // short form stays in hours and keeps a zero part, while the compact one goes on to days and
    // drops it: 190800 seconds are 53 hours, so "53 h 0 min" and "2d 5h". A negative length keeps
    // its sign only in the short form, and infinity reads as zero in both.
    const Case cases[] = {
        {0, "0 s", "0s"},
        {45, "45 s", "45s"},
        {59.6, "59 s", "1m"},
        {59.9, "59 s", "1m"},
        {720, "12 min", "12m"},
        {3600, "1 h 0 min", "1h"},
        {7500, "2 h 5 min", "2h 5m"},
        {12000, "3 h 20 min", "3h 20m"},
        {172800, "48 h 0 min", "2d"},
        {190800, "53 h 0 min", "2d 5h"},
        {-5, "-5 s", "0s"},
        {std::numeric_limits<double>::infinity(), "0 s", "0s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortDurationText(c.seconds), c.shortText) << c.seconds;
        EXPECT_EQ(compactDurationText(c.seconds), c.compactText) << c.seconds;
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
