#pragma once

#include <QFont>

namespace nokto {

// The views' font at a size in logical pixels (never Qt points). Its digits all share one width, so figures
// that change in place do not shift (DejaVu Sans, from the fonts-dejavu-core package).
QFont nightFont(double pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace nokto
