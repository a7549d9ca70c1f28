/*
 * Lays out an upper-cased caption and an optional trailing text in one row, all set up in the
 * constructor.
 */
#include "ui/SectionLabel.h"

#include "ui/KitText.h"
#include "ui/NightPalette.h"
#include "ui/ViewEnvironment.h"

#include <QHBoxLayout>

#include <cmath>

namespace nokto {

SectionLabel::SectionLabel(const QString& text, std::optional<QString> trailing, double topPadding, QWidget* parent)
    : QWidget(parent) {
    // The scale is read from the parent once, here, and turns the margins into pixels: a top
    // padding of 20 at scale 1.5 gives 30.
    const double s = ViewEnvironment::resolve(parent).scale;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(int(std::lround(4 * s)), int(std::lround(topPadding * s)), 0, int(std::lround(8 * s)));
    auto* caption = new KitText(text.toUpper(), 11, QFont::Medium, NightPalette::textTertiary(), this);
    caption->setLetterSpacing(1);
    caption->setHeading(true);
    // A long caption (in Spanish, in a narrow window) takes a second line.
    caption->setFit(KitText::Fit::wrap);
    // The stretch hands the caption the spare width, which pushes the trailing text to the far
    // end.
    row->addWidget(caption, 1);
    if (trailing)
        row->addWidget(new KitText(*trailing, 11, QFont::Normal, NightPalette::textTertiary(), this));
}

} // namespace nokto
