#include "common/SettingsReaders.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <ctime>

namespace nokto {

namespace {

// Shortest decimal text of a number, as the store writes a number read as text ("2.5", "300").
std::string numberText(double d) {
    std::array<char, 64> buffer{};
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), d);
    return std::string(buffer.data(), result.ptr);
}

// Number text with leading blanks, as the store's lenient read accepts it; nothing when no number leads.
std::optional<double> leadingNumber(const std::string& text) {
    std::size_t start = text.find_first_not_of(" \t\n\r");
    if (start == std::string::npos)
        return std::nullopt;
    const char* first = text.data() + start;
    if (*first == '+')
        ++first;
    double d = 0;
    auto result = std::from_chars(first, text.data() + text.size(), d);
    if (result.ec != std::errc())
        return std::nullopt;
    return d;
}

// Keeps an integer cast defined for any finite input.
double clampForCast(double d) {
    if (!std::isfinite(d))
        return 0;
    return std::clamp(d, -1e15, 1e15);
}

} // namespace

std::optional<bool> storedBoolean(const Defaults& defaults, const std::string& key) {
    Value v = defaults.value(key);
    if (auto b = v.asBool())
        return b;
    if (auto d = v.asDouble()) {
        if (*d == 0.0)
            return false;
        if (*d == 1.0)
            return true;
    }
    return std::nullopt;
}

std::optional<std::int64_t> storedWholeNumber(const Defaults& defaults, const std::string& key) {
    return defaults.value(key).asInteger();
}

std::optional<double> storedFloat(const Defaults& defaults, const std::string& key) {
    return defaults.value(key).asDouble();
}

std::optional<std::string> storedText(const Defaults& defaults, const std::string& key) {
    Value v = defaults.value(key);
    if (const std::string* s = v.stringPtr())
        return *s;
    if (v.kind() == Value::Kind::integer)
        return std::to_string(*v.asInteger());
    if (auto d = v.asDouble())
        return numberText(*d);
    return std::nullopt;
}

double storedFloatOrZero(const Defaults& defaults, const std::string& key) {
    Value v = defaults.value(key);
    if (auto d = v.asDouble())
        return *d;
    if (auto b = v.asBool())
        return *b ? 1.0 : 0.0;
    if (const std::string* s = v.stringPtr())
        return leadingNumber(*s).value_or(0.0);
    return 0.0;
}

bool storedBoolOrTrue(const Defaults& defaults, const std::string& key) {
    return storedBoolean(defaults, key).value_or(true);
}

bool storedBool(const Defaults& defaults, const std::string& key) {
    return storedBoolean(defaults, key).value_or(false);
}

bool modeSwitch(const Defaults& defaults, const std::string& key) { return storedBool(defaults, key); }

bool effectiveVideoOnly(const Defaults& defaults) { return storedBoolOrTrue(defaults, "videoOnly"); }

bool videoOption(const Defaults& defaults, const std::string& key) { return storedBool(defaults, key); }

bool wakeOption(const Defaults& defaults, const std::string& key) { return storedBool(defaults, key); }

bool effectiveShowKeptWindowPill(const Defaults& defaults) { return storedBool(defaults, "showKeptWindowPill"); }

bool followOnClick(const Defaults& defaults) {
    auto trigger = storedText(defaults, "followTrigger");
    return !trigger || *trigger != "hover";
}

std::string effectiveStreamLayout(const Defaults& defaults) {
    return storedText(defaults, "streamLayout").value_or("video");
}

MotionPreference motionPreference(const Workspace& workspace) {
    return workspace.reducesMotion() ? MotionPreference::reduced : MotionPreference::full;
}

WakeEffect effectiveWakeEffect(const Defaults& defaults, std::optional<WakeEffect> trialWakeEffect,
                               MotionPreference motion) {
    WakeEffect effect = trialWakeEffect ? *trialWakeEffect
                                        : wakeEffectFromRaw(storedText(defaults, "wakeEffect").value_or(""))
                                              .value_or(WakeEffect::fade);
    if (motion == MotionPreference::reduced && effect != WakeEffect::instant)
        return WakeEffect::fade;
    return effect;
}

