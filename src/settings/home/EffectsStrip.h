#pragma once

#include "settings/home/HomeKit.h"

class QWidget;

namespace nokto {

class SelectionMemory;
class SettingsViewContext;

// The Essentials "Going dark" strip: the nine effects as chips (the saved one marked; a click saves one),
// "Try" (black out now with the saved effect) and "Customize" (the Advanced view's Going dark page).
// `selections` lets a rebuilt strip ease its chips from their last look (none: they land at once).
QWidget* effectsStrip(SettingsViewContext& context, const home::Metrics& m, SelectionMemory* selections,
                      QWidget* parent);

} // namespace nokto
