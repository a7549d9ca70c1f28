// Raising the clicked spot window: a click on the black over a dark window lights it (Follow with the click
// trigger) but is swallowed by the black, so the window and its companions are brought to the front, its app
// activated, and a text field at the click point focused and pressed, then focused once more shortly after.
#include "hub/Controller.h"

#include "accessibility/AccessibilityActions.h"
#include "common/Log.h"
#include "modes/Modes.h"

namespace nokto {

namespace {

std::string quotedOwners(const std::vector<WindowInfo>& windows) {
    std::string out = "[";
    for (std::size_t i = 0; i < windows.size(); ++i)
        out += (i ? ", \"" : "\"") + windows[i].owner + "\"";
    return out + "]";
}

} // namespace

void Controller::raiseClickedWindow(Point point) {
    const double H = firstScreenHeight(m_platform.screens.screens());
    const std::vector<WindowInfo> selectable = sceneSelectableWindows();
    const auto live = [&](std::uint32_t id) { return scene.spot.count(id) && isNotClosing(id); };
    std::optional<WindowInfo> W;
    for (const WindowInfo& w : selectable)
        if (live(w.id) && toScreen(w.bounds, H).contains(point)) {
            W = w;
            break;
        }
    if (!W)
        for (const auto& [id, entry] : scene.spot)
            if (isNotClosing(id) && toScreen(entry.w.bounds, H).contains(point)) {
                W = entry.w;
                break;
            }
    if (!W || W->pid == m_platform.workspace.ownPid())
        return;

    // Companions in front of it are raised after it, the frontmost last, so they stay in front.
    std::vector<WindowInfo> companions;
    for (const WindowInfo& w : selectable) {
        if (w.id == W->id)
            break;
        if (modes().isCompanionWindow(w, *W))
            companions.push_back(w);
    }
    const WallTime now = m_platform.clock.now();
    noteActivatingProcess(W->pid, now + 2);
    const auto raise = [this](const WindowInfo& window, const std::vector<WindowInfo>& over) {
        accessibility().raiseWindow(window, RaiseKind::withApp);
        for (auto c = over.rbegin(); c != over.rend(); ++c)
            accessibility().raiseWindow(*c, RaiseKind::windowOnly);
    };
    raise(*W, companions);

    std::weak_ptr<bool> alive = lifetime();
    const WindowInfo window = *W;
    m_platform.runLoop.postAfter(0.06, [alive, this, window, companions, raise] {
        if (auto a = alive.lock(); !a || !*a || !isBlackShown())
            return;
        raise(window, companions);
        withWindowScene([this] { applyLitScene(); });
    });

    const int session = blackout.session;
    accessibility().focusTextFieldAt(
        window.pid, window.bounds, toWindowServer(point, H), [alive, this, session, window](std::optional<AXElement> field) {
            if (!field)
                return;
            m_platform.runLoop.postAfter(0.08, [alive, this, session, window, field] {
                auto a = alive.lock();
                if (!a || !*a || !isBlackShown() || blackout.session != session || !scene.spot.count(window.id) ||
                    !isNotClosing(window.id))
                    return;
                accessibility().refocusTextField(*field);
            });
        });
}

void Controller::logSpotRaise(const WindowInfo& window, const std::vector<WindowInfo>& wasUnder, const std::string& how) {
    std::vector<std::string> stillOver;
    for (const WindowInfo& w : sceneWindows()) {
        if (w.id == window.id)
            break;
        if (w.bounds.intersects(window.bounds) && !(lighting.kept && lighting.kept->id == w.id))
            stillOver.push_back(w.owner);
    }
    const auto listed = [&] {
        const auto windows = sceneWindows();
        return std::any_of(windows.begin(), windows.end(), [&](const WindowInfo& w) { return w.id == window.id; });
    };
    if (!listed())
        stillOver.clear();
    std::string over;
    for (std::size_t i = 0; i < stillOver.size(); ++i)
        over += (i ? ", " : "") + stillOver[i];
    logLine("spotlight: " + window.owner + " was under " + quotedOwners(wasUnder) + "; raised" + how +
            "; still over it: " + (over.empty() ? std::string("nothing") : over));
}

} // namespace nokto
