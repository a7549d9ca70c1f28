#pragma once

#include "overlay/CustomCoverView.h"
#include "overlay/EffectInputPlacing.h"
#include "overlay/OverlayEffectInput.h"
#include "platform/Panels.h"
#include "platform/RunLoop.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace nokto {

// The Custom-mode vanish covers: black panels over the visible pieces of every vanished window. A click on
// one reveals that window for a moment; a panel under a pressed button is never moved or removed before
// its release; when the black is left with a wake effect the covers fade out with it.
class CustomCovers {
public:
    struct ScreenLevel {
        Rect frame;
        int level = 100;
        double menuHeight = 0;
    };

    CustomCovers(Panels& panels, RunLoop& runLoop);
    ~CustomCovers();
    CustomCovers(const CustomCovers&) = delete;
    CustomCovers& operator=(const CustomCovers&) = delete;

    std::shared_ptr<OverlayEffectInput> input = std::make_shared<OverlayEffectInput>();
    std::vector<PanelId> fadingPanels;
    std::vector<Rect> rects;
    bool hidden = false;
    std::optional<std::vector<Rect>> coveredFrames;
    std::function<bool(Point)> canClickAt;
    std::function<void(Point)> onClick = [](Point) {};
    std::function<void()> onDoubleClick = [] {};
    std::function<void()> onTripleClick = [] {};
    std::vector<ScreenLevel> screenLevels;

    void show(const std::vector<Rect>& rects, bool hidden, const std::optional<std::vector<Rect>>& coveredFrames);
    void hideAll();
    void fadeAway(double duration);
    void placePanels(const std::vector<Rect>& rects);
    PanelId makePanel();
    bool owns(PanelId panel) const;
    bool ownsWindow(std::uint32_t windowNumber) const;
    CustomCoverView* view(PanelId panel) const;

private:
    EffectInputHost host();
    void destroyLater(PanelId panel);

    Panels& m_panels;
    RunLoop& m_runLoop;
    std::map<PanelId, std::unique_ptr<CustomCoverView>> m_views;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nokto
