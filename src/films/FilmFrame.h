#pragma once

#include "films/FilmScene.h"

#include <optional>
#include <string>
#include <vector>

namespace nokto {

// A Keep or Vanish tag of the Custom films, centred at fractions of the picture.
struct FilmMarkTag {
    std::string text; // English; drawn through the text table
    bool keepStyle = true;
    double cx = 0;
    double cy = 0;
};

// The dictation pill, centred at fractions of the picture.
struct FilmDictationPill {
    double cx = 0;
    double cy = 0;
    double alpha = 0;
};

// The "PINNED" badge anchored at fractions of the picture, with its growth.
struct FilmPinnedBadge {
    double x = 0;
    double y = 0;
    double progress = 0;
};

// The darkness level's name under the lit window of the dim film.
struct FilmLevelLabel {
    std::string text; // English; drawn through the text table
    double opacity = 0;
};

// One monitor of the screens film: its name, whether it is left alone, and the scene on its screen.
struct FilmMonitor {
    std::string name;
    bool leftAlone = false;
    FilmScene scene;
};

// One frame of a film: the scene and what the script draws over it. The screens film fills `monitors`
// instead of the scene.
struct FilmFrame {
    FilmScene scene;
    std::vector<FilmMarkTag> tags;
    std::optional<FilmDictationPill> dictationPill;
    std::optional<FilmPinnedBadge> pinnedBadge;
    std::optional<FilmLevelLabel> levelLabel;
    std::vector<FilmMonitor> monitors;
};

} // namespace nokto
