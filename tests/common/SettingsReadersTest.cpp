#include "common/SettingsReaders.h"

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

class SettingsReadersTest : public ::testing::Test {
protected:
    SimRunLoop runLoop;
    SimDefaults defaults{runLoop};
};

struct BoolCase {
    const char* name;
    std::function<bool(const Defaults&)> reader;
    const char* key;
    Value stored;
    bool expected;
};

TEST_F(SettingsReadersTest, BooleanReadersGiveTheirDefaultForAbsentOrMistypedValues) {
    auto boolOrTrue = [](const char* k) { return [k](const Defaults& d) { return storedBoolOrTrue(d, k); }; };
    auto boolOrFalse = [](const char* k) { return [k](const Defaults& d) { return storedBool(d, k); }; };
    const BoolCase cases[] = {
        {"enabled absent", boolOrTrue("enabled"), "enabled", Value(), true},
        {"enabled text yes", boolOrTrue("enabled"), "enabled", Value("yes"), true},
        {"enabled false", boolOrTrue("enabled"), "enabled", Value(false), false},
        {"enabled number 0", boolOrTrue("enabled"), "enabled", Value(0), false},
        {"enabled number 2", boolOrTrue("enabled"), "enabled", Value(2), true},
        {"enabled real 0.5", boolOrTrue("enabled"), "enabled", Value(0.5), true},
        {"stayAwake data", boolOrTrue("stayAwake"), "stayAwake", Value(Value::Data{{1}}), true},
        {"keepLastUsed absent", boolOrFalse("keepLastUsed"), "keepLastUsed", Value(), false},
        {"keepLastUsed number 1", boolOrFalse("keepLastUsed"), "keepLastUsed", Value(1), true},
        {"keepCallsLit text true", boolOrFalse("keepCallsLit"), "keepCallsLit", Value("true"), false},
        {"focusMode on", [](const Defaults& d) { return modeSwitch(d, "focusMode"); }, "focusMode", Value(true), true},
        {"videoOnly absent", effectiveVideoOnly, "videoOnly", Value(), true},
        {"videoOnly off", effectiveVideoOnly, "videoOnly", Value(false), false},
        {"centerVideo absent", [](const Defaults& d) { return videoOption(d, "centerVideo"); }, "centerVideo", Value(), false},
        {"allMedia on", [](const Defaults& d) { return wakeOption(d, "allMedia"); }, "allMedia", Value(true), true},
        {"pill absent", effectiveShowKeptWindowPill, "showKeptWindowPill", Value(), false},
        {"followTrigger absent", followOnClick, "followTrigger", Value(), true},
        {"followTrigger hover", followOnClick, "followTrigger", Value("hover"), false},
        {"followTrigger Hover", followOnClick, "followTrigger", Value("Hover"), true},
        {"followTrigger number", followOnClick, "followTrigger", Value(3), true},
    };
    for (const auto& c : cases) {
        defaults.set(c.key, c.stored);
        EXPECT_EQ(c.reader(defaults), c.expected) << c.name;
        defaults.remove(c.key);
    }
}

struct NumberCase {
    const char* name;
    std::function<double(const Defaults&)> reader;
    const char* key;
    Value stored;
    double expected;
};

