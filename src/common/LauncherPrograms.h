#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace nokto {

// The window classes of the desktop's launcher programs. The window list gives their untyped pop-up
// windows a panel layer, and the lighting counts them as launchers whose panels stay usable over the black.
inline constexpr std::array<std::string_view, 10> linuxLauncherClasses{
    "Rofi", "rofi", "Ulauncher", "ulauncher", "Albert", "albert", "krunner", "Wofi", "wofi", "Synapse"};

inline bool isLinuxLauncherClass(std::string_view windowClass) {
    return std::find(linuxLauncherClasses.begin(), linuxLauncherClasses.end(), windowClass) !=
           linuxLauncherClasses.end();
}

} // namespace nokto
