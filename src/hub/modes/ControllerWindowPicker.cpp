// Opening the window picker: the menus' plain opening and the one a settings page asks for with a caption.
// The panel, its level above the black and its outline belong to the application's windows.
#include "hub/Controller.h"

#include "settings/AppWindows.h"

namespace nokto {

void Controller::showPicker() { openWindowPicker(std::nullopt); }

void Controller::openWindowPicker(const std::optional<std::string>& context) { appWindows().openWindowPicker(context); }

} // namespace nokto
