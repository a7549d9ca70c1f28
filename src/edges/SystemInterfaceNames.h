#pragma once

#include <string>

namespace nokto {

// The desktop's own interface programs, recognised by the name their windows or processes carry (compared
// without regard to case): launcher and search panels, and screenshot programs.
namespace SystemInterfaceNames {

// rofi, dmenu, ulauncher, krunner, albert, wofi, fuzzel, synapse, kupfer, cerebro.
bool isLauncher(const std::string& name);
// flameshot, spectacle, gnome-screenshot, ksnip, shutter, maim, scrot, xfce4-screenshooter, deepin-screenshot,
// screengrab.
bool isScreenshotTool(const std::string& name);

} // namespace SystemInterfaceNames

} // namespace nokto
