/*
 * Shows a set of rectangles as black, clickable panels and takes them down at once or with a fade.
 * The live panels are kept in `input`, which the shared effect-input functions fill and empty
 * through the callbacks of host(). A fade removes the live panels immediately and animates copies
 * held in fadingPanels. Both show and hideAll clear those copies first, so an old fade never
 * overlaps a new state.
 */
#include "overlay/CustomCovers.h"

#include "overlay/DestroyPanelLater.h"

#include <algorithm>

namespace nokto {

CustomCovers::CustomCovers(Panels& panels, RunLoop& runLoop) : m_panels(panels), m_runLoop(runLoop) {}

CustomCovers::~CustomCovers() = default;

PanelId CustomCovers::makePanel() {
    PanelConfig config;
    config.title = "Nokto vanish cover";
    config.level = 100;
    config.background = Color::black();
    const PanelId id = m_panels.create(config);
    auto view = std::make_unique<CustomCoverView>();
    std::weak_ptr<bool> alive = m_alive;
    // An unset canClickAt allows the click. The callbacks below test again, at the release, that
    // the covers exist and aren't hidden, so a press held while they are hidden does nothing.
    view->canClickAt = [this, alive](Point p) { return !alive.lock() || !canClickAt || canClickAt(p); };
    view->onClick = [this, alive](Point p) {
        if (alive.lock() && !hidden)
            onClick(p);
    };
    view->onDoubleClick = [this, alive] {
        if (alive.lock() && !hidden)
            onDoubleClick();
    };
    view->onTripleClick = [this, alive] {
        if (alive.lock() && !hidden)
            onTripleClick();
    };
    CustomCoverView* raw = view.get();
    m_views.emplace(id, std::move(view));
    m_panels.setMouseHandler(id, [alive, raw](const MouseEvent& event) {
        if (alive.lock())
            raw->handle(event);
    });
    return id;
}

CustomCoverView* CustomCovers::view(PanelId panel) const {
    auto it = m_views.find(panel);
    return it == m_views.end() ? nullptr : it->second.get();
}

// Fading copies have no view and are looked up separately.
bool CustomCovers::owns(PanelId panel) const {
    return m_views.count(panel) != 0 || std::find(fadingPanels.begin(), fadingPanels.end(), panel) != fadingPanels.end();
}

bool CustomCovers::ownsWindow(std::uint32_t windowNumber) const {
    if (windowNumber == 0)
        return false;
    for (const auto& [panel, view] : m_views)
        if (m_panels.windowNumber(panel) == windowNumber)
            return true;
    return std::any_of(fadingPanels.begin(), fadingPanels.end(),
                       [&](PanelId p) { return m_panels.windowNumber(p) == windowNumber; });
}

void CustomCovers::destroyLater(PanelId panel) { destroyPanelLater(m_runLoop, m_panels, m_views, panel, m_alive); }

// The callbacks capture this object, so a host is built afresh for each use and not kept.
EffectInputHost CustomCovers::host() {
    return EffectInputHost{m_panels,
                           [this](PanelId w) -> OverlayInputTracking* { return view(w); },
                           [this] { return makePanel(); },
                           [this](PanelId w) { destroyLater(w); },
                           m_alive};
}

void CustomCovers::placePanels(const std::vector<Rect>& newRects) { placeEffectInput(newRects, input, host()); }

void CustomCovers::show(const std::vector<Rect>& newRects, bool newHidden,
                        const std::optional<std::vector<Rect>>& newCoveredFrames) {
    for (PanelId p : fadingPanels) {
        m_panels.orderOut(p);
        destroyLater(p);
    }
    fadingPanels.clear();
    if (newCoveredFrames) {
        // Other screens: every panel is replaced.
        if (!(coveredFrames && *coveredFrames == *newCoveredFrames))
            emptyEffectInput(input, host());
        coveredFrames = newCoveredFrames;
    }
    rects = newRects;
    hidden = newHidden;
    if (!hidden) {
        placePanels(rects);
        // Panels may be reused, so one whose level has changed is brought back to the 100 that
        // makePanel gives.
        for (PanelId p : input->windows)
            if (m_panels.level(p) != 100)
                m_panels.setLevel(p, 100);
    } else {
        emptyEffectInput(input, host());
    }
}

void CustomCovers::hideAll() {
    // Set first, so the click callbacks are silent while the panels are taken down.
    hidden = true;
    rects.clear();
    coveredFrames.reset();
    screenLevels.clear();
    for (PanelId p : fadingPanels) {
        m_panels.orderOut(p);
        destroyLater(p);
    }
    fadingPanels.clear();
    emptyEffectInput(input, host());
}

void CustomCovers::fadeAway(double duration) {
    // Written as a negation so that a NaN duration also hides at once.
    if (hidden || !(duration > 0)) {
        hideAll();
        return;
    }
    std::vector<PanelId> visible;
    for (PanelId p : input->windows)
        if (m_panels.isVisible(p))
            visible.push_back(p);
    if (visible.empty()) {
        hideAll();
        return;
    }
    // Content-less look-alikes fade while the real panels go at once.
    std::vector<PanelId> lookAlikes;
    // Each copy takes over the frame, level and current alpha, so the swap doesn't show. It
    // ignores the mouse, so a fading cover catches no clicks.
    for (PanelId p : visible) {
        PanelConfig config;
        config.title = "Nokto vanish cover";
        config.frame = m_panels.frame(p);
        config.level = m_panels.level(p);
        config.background = Color::black();
        config.ignoresMouse = true;
        const PanelId copy = m_panels.create(config);
        m_panels.setAlpha(copy, m_panels.alpha(p));
        m_panels.orderFront(copy);
        lookAlikes.push_back(copy);
    }
    // This has to come before the copies join fadingPanels, because hideAll destroys everything in
    // that list. The other way round, the fade would end before it began.
    hideAll();
    fadingPanels.insert(fadingPanels.end(), lookAlikes.begin(), lookAlikes.end());
    std::weak_ptr<bool> alive = m_alive;
    for (PanelId copy : lookAlikes)
        m_panels.animateAlpha(copy, 0, duration, [this, alive, copy] {
            if (!alive.lock())
                return;
            auto it = std::find(fadingPanels.begin(), fadingPanels.end(), copy);
            if (it == fadingPanels.end())
                return; // a later show or hide already took it down
            m_panels.orderOut(copy);
            fadingPanels.erase(it);
            destroyLater(copy);
        });
}

} // namespace nokto
