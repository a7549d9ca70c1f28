/*
 * Holds two independent tests on browser windows: how much of a rectangle other windows leave
 * uncovered, and whether a title belongs to a page without a video to watch. The title test first
 * strips what browsers and sites add around the page's name, then compares the rest with the
 * lowercase tables below. The order matters, since most of the tables match whole titles and a
 * leftover suffix or counter would defeat them.
 */
#include "video/BrowserTitles.h"

#include "video/FinderClassTests.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <string_view>

namespace nokto {

namespace {

constexpr std::array<std::string_view, 11> browserSuffixes = {
    " - google chrome", " - chromium", " - brave",  " - arc",          " - microsoft edge",      " - opera",
    " - vivaldi",       " - safari",   " - mozilla firefox", " \xE2\x80\x94 mozilla firefox", " - zen browser"};

// The literal is split after \xB1 because a hex escape takes in every hex digit that follows it
// and would swallow the "a".
constexpr std::array<std::string_view, 7> wholeTitles = {"new tab",  "nueva pesta\xC3\xB1" "a", "start page",
                                                         "p\xC3\xA1gina de inicio", "settings", "configuraci\xC3\xB3n",
                                                         "about:blank"};

constexpr std::array<std::string_view, 7> titlePrefixes = {"new tab -",  "nueva pesta\xC3\xB1" "a -", "start page -",
                                                           "p\xC3\xA1gina de inicio -", "settings -",
                                                           "configuraci\xC3\xB3n -", "search - "};

// Matched as whole titles: "youtube" is listed, while "some song - youtube" is not and so stays a
// possible video page.
const std::set<std::string_view>& siteTitles() {
    static const std::set<std::string_view> titles = {
        "youtube", "home - youtube", "subscriptions - youtube", "history - youtube", "library - youtube",
        "watch later - youtube", "liked videos - youtube", "feed - youtube", "you - youtube", "shorts - youtube",
        "explore - youtube", "inicio - youtube", "suscripciones - youtube", "historial - youtube",
        "biblioteca - youtube", "tiktok", "tiktok - make your day", "for you - tiktok", "following - tiktok",
        "explore - tiktok", "para ti - tiktok", "siguiendo - tiktok", "explorar - tiktok", "twitch",
        "browse - twitch", "following - twitch", "directory - twitch", "explorar - twitch", "kick", "browse - kick",
        "following - kick", "x", "home / x", "explore / x", "notifications / x", "messages / x", "bookmarks / x",
        "grok / x", "inicio / x", "reddit", "reddit - dive into anything", "reddit - the heart of the internet",
        "home - reddit", "vimeo", "home - vimeo", "watch - vimeo", "netflix", "home - netflix", "inicio - netflix",
        "prime video", "amazon prime video", "disney+", "home | disney+", "disney+ | movies and shows", "rumble",
        "bilibili", "dailymotion", "crunchyroll", "hulu", "max", "apple tv+", "peacock", "plex", "jellyfin",
        "google", "instagram"};
    return titles;
}

std::string trimmed(const std::string& text) {
    // The cast matters: isspace is undefined for negative values, which bytes of multi-byte
    // characters can be where char is signed.
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    auto first = std::find_if_not(text.begin(), text.end(), isSpace);
    auto last = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
    // For text of nothing but spaces, first is the end and last the beginning, so the test fails
    // and the result is empty.
    return first < last ? std::string(first, last) : std::string();
}

// Where a browser's name ends the title: at its end, or followed by a separator before a profile name
// (" - Google Chrome - Work"). A name in the middle of the page title (" - Arc" in " - Architecture") is
// part of the page's own title.
std::size_t browserSuffixAt(const std::string& t, std::string_view suffix) {
    // The search goes on after a hit inside a word: in "notes - architecture - arc" the first " -
    // arc" is followed by "hitecture", and the second one ends the title.
    for (std::size_t at = t.find(suffix); at != std::string::npos; at = t.find(suffix, at + 1)) {
        const std::size_t end = at + suffix.size();
        if (end == t.size())
            return at;
        const std::string_view rest(t.data() + end, t.size() - end);
        if (rest.rfind(" - ", 0) == 0 || rest.rfind(" \xE2\x80\x94 ", 0) == 0 || rest.rfind(" \xE2\x80\x93 ", 0) == 0 ||
            rest.rfind(": ", 0) == 0)
            return at;
    }
    return std::string::npos;
}

} // namespace

// Cuts the rectangle into horizontal bands at every top and bottom edge of the covering parts,
// then adds up the gaps in each band. For a 100 × 100 rectangle with its top-left 50 × 50 covered,
// the bands give 50 × 50 and 50 × 100, so 7500 of 10000, or 0.75.
double visibleFraction(const std::vector<WindowRect>& others, const WindowRect& r) {
    if (!(r.width > 0) || !(r.height > 0))
        return 0;
    std::vector<WindowRect> kept;
    for (const WindowRect& o : others) {
        if (auto i = intersection(o, r))
            kept.push_back(*i);
    }
    if (kept.empty())
        return 1;
    std::vector<double> ys{r.minY(), r.maxY()};
    for (const WindowRect& k : kept) {
        ys.push_back(k.minY());
        ys.push_back(k.maxY());
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    double uncovered = 0;
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        const double y0 = ys[i], y1 = ys[i + 1];
        std::vector<std::pair<double, double>> spans;
        for (const WindowRect& k : kept) {
            // Every edge is a band border, so a part that overlaps a band covers its full height;
            // the strict signs leave out parts that only touch it.
            if (k.minY() < y1 && k.maxY() > y0)
                spans.emplace_back(k.minX(), k.maxX());
        }
        std::sort(spans.begin(), spans.end());
        double x = r.minX();
        for (const auto& [x0, x1] : spans) {
            if (x0 > x)
                uncovered += (y1 - y0) * (x0 - x);
            // x is the right end of what is covered so far. With spans 0 to 80 and 10 to 30 it has
            // to stay at 80, or the area from 30 on would be counted as free.
            x = std::max(x, x1);
        }
        if (r.maxX() > x)
            uncovered += (y1 - y0) * (r.maxX() - x);
    }
    return std::clamp(uncovered / r.area(), 0.0, 1.0);
}

bool isNonVideoPageTitle(const std::string& title) {
    // Lowercased before any comparison, as all the tables are in lowercase. "(3) YouTube - Brave"
    // becomes "(3) youtube", then "youtube", which is a site title.
    std::string t = lowercased(trimmed(title));
    for (std::string_view suffix : browserSuffixes) {
        const std::size_t at = browserSuffixAt(t, suffix);
        if (at != std::string::npos) {
            t = trimmed(t.substr(0, at));
            break;
        }
    }
    // Only digits between the brackets make a counter; "()" and "(live)" stay part of the title.
    if (!t.empty() && t.front() == '(') {
        const std::size_t close = t.find(')');
        if (close != std::string::npos && close > 1 &&
            std::all_of(t.begin() + 1, t.begin() + static_cast<long>(close),
                        [](char c) { return c >= '0' && c <= '9'; }))
            t = trimmed(t.substr(close + 1));
    }
    // Nothing left says nothing about the page, so it is not ruled out.
    if (t.empty())
        return false;
    if (std::find(wholeTitles.begin(), wholeTitles.end(), t) != wholeTitles.end())
        return true;
    for (std::string_view prefix : titlePrefixes) {
        if (t.rfind(prefix, 0) == 0)
            return true;
    }
    if (siteTitles().count(t))
        return true;
    constexpr std::string_view search = " - google search";
    return t.size() >= search.size() && t.compare(t.size() - search.size(), search.size(), search) == 0;
}

} // namespace nokto
