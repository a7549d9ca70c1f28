/*
 * Answers questions about the pointer and open panels by scanning the given lists in order and
 * stopping at the first match. A pointer must first pass through flippedMouseLocation, because
 * popUpMenuAt and launcherPanelUnder compare it with bounds in window-server coordinates. Tests
 * against covered frames go the other way: they turn window bounds into screen coordinates with
 * toScreen, so the height passed in must belong to the same screen layout as the windows.
 */
#include "modes/PointerPanels.h"

#include "common/RectsContain.h"
#include "scene/PanelRule.h"
#include "scene/ScreenCoverage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace nokto {

namespace {

// Both ends count: 1 and 24 pass, 0 and 25 do not.
bool isLauncherLayer(int layer) { return layer >= 1 && layer <= 24; }

bool ownerIs(const std::string& owner, std::string_view name) {
    return owner.size() == name.size() && std::equal(owner.begin(), owner.end(), name.begin(), [](char a, char b) {
               // std::tolower is undefined for negative values, which a plain char can hold for
               // bytes above 127, hence the casts.
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// A panel by owner and size: system panels, launchers at least 200 pt wide, and a dictation tool's panel up
// to 720 × 260 pt. The dictation tool counts among the system panel owners, but here only its small panel
// stands for it: its larger windows and those at layer 24 are no panels.
bool isPanelWindow(const WindowInfo& w) {
    const bool dictation = ownerIs(w.owner, "Superwhisper");
    if (!dictation && isSystemPanelOwner(w.owner))
        return true;
    if (w.bounds.width >= 200 && isLauncherOwner(w.owner))
        return true;
    // Layer 24 passes isLauncherLayer, so it has to be excluded here for the dictation tool.
    return dictation && w.layer != 24 && w.bounds.width <= 720 && w.bounds.height <= 260;
}

// All four numbers must be present; a partly filled record gives no rectangle instead of one
// padded with zeros.
std::optional<WindowRect> readBounds(const Value& record) {
    if (!record[WindowKeys::bounds].asObject())
        return std::nullopt;
    const auto x = record[WindowKeys::bounds]["x"].asDouble();
    const auto y = record[WindowKeys::bounds]["y"].asDouble();
    const auto w = record[WindowKeys::bounds]["width"].asDouble();
    const auto h = record[WindowKeys::bounds]["height"].asDouble();
    if (!x || !y || !w || !h)
        return std::nullopt;
    return WindowRect{*x, *y, *w, *h};
}

} // namespace

WindowPoint flippedMouseLocation(Point pointer, const std::vector<ScreenInfo>& screens) {
    return toWindowServer(pointer, firstScreenHeight(screens));
}

bool popUpMenuAt(const std::optional<Value::Array>& records, WindowPoint point) {
    if (!records)
        return false;
    for (const Value& record : *records) {
        const auto layer = record[WindowKeys::layer].asInteger();
        const auto bounds = readBounds(record);
        // A record without a layer or complete bounds is skipped, and the search goes on with the
        // next one.
        if (!layer || !bounds)
            continue;
        const auto alpha = record[WindowKeys::alpha].asDouble();
        // A missing alpha counts as visible; only a stated value of 0.1 or less rules a menu out.
        if (*layer == WindowLayers::popUpMenu && (!alpha || *alpha > 0.1) && bounds->width >= 24 &&
            bounds->height >= 24 && bounds->contains(point))
            return true;
    }
    return false;
}

std::optional<WindowInfo> launcherPanelUnder(const std::vector<WindowInfo>& windows,
                                             const std::vector<Rect>& coveredFrames, std::int32_t ownPid,
                                             WindowPoint point, double firstScreenHeight) {
    for (const WindowInfo& w : windows) {
        // The 120 by 60 minimum holds for panels of every kind. A launcher also needs the 200
        // points isPanelWindow asks for, so a 150 point wide system panel can pass where a
        // launcher of that width cannot.
        if (w.pid == ownPid || !isLauncherLayer(w.layer) || w.bounds.width < 120 || w.bounds.height < 60)
            continue;
        if (!isPanelWindow(w) || coversWholeScreen(toScreen(w.bounds, firstScreenHeight), coveredFrames))
            continue;
        // Windows that fail a test are passed over, not treated as blocking: an ordinary window
        // lying in front of a panel does not end the search.
        if (w.bounds.contains(point))
            return w;
    }
    return std::nullopt;
}

bool launcherPanelShown(const std::vector<WindowInfo>& windows, const std::vector<Rect>& coveredFrames,
                        std::int32_t ownPid, double firstScreenHeight) {
    return std::any_of(windows.begin(), windows.end(), [&](const WindowInfo& w) {
        // Narrower than launcherPanelUnder: the owner must be a launcher, so a window that is a
        // panel only by its system owner does not count.
        if (w.pid == ownPid || !isLauncherLayer(w.layer) || w.bounds.width < 200 || w.bounds.height < 60 ||
            !isLauncherOwner(w.owner))
            return false;
        const Rect frame = toScreen(w.bounds, firstScreenHeight);
        // The panel must touch a covered frame without covering a whole screen; partial overlap is
        // enough.
        return !coversWholeScreen(frame, coveredFrames) &&
               std::any_of(coveredFrames.begin(), coveredFrames.end(),
                           [&](const Rect& f) { return frame.intersects(f); });
    });
}

std::optional<WindowInfo> frontWindowOfProcess(std::int32_t pid, const std::vector<WindowInfo>& windows,
                                               const std::vector<Rect>& coveredFrames, double firstScreenHeight) {
    const auto first = std::find_if(windows.begin(), windows.end(), [&](const WindowInfo& w) { return w.pid == pid; });
    if (first == windows.end())
        return std::nullopt;
    const Rect frame = toScreen(first->bounds, firstScreenHeight);
    // The centre decides, not the overlap: with only a screen from x = 0 to 1000 covered, a window
    // 800 wide at x = 700 has its centre at 1100 and is refused, though 300 points of it lie on
    // that screen.
    if (!rectsContain(coveredFrames, Point{frame.midX(), frame.midY()}))
        return std::nullopt;
    return *first;
}

bool isUtilityApp(const std::string& owner) {
    // The other desktop's utilities, then Linux file managers, image and document viewers, settings and
    // system tools by their window class.
    static constexpr std::array<std::string_view, 38> utilities{
        "Preview", "Finder", "QuickLookUIService", "Quick Look", "System Settings", "System Preferences",
        "Screenshot", "Font Book", "Digital Color Meter", "Keychain Access", "Passwords", "Archive Utility",
        "Activity Monitor", "CoreServicesUIAgent", "SecurityAgent", "CoreAuthUI", "UserNotificationCenter",
        "Nautilus", "org.gnome.Nautilus", "Thunar", "Pcmanfm", "Nemo", "dolphin", "Caja", "Eog", "Loupe", "feh",
        "Ristretto", "Gpicview", "gwenview", "Evince", "Gnome-control-center", "Xfce4-settings-manager",
        "Gnome-system-monitor", "File-roller", "Seahorse", "Gnome-font-viewer", "Gnome-screenshot"};
    // The match is exact, case included: "Nemo" is found, "nemo" is not. Keep the array size equal
    // to the number of names, since a spare slot would be an empty name and match an empty owner.
    return std::find(utilities.begin(), utilities.end(), owner) != utilities.end();
}

} // namespace nokto
