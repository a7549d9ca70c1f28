/*
 * Decides from a window's owner, layer and size whether it is a panel that stays lit. The owner
 * tests work on names alone and can be asked separately; isLitPanel combines them with cheap
 * limits first and the screen coverage test last. Nothing is stored between calls, so each answer
 * depends on the arguments and the fixed name lists.
 */
#include "scene/PanelRule.h"

#include "common/LauncherPrograms.h"
#include "scene/ScreenCoverage.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace nokto {

namespace {

// Folds only the letters A to Z, so the result does not depend on the locale; other bytes must
// match exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

} // namespace

bool isLauncherOwner(const std::string& owner) {
    // The other desktop's launchers by name, and the desktop's own by window class.
    static constexpr std::array<std::string_view, 5> launchers{"Raycast", "Alfred", "Alfred 5", "LaunchBar", "Monarch"};
    // The names in the array are matched whole and with their case, so a longer name that merely
    // begins with one does not match here.
    return std::find(launchers.begin(), launchers.end(), owner) != launchers.end() || isLinuxLauncherClass(owner);
}

bool isDictationPanel(const WindowInfo& w) {
    return equalsIgnoringCase(w.owner, "Superwhisper") && w.layer >= 1 && w.layer <= 23 && w.bounds.width >= 100 &&
           w.bounds.width <= 720 && w.bounds.height >= 36 && w.bounds.height <= 260;
}

bool isSystemPanelOwner(const std::string& owner) {
    static constexpr std::array<std::string_view, 2> prefixes{"Open and Save Panel Service", "QuickLookUIService"};
    // After the other desktop's services come their Linux counterparts: authentication agents, the
    // keyring prompt, the portals' file choosers and the character pickers.
    static constexpr std::array<std::string_view, 22> exact{
        "Quick Look",         "SecurityAgent",   "CoreAuthUI",           "CoreServicesUIAgent",
        "UserNotificationCenter", "CharacterPalette", "Emoji & Symbols", "AutoFill",
        "AutoFillPanelService", "CursorUIViewService", "LookupViewService",
        "Polkit-gnome-authentication-agent-1", "polkit-kde-authentication-agent-1", "Lxpolkit",
        "Polkit-mate-authentication-agent-1", "Gcr-prompter", "Pinentry", "pinentry",
        "Xdg-desktop-portal-gtk", "xdg-desktop-portal-kde", "Gnome-characters", "Gucharmap"};
    // A prefix match lets the owner carry more text after the service name. substr stops at the
    // end of a shorter owner, which then simply compares unequal.
    for (auto p : prefixes)
        if (std::string_view(owner).substr(0, p.size()) == p)
            return true;
    if (std::find(exact.begin(), exact.end(), owner) != exact.end())
        return true;
    return equalsIgnoringCase(owner, "universalAccessAuthWarn") || equalsIgnoringCase(owner, "Superwhisper");
}

bool isLitPanel(const WindowInfo& w, std::int32_t ownPid, const std::vector<Rect>& coveredFrames,
                double firstScreenHeight) {
    if (w.pid == ownPid || w.layer < 1 || w.layer > 24 || w.bounds.width < 120 || w.bounds.height < 60)
        return false;
    // A launcher needs more width than the general minimum: at 150 by 80 its window passes the
    // limits above but fails here, while a system panel of that size still counts.
    const bool panel = isSystemPanelOwner(w.owner) || (isLauncherOwner(w.owner) && w.bounds.width >= 200) ||
                       isDictationPanel(w);
    // The bounds are converted first because coveredFrames are in screen coordinates.
    return panel && !coversWholeScreen(toScreen(w.bounds, firstScreenHeight), coveredFrames);
}

} // namespace nokto
