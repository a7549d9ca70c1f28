#include "edges/SystemInterfaceNames.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace nokto::SystemInterfaceNames {

namespace {

constexpr std::array<std::string_view, 10> launchers{"rofi",   "dmenu",   "ulauncher", "krunner", "albert",
                                                     "wofi",   "fuzzel",  "synapse",   "kupfer",  "cerebro"};
constexpr std::array<std::string_view, 10> screenshotTools{
    "flameshot", "spectacle", "gnome-screenshot", "ksnip", "shutter", "maim", "scrot", "xfce4-screenshooter",
    "deepin-screenshot", "screengrab"};

std::string lowered(const std::string& name) {
    std::string out = name;
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, const std::string& name) {
    const std::string key = lowered(name);
    return std::find(names.begin(), names.end(), key) != names.end();
}

} // namespace

bool isLauncher(const std::string& name) { return listed(launchers, name); }
bool isScreenshotTool(const std::string& name) { return listed(screenshotTools, name); }

} // namespace nokto::SystemInterfaceNames
