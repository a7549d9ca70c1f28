/*
 * Turns counts of seconds into short texts and puts the status line into Spanish. The summary
 * joins the short form for today with the long form for the total, while the status line is
 * translated apart from them by swapping fixed fragments. Divisions drop the remainder, so a text
 * never rounds up, and no state is kept between calls.
 */
#include "settings/RestedTexts.h"

#include "common/Localization.h"

#include <algorithm>

namespace nokto {

namespace {

std::string number(long long n) { return std::to_string(n); }

} // namespace

// Negative input falls in the first case and shows as "0s". Hours are not wrapped at 24, so 90000
// gives "25h 0m".
std::string restedShortText(long long s) {
    if (s <= 59)
        return number(std::max(s, 0LL)) + "s";
    if (s < 3600)
        return number(s / 60) + "m";
    return number(s / 3600) + "h " + number((s / 60) % 60) + "m";
}

std::string restedLongText(long long s) {
    const long long c = std::max(s, 0LL);
    if (s <= 59)
        return number(c) + "s";
    if (s < 3600)
        return number(c / 60) + "m";
    if (s < 86400) {
        // For 7260, h is 2 and m is 121 % 60 = 1, giving "2h 1m"; a zero minute part is left out.
        const long long h = c / 3600, m = (c / 60) % 60;
        return m == 0 ? number(h) + "h" : number(h) + "h " + number(m) + "m";
    }
    // 90000 gives d 1 and h 25 % 24 = 1, so "1d 1h"; 89940 gives just "1d".
    const long long d = c / 86400, h = (c / 3600) % 24;
    return h == 0 ? number(d) + "d" : number(d) + "d " + number(h) + "h";
}

std::string restedSummaryText(long long today, long long total, const std::optional<std::string>& since,
                              std::string_view language) {
    // Starts at the same 86400 at which restedLongText changes to days, so the plain hour count
    // stays readable: 90000 adds " (25h)".
    const std::string hoursNote = total >= 86400 ? " (" + number(total / 3600) + "h)" : "";
    const bool spanish = isSpanish(language);
    std::string text = (spanish ? "Descanso hoy: " : "Rested today: ") + restedShortText(today) +
                       (spanish ? " · Total: " : " · All time: ") + restedLongText(total) + hoursNote;
    if (since)
        text += (spanish ? " desde " : " since ") + *since;
    return text;
}

} // namespace nokto

namespace nokto {

namespace {

// `from` must not be empty, or the search would match forever. It resumes after the inserted text,
// so a replacement is not searched again.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

std::string statLineText(std::string text, std::string_view language) {
    if (!isSpanish(language))
        return text;
    // In this order: the held countdown before the plain one it contains.
    static constexpr std::pair<std::string_view, std::string_view> fragments[] = {
        {"No rest for your screens yet today", "Tus pantallas aún no han descansado hoy"},
        {"Screens rested today: ", "Pantallas descansadas hoy: "},
        {" · auto black-out held; black in ", " · negro automático en espera; negro en "},
        {" · black in ", " · negro en "},
    };
    // A fragment that does not occur changes nothing.
    for (const auto& [english, spanish] : fragments)
        replaceAll(text, english, spanish);
    return text;
}

} // namespace nokto
