// Launcher and system panels that take a click on the black for themselves.
#include "blackout/LauncherPanel.h"

#include "activity/DictationHUD.h"
#include "scene/PanelRule.h"
#include "scene/Windows.h"

#include <algorithm>

namespace nokto {

// Walks the list in order and returns a copy of the first match, or nothing when no window
// qualifies. The app's own windows and those outside layers 1 to 24 are passed over.
std::optional<WindowInfo> launcherPanelAt(const std::vector<WindowInfo>& windows, const std::vector<Rect>& coveredFrames,
                                          std::int32_t ownPid, Point point, double screenHeight) {
    for (const WindowInfo& w : windows) {
        const double width = w.bounds.width;
        const double height = w.bounds.height;
        if (w.pid == ownPid || w.layer < 1 || w.layer > 24 || width < 120 || height < 60)
            continue;
        // Launchers need more width than the general minimum: at 150 by 80 a panel owner's window
        // passes, while a launcher's does not.
        const bool panel = Windows::isPanelOwner(w.owner) ||
                           (width >= 200 && height >= 60 && isLauncherOwner(w.owner)) ||
                           (isDictationOwner(w.owner) && w.layer != 24 && width >= 100 && width <= 720 &&
                            height >= 36 && height <= 260);
        if (!panel)
            continue;
        // Converted first, because the covered frames and the point are in screen coordinates.
        const Rect frame = toScreen(w.bounds, screenHeight);
        if (std::any_of(coveredFrames.begin(), coveredFrames.end(),
                        [&](const Rect& s) { return Windows::coversScreen(frame, s); }))
            continue;
        if (frame.contains(point))
            return w;
    }
    return std::nullopt;
}

} // namespace nokto
