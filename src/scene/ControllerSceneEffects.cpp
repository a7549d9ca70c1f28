// Per-window going-dark effects: a window that stops being lit fades over its uncovered pieces while it
// stays lit as a spot; each effect carries a nonce so that only its own, current completion ends it, and
// completions that arrive while the black is held wait for the next transaction.
#include "app/Controller.h"
#include "scene/SceneHookAnswers.h"

#include "common/SettingsReaders.h"
#include "common/UncoveredPieces.h"

namespace nokto {

using namespace scenehook;

// Spots are looked up by window id in scene.closing. Other kinds are answered by the effectClosing
// hook, and without that hook they count as not closing.
bool Controller::isSceneEffectClosing(const SceneEffectKey& key) const {
    if (key.kind == SceneEffectKind::spot)
        return scene.closing.count(key.id) > 0;
    return scene.hooks.effectClosing && scene.hooks.effectClosing(key.kind, key.id);
}

void Controller::completeSceneEffect(SceneEffectKind kind, std::uint32_t id, std::uint64_t nonce, int session) {
    const SceneHooks& h = scene.hooks;
    if (!ask(h.overlayShown, false) || session != sessionOf(*this))
        return;
    const SceneEffectKey key{kind, id};
    // The nonce has to match the one stored for this key. If window 7's fade with nonce 4 was
    // dropped and a new one got nonce 5, a late call carrying 4 stops here and cannot end the new
    // fade.
    auto current = scene.sceneEffectNonces.find(key);
    if (current == scene.sceneEffectNonces.end() || current->second != nonce || !isSceneEffectClosing(key))
        return;
    // Recorded before the held check, so that returning early below keeps the completion queued.
    scene.pendingSceneCompletions[key] = {nonce, session};
    if (sceneHeld(*this) && !scene.sceneRecovering)
        return; // the first transaction that ends unheld applies it
    if (!scene.geometrySnapshot)
        withWindowScene([this] { finishSceneEffects(); });
}

void Controller::finishSceneEffects() {
    SceneHooks& h = scene.hooks;
    // Moving the map out first means that a completion queued by a hook during the loop lands in
    // the member, not in the map being iterated.
    auto taken = std::move(scene.pendingSceneCompletions);
    scene.pendingSceneCompletions.clear();
    const int session = sessionOf(*this);
    bool changed = false;
    for (const auto& [key, completion] : taken) {
        if (completion.session != session)
            continue;
        auto nonce = scene.sceneEffectNonces.find(key);
        // The checks are repeated because the effect may have been replaced or cleared while its
        // completion waited. A stale entry is dropped, not queued again.
        if (nonce == scene.sceneEffectNonces.end() || nonce->second != completion.nonce || !isSceneEffectClosing(key))
            continue;
        scene.sceneEffectNonces.erase(nonce);
        switch (key.kind) {
        case SceneEffectKind::spot:
            scene.closing.erase(key.id); // finished: nothing left to cancel
            scene.spot.erase(key.id);
            changed = true;
            break;
        // Leaves changed false, so a custom effect ending alone never centers the kept window.
        case SceneEffectKind::custom:
            if (h.finishEffect)
                h.finishEffect(key.kind, key.id);
            break;
        case SceneEffectKind::news:
            if (h.finishEffect)
                h.finishEffect(key.kind, key.id);
            changed = true;
            break;
        }
        scene.geometryNeedsLayout = true;
    }
    if (changed && scene.spot.empty() && ask(h.newsLitEmpty, true) && ask(h.nothingElseLit, true))
        run(h.centerKeptWindow);
}

void Controller::clearSceneEffects() {
    // Without stored nonces, completions still in flight fail their lookup. lastEffectNonce keeps
    // counting, so they cannot match a later effect either.
    scene.sceneEffectNonces.clear();
    scene.pendingSceneCompletions.clear();
}

void Controller::startSceneEffect(const WindowInfo& window, LitBy endingReason) {
    SceneHooks& h = scene.hooks;
    if (!ask(h.overlayShown, false) || ask(h.overlaySeeThrough, false))
        return;
    if (customOf(*this))
        return;
    const WakeEffect effect = h.effectiveWakeEffect ? h.effectiveWakeEffect() : effectiveWakeEffect();
    if (effect == WakeEffect::instant)
        return;
    if (h.isLitBesides && h.isLitBesides(window, endingReason))
        return;
    const std::uint32_t id = window.id;
    if (scene.closing.count(id))
        return;
    WindowInfo w = window;
    // The pid must match too, so a window of another process under the same id is not used.
    if (auto found = sceneWindow(id); found && found->pid == window.pid)
        w = *found;
    if (!windowTouchesScreens(w, sceneCoveredScreens()))
        return;

    scene.spot[id] = {w, distantPast}; // stays lit as a spot while it fades
    const Rect frame = flipRect(w.bounds, firstScreenHeight(m_platform.screens.screens()));
    const auto hidden = h.transitionCovers ? h.transitionCovers(w) : std::vector<Rect>{};
    const auto pieces = uncoveredPieces(hidden, frame);
    // With nothing uncovered there is nothing to fade, so the spot entered above is taken out
    // again and no nonce is issued.
    if (pieces.empty()) {
        scene.spot.erase(id);
        return;
    }

    const SceneEffectKey key{SceneEffectKind::spot, id};
    const std::uint64_t nonce = ++scene.lastEffectNonce;
    scene.sceneEffectNonces[key] = nonce;
    scene.pendingSceneCompletions.erase(key);
    const int session = sessionOf(*this);
    // The empty placeholder must exist before the transition starts: done may run synchronously,
    // and completeSceneEffect rejects a spot that has no entry in closing.
    scene.closing[id] = [] {};

    const Seconds duration = h.goingDarkSeconds
                                 ? h.goingDarkSeconds(effect)
                                 : phaseDurations(effect, effectiveEffectSeconds(m_platform.defaults)).first;
    // The callback may outlive the controller, so it checks this flag before touching any member.
    std::weak_ptr<bool> alive = lifetime();
    std::function<void()> done = [alive, this, id, nonce, session] {
        if (auto a = alive.lock(); a && *a)
            completeSceneEffect(SceneEffectKind::spot, id, nonce, session);
    };
    std::function<void()> cancel;
    if (h.runWindowTransition) {
        cancel = h.runWindowTransition(w, pieces, frame, duration, std::move(done));
    } else {
        done();
    }
    // Looked up afresh because a synchronous done may have erased the entry. If it is still there,
    // the real cancel replaces the placeholder.
    auto still = scene.closing.find(id);
    if (still != scene.closing.end())
        still->second = cancel ? cancel : [] {};
    else if (cancel)
        cancel(); // the transition already finished and was applied
}

} // namespace nokto