TEST_F(SettingsReadersTest, NumericReadersValidateAndClamp) {
    const double inf = std::numeric_limits<double>::infinity();
    auto idle = [](const Defaults& d) { return static_cast<double>(effectiveIdleSeconds(d)); };
    auto media = [](const Defaults& d) { return static_cast<double>(effectiveMediaAwakeMinutes(d)); };
    auto frame = [](const Defaults& d) { return static_cast<double>(frameRateSetting(d)); };
    auto minutes = [](const Defaults& d) { return static_cast<double>(effectiveWorkFocusMinutes(d)); };
    const NumberCase cases[] = {
        {"idle absent", idle, "idleSeconds", Value(), 300},
        {"idle 2.5 is no whole number", idle, "idleSeconds", Value(2.5), 300},
        {"idle whole real", idle, "idleSeconds", Value(120.0), 120},
        {"idle text", idle, "idleSeconds", Value("60"), 300},
        {"idle 1", idle, "idleSeconds", Value(1), 1},
        {"idle 0", idle, "idleSeconds", Value(0), 300},
        {"idle negative", idle, "idleSeconds", Value(-20), 300},
        {"effect absent", effectiveEffectSeconds, "effectSeconds", Value(), 0.4},
        {"effect 1.5", effectiveEffectSeconds, "effectSeconds", Value(1.5), 1.5},
        {"effect whole number", effectiveEffectSeconds, "effectSeconds", Value(2), 2},
        {"effect 0", effectiveEffectSeconds, "effectSeconds", Value(0.0), 0},
        {"effect negative", effectiveEffectSeconds, "effectSeconds", Value(-1.0), 0.4},
        {"effect infinite", effectiveEffectSeconds, "effectSeconds", Value(inf), 0.4},
        {"effect not a number", effectiveEffectSeconds, "effectSeconds", Value(std::nan("")), 0.4},
        {"effect huge", effectiveEffectSeconds, "effectSeconds", Value(1e9), 0.4},
        {"effect bool", effectiveEffectSeconds, "effectSeconds", Value(true), 0.4},
        {"media absent", media, "mediaAwakeMinutes", Value(), -1},
        {"media 30", media, "mediaAwakeMinutes", Value(30), 30},
        {"media negative kept", media, "mediaAwakeMinutes", Value(-5), -5},
        {"frameRate absent", frame, "frameRate", Value(), 0},
        {"frameRate 120", frame, "frameRate", Value(120), 120},
        {"gpu absent", effectiveFXGPUMaxPixels, "fxGPUMaxPixels", Value(), 4194304},
        {"gpu small", effectiveFXGPUMaxPixels, "fxGPUMaxPixels", Value(1000), 262144},
        {"gpu negative", effectiveFXGPUMaxPixels, "fxGPUMaxPixels", Value(-4), 262144},
        {"gpu large", effectiveFXGPUMaxPixels, "fxGPUMaxPixels", Value(8000000), 8000000},
        {"shade absent", effectiveWorkFocusShade, "workFocusShade", Value(), 1.0},
        {"shade 0.5", effectiveWorkFocusShade, "workFocusShade", Value(0.5), 0.5},
        {"shade 0.75", effectiveWorkFocusShade, "workFocusShade", Value(0.75), 0.75},
        {"shade 0.6", effectiveWorkFocusShade, "workFocusShade", Value(0.6), 1.0},
        {"minutes absent", minutes, "workFocusMinutes", Value(), 0},
        {"minutes 25", minutes, "workFocusMinutes", Value(25), 25},
        {"minutes 90", minutes, "workFocusMinutes", Value(90.0), 90},
        {"minutes 30", minutes, "workFocusMinutes", Value(30), 0},
    };
    for (const auto& c : cases) {
        defaults.set(c.key, c.stored);
        EXPECT_EQ(c.reader(defaults), c.expected) << c.name;
        defaults.remove(c.key);
    }
}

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
    SimWorkspace workspace(runLoop);
    for (const auto& c : cases) {
        defaults.set("wakeEffect", c.stored);
        workspace.setReducesMotion(c.motion == MotionPreference::reduced);
        EXPECT_EQ(effectiveWakeEffect(defaults, c.trial, motionPreference(workspace)), c.expected) << c.name;
    }
}

TEST_F(SettingsReadersTest, TextReadersTakeNumbersAsTheirDecimalText) {
    EXPECT_EQ(effectiveStreamLayout(defaults), "video");
    defaults.set("streamLayout", Value("videoChat"));
    EXPECT_EQ(effectiveStreamLayout(defaults), "videoChat");
    defaults.set("streamLayout", Value(7));
    EXPECT_EQ(effectiveStreamLayout(defaults), "7");
    defaults.set("streamLayout", Value(2.5));
    EXPECT_EQ(effectiveStreamLayout(defaults), "2.5");
    defaults.set("streamLayout", Value(true));
    EXPECT_EQ(effectiveStreamLayout(defaults), "video");
}

TEST_F(SettingsReadersTest, LineListsDropEmptyLinesAndKeepBlanks) {
    EXPECT_TRUE(storedStringSet(defaults, "alwaysLitApps").empty());
    defaults.set("alwaysLitApps", Value("a\n\nb\n b\na\n"));
    EXPECT_EQ(storedStringSet(defaults, "alwaysLitApps"), (std::set<std::string>{"a", "b", " b"}));
    defaults.set("messageApps", Value(""));
    EXPECT_TRUE(storedStringSet(defaults, "messageApps").empty());
    EXPECT_FALSE(defaults.value("messageApps").isMissing()); // its users then watch no app
}

class RestedTimeTest : public SettingsReadersTest {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        m_savedTZ = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (m_savedTZ)
            setenv("TZ", m_savedTZ->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::optional<std::string> m_savedTZ;
};

TEST_F(RestedTimeTest, DayKeyAndTodaysRest) {
    const WallTime noon = 1796126400.0; // 2026-12-01 12:00 UTC
    EXPECT_EQ(restedDayKey(noon), "2026-12-01");
    EXPECT_EQ(restedDayKey(noon - 86400), "2026-11-30");

    struct Case {
        const char* name;
        Value day;
        Value seconds;
        double expected;
    };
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

TEST_F(SettingsReadersTest, WorkFocusEndIsWrittenAsSecondsOrZero) {
    storeWorkFocusEndsAt(defaults, 1796126400.5);
    EXPECT_EQ(defaults.value("workFocusEndsAt"), Value(1796126400.5));
    storeWorkFocusEndsAt(defaults, std::nullopt);
    EXPECT_EQ(defaults.value("workFocusEndsAt").kind(), Value::Kind::integer);
    EXPECT_EQ(defaults.value("workFocusEndsAt").asInteger(), 0);
}

} // namespace
} // namespace nokto
