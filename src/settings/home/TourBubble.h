#pragma once

#include "settings/home/HomeKit.h"
#include "settings/Page.h"

class QWidget;

namespace nokto {

class SettingsViewContext;

// The spotlight's badge ("SPOTLIGHT · STEP 3 OF 10").
QWidget* tourSpotBadge(const home::Metrics& m, GuidedTourStep step, bool plain, QWidget* parent);

// The bubble under the spotlit control: progress, the step's title and text, the step's extras (the
// permission section on the first step, the demo's hint, button and result on the blackout step) and the
// Back / Next / Skip tour buttons.
QWidget* tourBubble(SettingsViewContext& context, const home::Metrics& m, GuidedTourStep step, QWidget* parent);

} // namespace nokto
