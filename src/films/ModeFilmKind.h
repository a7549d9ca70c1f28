#pragma once

// Films (src/films/): the short animated films of the settings pages and the tour, pure functions of
// time. Their views are in src/films/view/.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nokto {

// The short films that explain each lighting mode and option in the settings window. The raw value of a kind
// is its name; the order is the order of the list of all kinds.
enum class ModeFilmKind {
    core, follow, followClick, custom, customClick, news, center, screens,
    work, videoOnly, dictation, busy, pinned, dim, windows,
};

inline constexpr std::array<ModeFilmKind, 15> allModeFilmKinds = {
    ModeFilmKind::core,   ModeFilmKind::follow,    ModeFilmKind::followClick, ModeFilmKind::custom,
    ModeFilmKind::customClick, ModeFilmKind::news, ModeFilmKind::center,      ModeFilmKind::screens,
    ModeFilmKind::work,   ModeFilmKind::videoOnly, ModeFilmKind::dictation,   ModeFilmKind::busy,
    ModeFilmKind::pinned, ModeFilmKind::dim,       ModeFilmKind::windows,
};

// One timed caption: shown from `start` seconds until the next caption's start.
struct FilmCaption {
    double start = 0;
    std::string text;
};

std::string_view rawValue(ModeFilmKind kind);
// The kind of a raw value, compared exactly (letter case counts); none for any other text.
std::optional<ModeFilmKind> modeFilmKindFromRaw(std::string_view raw);

// The English title; callers localize it where they show it.
std::string_view filmTitle(ModeFilmKind kind);
// Running length and the time of the still frame shown while the film does not play, in seconds.
double filmLength(ModeFilmKind kind);
double filmPosterTime(ModeFilmKind kind);
// The captions in order of their start (English; shown through the text table).
std::vector<FilmCaption> filmCaptions(ModeFilmKind kind);
// The caption in force at film time t: the last one that has started, else (before the first start or for a
// time that is no number) the first.
std::string filmCaptionAt(ModeFilmKind kind, double t);

// The key a film's play is recorded under: "film." and the raw value.
std::string filmPlayKey(ModeFilmKind kind);

} // namespace nokto
