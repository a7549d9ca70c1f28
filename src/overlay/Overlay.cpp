// The overlay object, its panels and their click input: how every black panel is made, how clicks on the
// black reach the owner's handlers, and how running window transitions are ended in one go.
#include "overlay/Overlay.h"

#include "overlay/DestroyPanelLater.h"

#include <algorithm>

namespace nokto {

// Keeps references to the services, so they must outlive the overlay; only the process id is
// copied.
Overlay::Overlay(const OverlayServices& services)
    : m_panels(services.panels), m_runLoop(services.runLoop), m_clock(services.clock), m_screens(services.screens),
      m_input(services.input), m_ownPid(services.ownPid) {}

// The overlay lives as long as the process; releasing it forgets its panels without ordering them out.
Overlay::~Overlay() = default;

std::uint32_t Overlay::displayKey(const ScreenInfo& screen) { return m_displayKeys.keyFor(screen); }

PanelId Overlay::makeOverlayPanel(const std::string& title) {
    PanelConfig config;
    config.title = title;
    config.frame = {};
    config.level = 1000;
    config.background = Color::black();
    config.ignoresMouse = false;
    config.canBecomeKey = false;
    const PanelId id = m_panels.create(config);
    // Indexing creates an empty entry, which is what makes owns() true for the panel. Callers add
    // the view afterwards.
    m_content[id];
    return id;
}

// The callbacks hold the overlay's life weakly and check it before touching a member. Clicks reach
// the owner only while the black is shown.
void Overlay::wireBlackView(BlackView& view) {
    std::weak_ptr<bool> alive = m_alive;
    BlackView* self = &view;
    view.onDoubleClick = [this, alive] {
        if (alive.lock() && isShown)
            onDoubleClick();
    };
    view.onTripleClick = [this, alive] {
        if (alive.lock() && isShown)
            onTripleClick();
    };
    view.canClickAt = [this, alive, self](Point p) {
        if (!alive.lock())
            return true;
        // Clicks waiting in other views are settled before the owner is asked. This view is left
        // out so that its own pending click survives.
        settlePendingClicks(self);
        return canClickAt ? canClickAt(p) : true;
    };
    view.onClickAt = [this, alive, self](Point p) {
        if (!alive.lock() || !isShown)
            return;
        settlePendingClicks(self);
        // Set only around the handler call, so that code reached from it can read where the click
        // fell.
        activeClickPoint = p;
        if (onClickAt)
            onClickAt(p);
        else
            onClick();
        if (alive.lock())
            activeClickPoint.reset();
    };
    view.deferClickUntilMouseUp = [this, alive] { return alive.lock() ? deferClickUntilMouseUp() : false; };
}

PanelId Overlay::makeBandPanel() {
    const PanelId id = makeOverlayPanel("Nokto black");
    auto& content = m_content[id];
    content.black = std::make_unique<BlackView>();
    wireBlackView(*content.black);
    std::weak_ptr<bool> alive = m_alive;
    // The view is looked up by id at each event, so a panel whose content has been dropped ignores
    // the mouse.
    m_panels.setMouseHandler(id, [this, alive, id](const MouseEvent& event) {
        if (!alive.lock())
            return;
        if (BlackView* view = blackView(id))
            view->handle(event);
    });
    return id;
}

// The content entry stays until the posted step runs, so owns() remains true for the panel until
// then.
void Overlay::destroyLater(PanelId panel) { destroyPanelLater(m_runLoop, m_panels, m_content, panel, m_alive); }

bool Overlay::owns(PanelId panel) const { return m_content.count(panel) != 0; }

// Gives null both for a panel the overlay doesn't own and for one that holds another kind of view.
BlackView* Overlay::blackView(PanelId panel) const {
    auto it = m_content.find(panel);
    return it == m_content.end() ? nullptr : it->second.black.get();
}

OverlayMaskView* Overlay::maskView(PanelId panel) const {
    auto it = m_content.find(panel);
    return it == m_content.end() ? nullptr : it->second.mask.get();
}

OverlayEffectView* Overlay::effectView(PanelId panel) const {
    auto it = m_content.find(panel);
    return it == m_content.end() ? nullptr : it->second.effect.get();
}

void Overlay::settlePendingClicks(const BlackView* except) {
    // The ids are copied first because the actions run below may change these lists. Each view is
    // then looked up afresh, and a window that has gone meanwhile is skipped.
    std::vector<PanelId> windows;
    for (const auto& [display, list] : bands)
        windows.insert(windows.end(), list.begin(), list.end());
    windows.insert(windows.end(), screenInput->windows.begin(), screenInput->windows.end());
    for (const auto& input : transitionInputs)
        windows.insert(windows.end(), input->windows.begin(), input->windows.end());
    for (PanelId window : windows) {
        BlackView* view = blackView(window);
        if (!view || view == except || !view->pendingSingleClick)
            continue;
        // Cleared before the actions run, so a nested call finds nothing pending here and doesn't
        // run them again.
        view->pendingSingleClick = false;
        view->runAfterClickActions();
        commitMask(window);
    }
}

void Overlay::retireTransitionInputs() {
    // The list is taken out and emptied first, so code reached while an input ends sees no
    // transition inputs.
    auto inputs = std::move(transitionInputs);
    transitionInputs.clear();
    for (const auto& input : inputs)
        emptyInput(input);
}

void Overlay::cancelTransitions() {
    // Inputs end before their transitions, so no click still waiting on them can fire once a
    // transition is cancelled.
    retireTransitionInputs();
    auto running = std::move(transitions);
    transitions.clear();
    for (const auto& t : running)
        t->cancel();
}

void Overlay::finishTransitions() {
    retireTransitionInputs();
    auto running = std::move(transitions);
    transitions.clear();
    for (const auto& t : running) {
        // Completion is posted only when stop() returns true. The posted step holds its own share
        // of the transition, which keeps it alive after the list has let it go.
        if (t->stop())
            m_runLoop.post([t] { t->complete(); });
    }
}

} // namespace nokto
