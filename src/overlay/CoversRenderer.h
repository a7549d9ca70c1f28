#pragma once

#include "overlay/CoverClickView.h"
#include "overlay/DisplayKeys.h"
#include "platform/Panels.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "platform/WindowList.h"
#include "common/WindowInfo.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace nokto {

// The level of the backdrops: one above the desktop, below every ordinary window.
inline constexpr int backdropLevel = -1;

// The parts of every unlit ordinary window that must be covered, per screen, in screen coordinates: less
// what lit windows behind it show and what lit companions in front of it show. `isCompanion(front, window)`
// tells whether a window in front belongs with the window.
std::vector<std::pair<std::uint32_t, Rect>>
coverPieces(const std::vector<WindowInfo>& windows, const std::set<std::uint32_t>& lit, const std::vector<Rect>& screenFrames,
            double height, const std::function<bool(const WindowInfo&, const WindowInfo&)>& isCompanion);

// The windows whose covers are not directly in front of them in `stack` (front to back).
std::set<std::uint32_t> misplacedCoverWindows(const std::map<std::uint32_t, std::vector<std::uint32_t>>& coverNumbers,
                                              const std::set<std::uint32_t>& litNumbers,
                                              const std::vector<std::int64_t>& stack);

// The second way of making screens black: a backdrop per covered screen just above the desktop, and black
// covers ordered directly in front of every unlit window, so lit windows need no hole.
class CoversRenderer {
public:
    CoversRenderer(Panels& panels, RunLoop& runLoop, Screens& screens, WindowList& windowList);
    ~CoversRenderer();
    CoversRenderer(const CoversRenderer&) = delete;
    CoversRenderer& operator=(const CoversRenderer&) = delete;

    std::map<std::uint32_t, PanelId> backdrops;
    std::map<std::uint32_t, std::vector<PanelId>> covers;
    bool isActive = false;
    int placements = 0;
    int updates = 0;
    std::vector<std::uint32_t> lastSignature;
    std::function<void(Point)> onClickAt = [](Point) {};
    std::function<void()> onDoubleClick = [] {};
    std::function<void()> onTripleClick = [] {};
    std::function<bool(Point)> canClickAt = [](Point) { return true; };
    std::function<bool()> deferUntilUp = [] { return false; };
    std::string lastReport;
    // Whether a lit window in front belongs with an unlit window (a sheet, panel or popover of it); the
    // modes decide. None: no window is a companion.
    std::function<bool(const WindowInfo& window, const WindowInfo& owner)> isCompanionWindow;

    // Makes the covers match the scene: `windows` front to back, `lit` the lit window numbers.
    void placeCovers(const std::vector<ScreenInfo>& screens, const std::vector<WindowInfo>& windows,
                     const std::set<std::uint32_t>& lit);
    int coverCount() const;
    // Takes every cover and backdrop down; `check` learns, 0.25 s later, which of them were still on screen.
    void deactivate(std::function<void(const std::vector<std::int64_t>&)> check = nullptr);
    bool owns(PanelId panel) const;
    bool ownsWindow(std::uint32_t windowNumber) const;

private:
    PanelId makePanel(int level, const Rect& frame);
    std::vector<std::int64_t> onScreenNumbers();
    void destroyLater(PanelId panel);

    Panels& m_panels;
    RunLoop& m_runLoop;
    Screens& m_screens;
    WindowList& m_windowList;
    DisplayKeys m_displayKeys;
    std::map<PanelId, std::unique_ptr<CoverClickView>> m_views;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nokto