double effectiveEffectSeconds(const Defaults& defaults) {
    auto seconds = storedFloat(defaults, "effectSeconds");
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0.0 || *seconds > maxEffectSeconds)
        return 0.4;
    return *seconds;
}

std::int64_t effectiveIdleSeconds(const Defaults& defaults) {
    auto seconds = storedWholeNumber(defaults, "idleSeconds");
    if (!seconds || *seconds < 1)
        return 300;
    return *seconds;
}

std::int64_t effectiveMediaAwakeMinutes(const Defaults& defaults) {
    return storedWholeNumber(defaults, "mediaAwakeMinutes").value_or(-1);
}

std::int64_t frameRateSetting(const Defaults& defaults) {
    return storedWholeNumber(defaults, "frameRate").value_or(0);
}

double effectiveFXGPUMaxPixels(const Defaults& defaults) {
    constexpr std::int64_t floor = 262144;
    auto pixels = storedWholeNumber(defaults, "fxGPUMaxPixels");
    if (!pixels)
        return 4194304.0;
    return static_cast<double>(std::max(*pixels, floor));
}

double effectiveWorkFocusShade(const Defaults& defaults) {
    auto shade = storedFloat(defaults, "workFocusShade");
    if (shade && (*shade == 0.5 || *shade == 0.75))
        return *shade;
    return 1.0;
}

std::int64_t effectiveWorkFocusMinutes(const Defaults& defaults) {
    auto minutes = storedWholeNumber(defaults, "workFocusMinutes");
    if (minutes && (*minutes == 25 || *minutes == 50 || *minutes == 90))
        return *minutes;
    return 0;
}

std::set<std::string> storedStringSet(const Defaults& defaults, const std::string& key) {
    std::set<std::string> entries;
    std::string text = storedText(defaults, key).value_or("");
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            entries.insert(text.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

std::string restedDayKey(WallTime date) {
    std::time_t t = static_cast<std::time_t>(std::floor(clampForCast(date)));
    std::tm local{};
    localtime_r(&t, &local);
    std::array<char, 32> buffer{};
    std::size_t n = std::strftime(buffer.data(), buffer.size(), "%Y-%m-%d", &local);
    return std::string(buffer.data(), n);
}

double restedSecondsToday(const Defaults& defaults, WallTime now) {
    auto day = storedText(defaults, "restedDay");
    if (!day || *day != restedDayKey(now))
        return 0.0;
    double seconds = storedFloatOrZero(defaults, "restedSeconds");
    if (!std::isfinite(seconds) || seconds < 0.0 || seconds > maxRestedSecondsToday)
        return 0.0;
    return seconds;
}

double restedTotalSeconds(const Defaults& defaults) {
    // A store written before the total was kept holds only the day's figure.
    const char* key = defaults.value("restedTotalSeconds").isMissing() ? "restedSeconds" : "restedTotalSeconds";
    double seconds = storedFloatOrZero(defaults, key);
    if (!std::isfinite(seconds) || seconds < 0.0 || seconds > maxRestedTotalSeconds)
        return 0.0;
    return seconds;
}

std::string shortDurationText(Seconds seconds) {
    auto s = static_cast<std::int64_t>(clampForCast(seconds));
    if (s < 60)
        return std::to_string(s) + " s";
    if (s < 3600)
        return std::to_string(s / 60) + " min";
    return std::to_string(s / 3600) + " h " + std::to_string((s / 60) % 60) + " min";
}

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

void storeWorkFocusEndsAt(Defaults& defaults, std::optional<WallTime> end) {
    if (end)
        defaults.set("workFocusEndsAt", Value(*end));
    else
        defaults.set("workFocusEndsAt", Value(0));
}

} // namespace nokto
