// The one-line status report written to the log on request.
#include "common/StatusLine.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace nokto {

namespace {

const char* boolText(bool value) { return value ? "true" : "false"; }

// Cuts towards zero, so 12.9 gives "12" and -0.5 gives "0"; NaN and both infinities give "0" as
// well.
std::string wholeSeconds(double seconds) {
    if (!std::isfinite(seconds))
        return "0";
    // Past the range of a 64-bit count (no news ever) the largest count stands in.
    if (seconds >= 9.2e18)
        return std::to_string(INT64_MAX);
    // Both limits lie just inside the 64-bit range of about 9.22e18, so the cast below cannot
    // overflow, which would be undefined behaviour.
    if (seconds <= -9.2e18)
        return std::to_string(INT64_MIN);
    return std::to_string(static_cast<long long>(std::trunc(seconds)));
}

// Widens signed and unsigned 32-bit ids to one type, so that a single number list serves both; the
// set hands them over in ascending order.
template <typename Number>
std::vector<long long> numbersOf(const std::set<Number>& values) {
    return std::vector<long long>(values.begin(), values.end());
}

} // namespace

std::string bracketList(const std::vector<long long>& numbers) {
    std::string out = "[";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += std::to_string(numbers[i]);
    }
    return out + "]";
}

std::string quotedText(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // The backslash is escaped along with the quote, so that an escaped quote can be told from
        // the closing one: a"b is written "a\"b".
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string bracketList(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += quotedText(texts[i]);
    }
    return out + "]";
}

std::string shortestDecimal(double value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char text[64];
    const double magnitude = std::fabs(value);
    // Fixed notation serves zero and magnitudes from 1e-4 up to, but not including, 2 to the power
    // 53, which keeps its length well within the buffer: 25 stays fixed, 0.00005 becomes "5e-05".
    const bool exponential = magnitude != 0 && (magnitude < 1e-4 || magnitude >= 9007199254740992.0);
    const auto result = std::to_chars(text, text + sizeof text, value,
                                      exponential ? std::chars_format::scientific : std::chars_format::fixed);
    // The conversion writes no terminating zero, so the text must end at the returned pointer.
    std::string out(text, result.ptr);
    // The shortest fixed form of 25 is "25", which becomes "25.0"; an exponent form is left alone.
    if (!exponential && out.find('.') == std::string::npos)
        out += ".0";
    return out;
}

// Sets print in ascending order, lists in the order they were filled. Media names are joined bare,
// while monitors and microphone users are quoted.
std::string StatusLine::text() const {
    std::string line = "status: idle " + wholeSeconds(idleSeconds);
    line += "s, enabled ";
    line += boolText(enabled);
    line += ", monitors off " + bracketList(std::vector<std::string>(monitorsOff.begin(), monitorsOff.end()));
    line += ", media ";
    if (mediaAppNames.empty())
        line += "none";
    for (std::size_t i = 0; i < mediaAppNames.size(); ++i)
        line += (i > 0 ? ", " : "") + mediaAppNames[i];
    line += ", audio pids " + bracketList(numbersOf(audioPIDs));
    line += ", display-assertion pids " + bracketList(numbersOf(displayAssertionPIDs));
    line += ", mic " + bracketList(micUsers);
    line += ", awake held ";
    line += boolText(awakeHeld);
    line += ", stayAwake ";
    line += boolText(stayAwake);
    line += " (held ";
    line += boolText(stayAwakeHeld);
    line += "), accessibility ";
    line += boolText(accessibilityTrusted);
    line += ", video " + video.value_or("-");
    line += ", overlay ";
    line += boolText(overlayShown);
    line += ", pinned " + bracketList(numbersOf(pinnedIDs));
    line += "; " + audioSummary;
    return line;
}

} // namespace nokto
