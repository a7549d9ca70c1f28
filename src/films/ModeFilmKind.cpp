/*
 * Holds the fixed facts of each film: raw name, title, length, poster time and timed captions.
 * Lookups by kind index a constant table, so its rows must stand in the order of the enumeration.
 * Captions come from a map or, for the two Custom films, from a list built on each call. Caption
 * starts are plain film seconds that run beside the moments written in the scripts, so retiming a
 * script means retiming its captions, and perhaps its length, by hand.
 */
#include "films/ModeFilmKind.h"

#include "films/FilmKeyTexts.h"

#include <cstdlib>
#include <map>

namespace nokto {

namespace {

// The views point at string literals, so what rawValue and filmTitle return stays valid for the
// whole run. Both times are in seconds, and each poster time lies within its film's length.
struct KindFacts {
    std::string_view raw;
    std::string_view title;
    double length;
    double posterTime;
};

// In the order of the enumeration.
constexpr std::array<KindFacts, 15> kindFacts = {{
    {"core", "Video stays lit", 8.6, 3.5},
    {"follow", "Follow the mouse", 10.8, 4.2},
    {"followClick", "Follow on click", 14.2, 3.4},
    {"custom", "Custom on hover", 22.0, 9.8},
    {"customClick", "Custom on click", 22.0, 9.8},
    {"news", "Alerts", 10.0, 5.0},
    {"center", "Centered video", 9.4, 4.5},
    {"screens", "Your chosen screens", 10.0, 4.0},
    {"work", "Work Focus", 11.4, 4.8},
    {"videoOnly", "Only the video", 7.5, 4.5},
    {"dictation", "The window you dictate into", 8.0, 3.5},
    {"busy", "An app at work", 8.5, 3.5},
    {"pinned", "Pinned windows", 8.0, 4.0},
    {"dim", "Black or Dim", 9.0, 4.0},
    {"windows", "Your windows", 10.0, 3.6},
}};

// The enumerator's number is the row: core is 0, windows is 14. at() throws for a number outside
// the table, where [] would read past its end.
const KindFacts& factsOf(ModeFilmKind kind) { return kindFacts.at(static_cast<std::size_t>(kind)); }

// The two Custom films share one list; four captions depend on how a vanished window is shown.
std::vector<FilmCaption> customCaptions(bool onClick) {
    // Both variants share their start times, which follow the custom script: 2.0 and 4.0 are its
    // two marking clicks, 9.4 and 17.4 the revealing clicks of the click film. Starts must ascend,
    // because filmCaptionAt takes the last one that has begun.
    return {
        {0.0, "Choose Keep or Vanish on your screen"},
        {2.0, "Vanish: this app goes black immediately"},
        {4.0, "Keep: this window stays lit"},
        {6.2, "Windows you haven't marked: Stay lit or Go dark"},
        {8.5, onClick ? "Hover leaves a vanished window hidden" : "Point at a vanished window to reveal it temporarily"},
        {9.4, onClick ? "The first click only reveals it; click again to use it"
                      : "The window stays visible while you point at it"},
        {11.0, "Leave: it starts going dark after 1.5 seconds"},
        {12.7, "Return during the fade to keep it visible"},
        {14.0, "Leave again: your Vanish choice still applies"},
        {16.8, onClick ? "Hover leaves it dark until you click" : "Point again to reveal it temporarily"},
        {17.4, onClick ? "Click to reveal it again; your choices stay saved" : "Your Keep and Vanish choices stay saved"},
        {20.0, "Press Esc three times to see everything"},
    };
}

// The table is built once, at the first call, and handed out by reference. The two Custom kinds
// have no entry, and a new kind needs one here as well as its row in kindFacts.
const std::map<ModeFilmKind, std::vector<FilmCaption>>& fixedCaptions() {
    static const std::map<ModeFilmKind, std::vector<FilmCaption>> table = {
        {ModeFilmKind::core,
         {{0.0, "You're watching while you work"},
          {1.2, "Step away: your chosen screens go dark around the video"},
          {5.3, "Use a covered screen to wake Away mode."}}},
        {ModeFilmKind::follow,
         {{0.0, "Step away: your chosen screens go dark around your video"},
          {2.4, "Point at a window: only that one lights up"},
          {4.8, "Move on: the last one starts going dark after 1.5 seconds"},
          {7.6, "Press Esc three times to leave"}}},
        {ModeFilmKind::followClick,
         {{0.0, "Step away: your chosen screens go dark around your video"},
          {2.4, "Click a black window to light it"},
          {3.0, "The first click lights it; click again to use it"},
          {4.0, "Leave: it starts going dark after 1.5 seconds"},
          {5.65, "Return during the fade to keep it lit"},
          {6.6, "Leave again: it starts going dark after 1.5 seconds"},
          {8.6, "Hovering over another window leaves it dark"},
          {9.5, "Click the next window to light it"},
          {12.0, "Press Esc three times to leave"}}},
        {ModeFilmKind::news,
         {{0.0, "Waiting on a message? Put on a video"},
          {1.8, "Everything else goes black"},
          {3.6, "A new message: only that chat lights up"},
          {8.4, "Move the mouse: everything is back"}}},
        {ModeFilmKind::center,
         {{0.0, "Your video plays in a corner"},
          {2.0, "Black falls and the video glides to the center"},
          {6.3, "Come back: it glides home"}}},
        {ModeFilmKind::screens,
         {{0.0, "Choose which screens go dark."},
          {2.0, "Your chosen screens rest. Your video stays lit."},
          {4.0, "Keep working on a screen left alone."},
          {7.0, "Use a covered screen to wake Away mode."}}},
        {ModeFilmKind::work,
         {{0.0, "Start Work Focus: only the window you work in stays lit"},
          {3.6, std::string(workSwitchCaption)},
          {5.6, "Click a third: the oldest starts going dark after 1.5 seconds"},
          {8.4, "Move to the top panel to reveal it."},
          {9.6, "Press Esc three times to stop"}}},
        {ModeFilmKind::videoOnly,
         {{0.0, "Step away: the video's window stays lit"},
          {2.6, "Only the video: tabs and comments go dark too"},
          {6.4, "Come back: all of it returns"}}},
        {ModeFilmKind::dictation,
         {{0.0, "Everything black but your video"},
          {1.6, "Dictate: that window lights while you speak"},
          {5.4, "You stop: it goes dark again"}}},
        {ModeFilmKind::busy,
         {{0.0, "Ask, then step away"},
          {1.6, "While the app writes, its window stays lit"},
          {5.6, "Done: it goes dark"}}},
        {ModeFilmKind::pinned,
         {{0.0, std::string(pinCaption)},
          {1.8, "It stays lit next to your video"},
          {5.8, "Pin it again to unpin"}}},
        {ModeFilmKind::dim,
         {{0.0, "Black: the rest is pure black, best for OLED"},
          {3.0, "Dim 50%: the rest stays in view, softer"},
          {6.0, "Dim 75%: darker, still in view"}}},
        {ModeFilmKind::windows,
         {{0.0, "Pick the windows to keep lit"},
          {5.0, "Black falls: your picks stay lit"},
          {8.6, "Use a covered screen to wake Away mode."}}},
    };
    return table;
}

} // namespace

std::string_view rawValue(ModeFilmKind kind) { return factsOf(kind).raw; }

// Walks allModeFilmKinds, so a kind left out of that array could not be found by its name.
std::optional<ModeFilmKind> modeFilmKindFromRaw(std::string_view raw) {
    for (ModeFilmKind kind : allModeFilmKinds)
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

std::string_view filmTitle(ModeFilmKind kind) { return factsOf(kind).title; }
double filmLength(ModeFilmKind kind) { return factsOf(kind).length; }
double filmPosterTime(ModeFilmKind kind) { return factsOf(kind).posterTime; }

std::vector<FilmCaption> filmCaptions(ModeFilmKind kind) {
    // The Custom kinds must be taken out before the map lookup below, where at() would throw for
    // them.
    if (kind == ModeFilmKind::custom || kind == ModeFilmKind::customClick)
        return customCaptions(kind == ModeFilmKind::customClick);
    // Copied out of the shared table, so a caller may change its own list.
    return fixedCaptions().at(kind);
}

std::string filmCaptionAt(ModeFilmKind kind, double t) {
    const std::vector<FilmCaption> captions = filmCaptions(kind);
    // Searching from the back finds the latest start not after t: core at 3.5 skips 5.3 and stops
    // at 1.2. A start exactly at t counts as begun.
    for (auto it = captions.rbegin(); it != captions.rend(); ++it)
        if (it->start <= t)
            return it->text;
    // front() needs at least one caption. Each list here begins at 0.0, so only a negative time or
    // one that is no number gets this far.
    return captions.front().text;
}

// For core this is "film.core"; the prefix keeps film keys apart from effect previews, which are
// keyed by the bare raw value.
std::string filmPlayKey(ModeFilmKind kind) { return "film." + std::string(rawValue(kind)); }

} // namespace nokto
