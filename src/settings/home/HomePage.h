#pragma once

// The home page (src/settings/home/): the first page of the settings window: the hero with its orb, the mode
// cards, the screens and the tour's bubbles. The window above it (src/settings/view/) shows it; it is made of
// the kit in src/ui/ and observes the model in src/settings/.

#include <functional>

class QWidget;

namespace nokto {

class SelectionMemory;
class SettingsViewContext;

// What the home page takes from the settings window that shows it: the window's layout, the section header
// every page opens with, and where the page's chips and segments stood at the last build.
struct HomePageFrame {
    double contentWidth = 600;
    double zoom = 1;
    double pageColumnWidth = 0;
    std::function<QWidget*(QWidget* parent)> sectionHeader;
    SelectionMemory& selections;
};

// The home page of the settings window: the failure line, the header (spotlit on the tour's last step), the
// notices that show only when something is wrong, then the Essentials content (hero with the large orb, mode
// picker, screens, effects strip) or the Advanced one (compact hero, modes explainer, screens).
QWidget* homePage(SettingsViewContext& context, const HomePageFrame& frame, QWidget* parent);

} // namespace nokto
