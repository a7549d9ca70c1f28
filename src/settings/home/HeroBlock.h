#pragma once

#include "settings/home/HomeKit.h"

class QWidget;

namespace nokto {

class SettingsViewContext;

// The hero at the top of the home page: the orb with the main action, the state's title and line, the
// "Black out now", "Wake now", "Resume" or "Allow…" buttons with the Pause menu, and the rested time. The full
// form (Essentials) centres a large orb above the texts; the compact form (Advanced) sets a smaller orb
// beside them.
QWidget* heroBlock(SettingsViewContext& context, const home::Metrics& m, double contentWidth, bool compact,
                   QWidget* parent);

} // namespace nokto
