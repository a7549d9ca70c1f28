#pragma once

#include <QString>
#include <QStringList>

namespace nokto {

// The mode films as pictures: each film's poster frame ("film-<kind>-poster.png") and four key times of each
// ("film-<kind>-<seconds>.png"), at 640 × 400 points and scale 2.
namespace FilmGallery {
QStringList writeRenders(const QString& folder);
} // namespace FilmGallery

} // namespace nokto
