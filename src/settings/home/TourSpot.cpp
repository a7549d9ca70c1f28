/*
 * Builds the wrapper that a control sits in so the guided tour can point at it. tourSpot stacks
 * the step's badge, the control's block and the bubble in one column, leaving out the badge and
 * the bubble when the step is not current. shapeOf supplies the numbers that controlBlock turns
 * into padding, ring and fill, and tourSpotInset reports the same numbers so a caller can work out
 * the control's width. The model is read while the wrapper is built, so its look belongs to that
 * moment.
 */
#include "settings/home/TourSpot.h"

#include "settings/home/TourBubble.h"
#include "settings/GuidedTour.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsViewContext.h"
#include "ui/NightPalette.h"
#include "ui/TourDimming.h"

#include <QVBoxLayout>

namespace nokto {

namespace {

// The glow's room outside the ring (none in the plain look, which has no glow).
constexpr double glowRoom = 6;

struct StyleShape {
    double padding;
    double radius;
    bool filled;
};

StyleShape shapeOf(TourSpotStyle style) {
    switch (style) {
    case TourSpotStyle::outline: return {0, 16, false};
    case TourSpotStyle::card: return {10, 20, true};
    case TourSpotStyle::snug: return {4, 14, true};
    case TourSpotStyle::wide: return {12, 18, true};
    }
    // Reached only by a value outside the four enumerators; it then gets the outline shape.
    return {0, 16, false};
}

// The control in its block: padding, fill, ring and glow while current.
QWidget* controlBlock(const home::Metrics& m, GuidedTourStep step, const StyleShape& shape, bool current, bool plain,
                      QWidget* control, QWidget* parent) {
    home::FrameLook look;
    double room = 0;
    if (current) {
        if (shape.filled)
            look.fill = plain ? QColor(Qt::black) : QColor(13, 17, 26, int(0.96 * 255));
        look.stroke = plain ? QColor(Qt::white) : NightPalette::accentPale();
        look.strokeWidth = 2;
        look.radius = shape.radius;
        if (!plain) {
            look.glow = NightPalette::withOpacity(NightPalette::accent(), 0.42);
            look.glowRadius = 18;
            look.outset = room = glowRoom;
        }
    }
    auto* block = new home::FrameBox(look, m, parent);
    block->setObjectName(QStringLiteral("tour.%1.control").arg(QString::fromUtf8(stepName(step).data(), int(stepName(step).size()))));
    auto* layout = home::vstack(block, m, 0);
    // Only a current step takes room. Snug with glow gives 4 + 6 = 10 on each side, snug in the
    // plain look 4, and a step that is not current 0. tourSpotInset has to add up the same way.
    const int pad = m.px((current ? shape.padding : 0) + room);
    layout->setContentsMargins(pad, pad, pad, pad);
    control->setParent(block);
    layout->addWidget(control);
    return block;
}

} // namespace

double tourSpotInset(TourSpotStyle style, bool plain) { return shapeOf(style).padding + (plain ? 0 : glowRoom); }

QWidget* tourSpot(SettingsViewContext& context, const home::Metrics& m, GuidedTourStep step, TourSpotStyle style,
                  QWidget* control, QWidget* parent) {
    const SettingsModel& model = context.model;
    const bool current = tourStandsOn(model, step);
    auto* spot = new QWidget(parent);
    // scrollToTourStep finds the spotlight by this exact name; the inner block's ".control" ending
    // keeps the two apart.
    spot->setObjectName(QStringLiteral("tour.%1").arg(QString::fromUtf8(stepName(step).data(), int(stepName(step).size()))));
    auto* layout = home::vstack(spot, m, current ? 10 : 0);
    if (current)
        layout->addWidget(tourSpotBadge(m, step, model.plain, spot), 0, Qt::AlignLeft);
    layout->addWidget(controlBlock(m, step, shapeOf(style), current, model.plain, control, spot));
    // The bubble must stay the last of three items: raiseBubbleOfTallSpot in TourScroll.cpp checks
    // for that before it moves the bubble to index 1, right under the badge.
    if (current)
        layout->addWidget(tourBubble(context, m, step, spot));
    setTourDimmed(spot, model.tutorialActive && !current);
    return spot;
}

} // namespace nokto
