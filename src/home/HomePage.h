#pragma once

class QWidget;

namespace nokto {

class SettingsPages;
class SettingsViewContext;

// The home page of the settings window: the failure line, the header (spotlit on the tour's last step), the
// notices that show only when something is wrong, then the Essentials content (hero with the large orb, mode
// picker, screens, effects strip) or the Advanced one (compact hero, modes explainer, screens).
QWidget* homePage(SettingsViewContext& context, SettingsPages& pages, QWidget* parent);

} // namespace nokto
