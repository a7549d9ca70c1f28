/*
 * Builds the font in whole pixels, halves rounded up and at least 1: 14.5 becomes 15.
 */
#include "ui/NightFont.h"

#include <algorithm>

namespace nokto {

QFont nightFont(double pixelSize, QFont::Weight weight) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(1, int(pixelSize + 0.5)));
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace nokto
