// Custom mode on screen: the actions of the scene's windows and the reveals of vanished windows, from the
// first touch through the going-dark effect back to the cover.
#include "modes/CustomMode.h"

#include "lighting/VisiblePieces.h"
#include "modes/RectPieces.h"

#include <algorithm>

namespace nokto {

// Both functions are kept and asked at each use instead of once here, so constructing the mode
// does not touch the store, and a changed trigger setting counts from the next pointer check.
CustomMode::CustomMode(CustomHub& hub, std::function<CustomStore&()> store, std::function<bool()> clickTrigger)
    : m_hub(hub), m_store(std::move(store)), m_clickTrigger(std::move(clickTrigger)) {}

// Going-dark callbacks hold a weak pointer to this flag and test it before they use `this`, so one
// that arrives late does nothing.
CustomMode::~CustomMode() { *m_alive = false; }

void CustomMode::refreshActions() {
    // While black is shown the window list is read inside a window scene, so the call hands itself
    // to the hub and leaves the old list and actions in place until it runs again there.
    if (!m_hub.hasWindowScene() && m_hub.isBlackShown()) {
        m_hub.inWindowScene([this] { refreshActions(); });
        return;
    }
    m_windows = m_hub.sceneVisibleWindows();
    // Derived from the list read just above. The two are replaced together so that ids in
    // `m_actions` belong to windows in `m_windows`.
    m_actions = m_store().actionsFor(m_windows);
}

bool CustomMode::marked(std::uint32_t window, CustomAction action) const {
    const auto it = m_actions.find(window);
    return it != m_actions.end() && it->second == action;
}

void CustomMode::fillScene(CustomScene& scene) const {
    scene.windows = m_windows;
    scene.actions = m_actions;
    // The target may hold an earlier state, so both collections are emptied before they are
    // filled. The cancel functions stay here; the scene gets just the ids of the closing windows.
    scene.revealed.clear();
    for (const auto& [id, reveal] : m_revealed)
        scene.revealed.push_back({id, CustomReveal{reveal.window, reveal.pieces}});
    scene.closing.clear();
    for (const auto& [id, cancel] : m_closing)
        scene.closing.insert(id);
}

std::optional<std::pair<WindowInfo, bool>> CustomMode::windowAt(Point point) const {
    const double H = m_hub.firstScreenHeight();
    // The first window in list order that contains the point decides, whatever its action. A kept
    // window listed earlier therefore hides a vanished one at the same point, and the flag comes
    // back false.
    for (const WindowInfo& w : m_windows)
        if (toScreen(w.bounds, H).contains(point))
            return std::make_pair(w, marked(w.id, CustomAction::vanish));
    return std::nullopt;
}

// --- Pieces ------------------------------------------------------------------------------------------------

std::vector<Rect> CustomMode::revealPieces(const WindowInfo& window) {
    const double H = m_hub.firstScreenHeight();
    const std::vector<Rect> edges = m_hub.litEdgeRects();
    std::vector<Rect> out;
    for (const WindowRect& part : visiblePieces(window, m_windows)) {
        const Rect screenPart = toScreen(part, H);
        // Each visible part is cut to every covered screen, so a window across two covered screens
        // yields pieces on both, and a part on an uncovered screen yields none.
        for (const Rect& frame : m_hub.coveredFrames()) {
            const auto inside = intersection(screenPart, frame);
            if (!inside)
                continue;
            for (const Rect& piece : rectPieces(*inside, edges))
                out.push_back(piece);
        }
    }
    return out;
}

// --- Revealing ---------------------------------------------------------------------------------------------

void CustomMode::revealVanishedWindow(const WindowInfo& window, double at) {
    if (!m_hub.hasWindowScene()) {
        if (m_hub.isBlackShown())
            m_hub.inWindowScene([this, window, at] { revealVanishedWindow(window, at); });
        return;
    }
    const auto listed = m_hub.sceneWindow(window.id);
    // The window is looked up afresh because the caller's copy may be old, above all after the
    // wait for a scene. The same id under another process counts as a different window and is not
    // revealed.
    if (!listed || listed->pid != window.pid)
        return;
    // A window already revealed is just touched again: a going-dark effect in progress is
    // cancelled and the time restarts. Its pieces and token stay, and no second reveal effect
    // runs.
    if (const auto it = m_revealed.find(window.id); it != m_revealed.end()) {
        runAndErase(m_closing, window.id);
        it->second.at = at;
        it->second.dragging = m_hub.leftMouseDown();
        return;
    }
    const std::vector<Rect> pieces = revealPieces(*listed);
    if (pieces.empty())
        return;
    const WakeEffect effect = m_hub.wakeEffect();
    // Starts as a do-nothing function, so an instant reveal, or a transition that returns no
    // cancel, still leaves something callable in `m_revealEffects`.
    std::function<void()> cancel = [] {};
    if (effect != WakeEffect::instant) {
        const double H = m_hub.firstScreenHeight();
        const double duration = phaseDurations(effect, m_hub.effectSeconds()).second;
        if (auto running = m_hub.runWindowTransition(effect, *listed, pieces, toScreen(listed->bounds, H), false,
                                                     duration, {}))
            cancel = std::move(running);
    }
    // The fresh token marks this particular reveal; a going-dark effect that began for an earlier
    // reveal of the same window no longer matches it.
    m_revealed[window.id] = Reveal{*listed, at, m_hub.leftMouseDown(), pieces, m_hub.coveredFrames(), ++m_lastToken};
    m_revealEffects[window.id] = std::move(cancel);
    m_hub.needsLayout();
}

void CustomMode::runAndErase(std::map<std::uint32_t, std::function<void()>>& table, std::uint32_t window) {
    const auto it = table.find(window);
    if (it == table.end())
        return;
    // Moved out and erased before it is called, so a cancel that comes back into this table finds
    // the entry gone and cannot invalidate an iterator still in use.
    std::function<void()> cancel = std::move(it->second);
    table.erase(it);
    if (cancel)
        cancel();
}

void CustomMode::dropReveal(std::uint32_t window) {
    // The reveal goes before the cancels run. If a cancel triggers the end of the effect,
    // `finishRevealGoingDark` then finds no reveal and stops.
    m_revealed.erase(window);
    runAndErase(m_closing, window);
    runAndErase(m_revealEffects, window);
    m_hub.needsLayout();
}

void CustomMode::clearReveals() {
    // Ids are gathered from all three tables first, since the cancels may change the tables during
    // a walk. An id can be listed up to three times; `runAndErase` ignores the repeats.
    std::vector<std::uint32_t> ids;
    for (const auto& [id, reveal] : m_revealed)
        ids.push_back(id);
    for (const auto& [id, cancel] : m_closing)
        ids.push_back(id);
    for (const auto& [id, cancel] : m_revealEffects)
        ids.push_back(id);
    m_revealed.clear();
    for (std::uint32_t id : ids) {
        runAndErase(m_closing, id);
        runAndErase(m_revealEffects, id);
    }
}

// --- Upkeep ------------------------------------------------------------------------------------------------

void CustomMode::maintainReveals(double now, bool recentInput) {
    if (!m_hub.hasWindowScene() && m_hub.isBlackShown()) {
        m_hub.inWindowScene([this, now, recentInput] { maintainReveals(now, recentInput); });
        return;
    }
    const std::vector<Rect> frames = m_hub.coveredFrames();
    // Runs before the early return below, because it is what drops the reveals when the mode is
    // away or the picker is open. The later steps then work on reveals that match the current
    // windows.
    revalidate(frames);
    if (m_hub.customAway() || m_hub.customPickerShown() || (m_hub.seeThrough() && !m_hub.sceneRecovering()))
        return;
    revealUnderPointer(now, recentInput, frames);
    // A held left button keeps the reveal fresh. The pass that first sees the button up still sets
    // the time, so the countdown starts at the release and not at the press.
    for (auto& [id, reveal] : m_revealed)
        if (reveal.dragging) {
            reveal.dragging = m_hub.leftMouseDown();
            reveal.at = now;
        }
    if (m_hub.sceneRecovering())
        return;
    // Collected first because `startGoingDark` can erase from `m_revealed`. A window last touched
    // at 10.0 is left alone at 11.4 and becomes due at 11.5; one already closing is not started
    // twice.
    std::vector<std::uint32_t> due;
    for (const auto& [id, reveal] : m_revealed)
        if (now - reveal.at >= goDarkAfter && !m_closing.count(id))
            due.push_back(id);
    for (std::uint32_t id : due)
        startGoingDark(id, now);
}

void CustomMode::revalidate(const std::vector<Rect>& frames) {
    std::vector<std::uint32_t> ids;
    for (const auto& [id, reveal] : m_revealed)
        ids.push_back(id);
    const bool dropAll = m_hub.customAway() || m_hub.customPickerShown();
    for (std::uint32_t id : ids) {
        Reveal& reveal = m_revealed.at(id);
        const auto listed = std::find_if(m_windows.begin(), m_windows.end(), [&](const WindowInfo& w) { return w.id == id; });
        // The missing-window test must stand before the tests that read `listed`. A change in the
        // set or order of covered frames also drops the reveal, as its pieces were cut to the old
        // ones.
        if (dropAll || listed == m_windows.end() || listed->pid != reveal.window.pid ||
            !marked(id, CustomAction::vanish) || reveal.screens != frames) {
            dropReveal(id);
            continue;
        }
        std::vector<Rect> pieces = revealPieces(*listed);
        if (listed->bounds == reveal.window.bounds && listed->layer == reveal.window.layer && pieces == reveal.pieces)
            continue;
        // The window moved, changed layer or is covered differently, so both effects were drawn
        // for outdated pieces and are cancelled. The last touch time is carried over, so moving a
        // window does not prolong its reveal, and the new token makes a pending end of the old
        // effect void.
        runAndErase(m_closing, id);
        runAndErase(m_revealEffects, id);
        Reveal& kept = m_revealed.at(id);
        kept = Reveal{*listed, kept.at, kept.dragging, std::move(pieces), frames, ++m_lastToken};
        m_hub.needsLayout();
    }
}

void CustomMode::revealUnderPointer(double now, bool recentInput, const std::vector<Rect>& frames) {
    if (m_hub.systemUIInUse())
        return;
    const Point pointer = m_hub.pointer();
    if (m_hub.pointOnSystemCanvas(pointer))
        return;
    if (std::none_of(frames.begin(), frames.end(), [&](const Rect& f) { return f.contains(pointer); }))
        return;
    const auto under = windowAt(pointer);
    if (!under || !under->second)
        return;
    // A reveal that is already up is prolonged by the pointer resting on it, even without input
    // and in click mode. Starting a new one here needs recent input and the pointing trigger.
    if (m_revealed.count(under->first.id) || (recentInput && !m_clickTrigger()))
        revealVanishedWindow(under->first, now);
}

void CustomMode::startGoingDark(std::uint32_t window, double now) {
    (void)now;
    // A copy, since the cancels and the transition below can change `m_revealed` and would leave a
    // reference dangling.
    const Reveal reveal = m_revealed.at(window);
    if (reveal.pieces.empty()) {
        dropReveal(window);
        return;
    }
    runAndErase(m_revealEffects, window);
    const std::uint64_t nonce = m_hub.beginCustomEffect(window);
    // This placeholder marks the window as closing before the effect starts. If the effect ends
    // within the call, the entry is already gone when the cancel comes back, and that cancel is
    // run at once instead of being stored for a finished effect.
    m_closing[window] = [] {};
    const WakeEffect effect = m_hub.wakeEffect();
    double duration = m_hub.effectSeconds();
    // Effects with factors get a scaled time with a ceiling: for 0.8 effect seconds and a first
    // factor of 2, 0.8 / 0.4 * min(1.0, 0.8) gives 1.6 seconds. Effects without factors take the
    // effect seconds as they are.
    if (const auto factors = durationFactors(effect))
        duration = m_hub.effectSeconds() / 0.4 * std::min(factors->first * 0.5, 0.8);
    const int session = m_hub.session();
    std::weak_ptr<bool> alive = m_alive;
    auto done = [this, alive, window, token = reveal.token, nonce, session] {
        if (auto live = alive.lock(); live && *live)
            finishRevealGoingDark(window, token, nonce, session);
    };
    const double H = m_hub.firstScreenHeight();
    std::function<void()> cancel = m_hub.runWindowTransition(effect, reveal.window, reveal.pieces,
                                                             toScreen(reveal.window.bounds, H), true, duration, done);
    if (const auto still = m_closing.find(window); still != m_closing.end())
        still->second = cancel ? std::move(cancel) : [] {};
    else if (cancel)
        cancel();
}

void CustomMode::finishRevealGoingDark(std::uint32_t window, std::uint64_t token, std::uint64_t nonce, int session) {
    const auto it = m_revealed.find(window);
    // The reveal was dropped or replaced while the effect ran, so its end no longer applies and
    // the hub is not told.
    if (it == m_revealed.end() || it->second.token != token)
        return;
    m_hub.completeCustomEffect(window, nonce, session);
}

void CustomMode::finishGoingDark(std::uint32_t window) {
    // The effect is over, so the cancel functions are erased without being called, unlike in
    // `dropReveal`.
    m_revealed.erase(window);
    m_closing.erase(window);
    m_revealEffects.erase(window);
    m_hub.needsLayout();
}

} // namespace nokto
