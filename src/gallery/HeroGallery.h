#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace nokto {

// The hero's components in their named states: the orb, the radial bezel, the sky, the rested-time views
// and the orb button, each written as "<name>.png".
namespace HeroGallery {
QStringList writeRenders(const QString& folder);

// The live window of the orb button's x11 test: a ready orb button counting down 1:05 over the sky. It
// reports "target orb X Y W H" (screen pixels) and "ready", then "orb title <title>" whenever the title
// changes and "sky swollen <count>" whenever the number of stars swollen near the pointer changes.
QWidget* makeOrbWindow();
void reportOrbTarget(QWidget* window);
} // namespace HeroGallery

} // namespace nokto
