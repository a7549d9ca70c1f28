#pragma once

#include "settings/home/HomeKit.h"
#include "settings/Page.h"

class QWidget;

namespace nokto {

class SettingsViewContext;

// The four shapes of the tour's spotlight: padding around the control, corner radius of its ring, and
// whether a dark fill lies behind it.
enum class TourSpotStyle { outline, card, snug, wide };

// Wraps the control a tour step is about. While the tour stands on `step` the control gets the step's badge
// above it, a ring, a fill and a glow around it, and the bubble with the step's text and the Back / Next /
// Skip tour buttons below it; while the tour stands on another step the whole is dimmed and takes no clicks.
// The wrapper is named "tour." and the step's name, so the page can scroll to it.
QWidget* tourSpot(SettingsViewContext& context, const home::Metrics& m, GuidedTourStep step, TourSpotStyle style,
                  QWidget* control, QWidget* parent);

// The room, in points on each side, that the spotlight of `style` takes around its control while its step is
// current: the control narrows by twice this.
double tourSpotInset(TourSpotStyle style, bool plain);

} // namespace nokto
