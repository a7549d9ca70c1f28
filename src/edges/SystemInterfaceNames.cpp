/*
 * Matches a program's name against two fixed lists, launchers and screenshot programs. Both public
 * checks run through the same whole-name comparison, so a new program is added by extending a
 * list.
 */
#include "edges/SystemInterfaceNames.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace nokto::SystemInterfaceNames {

namespace {

// The size is spelled out: raising it without adding an entry leaves an empty name, which would
// match a window that has no owner name.
constexpr std::array<std::string_view, 10> launchers{"rofi",   "dmenu",   "ulauncher", "krunner", "albert",
                                                     "wofi",   "fuzzel",  "synapse",   "kupfer",  "cerebro"};
constexpr std::array<std::string_view, 10> screenshotTools{
    "flameshot", "spectacle", "gnome-screenshot", "ksnip", "shutter", "maim", "scrot", "xfce4-screenshooter",
    "deepin-screenshot", "screengrab"};

bool equalIgnoringCase(std::string_view listedName, const std::string& name) {
    // Only the second argument is lowered, so "Rofi" matches "rofi", but a capital in a list would
    // never match. Names of different length are unequal.
    return std::equal(listedName.begin(), listedName.end(), name.begin(), name.end(),
                      [](char a, char b) { return a == char(std::tolower(static_cast<unsigned char>(b))); });
}

// The listed names are lower case; a name is compared in place, as these checks run several times a second.
template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view listedName) { return equalIgnoringCase(listedName, name); });
}

} // namespace

bool isLauncher(const std::string& name) { return listed(launchers, name); }
bool isScreenshotTool(const std::string& name) { return listed(screenshotTools, name); }

} // namespace nokto::SystemInterfaceNames
