#pragma once

#include "settings/DisplayRefreshProfiles.h"
#include "settings/home/HomeKit.h"

#include <vector>

class QWidget;

namespace nokto {

class SettingsViewContext;

// The home page's lower part: "Your screens" (a row per connected screen with its switch, status and rate,
// its name editor, then the refresh-rate notice) and "Black out after" (the idle-delay ruler), stacked or side
// by side. The tour spotlights the first on its screens step and the second on its away step.
QWidget* screensSection(SettingsViewContext& context, const home::Metrics& m, bool stacked, QWidget* parent);

// The notice that explains why a screen runs slower than the chosen rate `frameRate`, or each screen's best
// rate; none when there is nothing to explain.
QWidget* refreshRateNotice(const home::Metrics& m, const std::vector<DisplayRefreshProfile>& profiles, int frameRate,
                           QWidget* parent);

} // namespace nokto
