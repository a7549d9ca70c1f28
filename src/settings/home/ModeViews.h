#pragma once

#include "settings/home/HomeKit.h"

class QWidget;

namespace nokto {

class SelectionMemory;
class SettingsViewContext;

// The Essentials mode picker: one capsule of four segments (Away, Work Focus, Follow, Custom), the shown mode
// selected.
// `selections` lets a rebuilt picker ease its segments from their last look (none: they land at once).
QWidget* modePicker(SettingsViewContext& context, const home::Metrics& m, SelectionMemory* selections,
                    QWidget* parent);

// The Advanced "Mode" section: the four mode cards, the film of the card under the pointer (else of the
// shown mode) beside or under them, and a sentence about the shown mode.
QWidget* modesExplainer(SettingsViewContext& context, const home::Metrics& m, double contentWidth, QWidget* parent);

} // namespace nokto
