#pragma once

#include "settings/SettingsViewContext.h"

#include <QWidget>

namespace nokto {

class SettingsPages;

// The settings window's left column in the Advanced layout: the brand with the collapse toggle, the page rows
// under "MODES" and "SETTINGS", and the rested-time card with the tour button at the foot. The compact form
// shows icons only, their titles as tooltips.
class SettingsSidebar final : public QWidget {
public:
    SettingsSidebar(SettingsViewContext& context, SettingsPages& pages, QWidget* parent = nullptr);
};

} // namespace nokto
