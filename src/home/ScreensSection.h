#pragma once

#include "home/HomeKit.h"

class QWidget;

namespace nokto {

class SettingsViewContext;

// The home page's lower part: "Your screens" (a row per connected screen with its switch, status and rate,
// its name editor, then the refresh-rate notice) and "Black out after" (the idle-delay ruler), stacked or side
// by side. The tour spotlights the first on its screens step and the second on its away step.
QWidget* screensSection(SettingsViewContext& context, const home::Metrics& m, bool stacked, QWidget* parent);

} // namespace nokto
