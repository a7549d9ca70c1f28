// Per-window going-dark effects: a window that stops being lit fades over its uncovered pieces while it
// stays lit as a spot; each effect carries a nonce so that only its own, current completion ends it, and
// completions that arrive while the black is held wait for the next transaction.
#include "hub/Controller.h"

#include "common/UncoveredPieces.h"
#include "modes/Modes.h"
#include "overlay/BlackOverlay.h"
#include "video/VideoDetection.h"

namespace nokto {

namespace {

// A news window's going-dark effect ended: it leaves the news windows, with nothing left to cancel.
void finishNewsEffect(LightingState& lighting, std::uint32_t id) {
    lighting.newsClosing.erase(id);
    lighting.newsClosingCancel.erase(id);
    std::erase_if(lighting.newsLit, [&](const WindowInfo& w) { return w.id == id; });
}

} // namespace

// The spot and news kinds keep their closing windows here; the Custom kind keeps its own with the modes.
bool Controller::isSceneEffectClosing(const SceneEffectKey& key) const {
    switch (key.kind) {
    case SceneEffectKind::spot:
        return scene.closing.count(key.id) > 0;
    case SceneEffectKind::news:
        return lighting.newsClosing.count(key.id) > 0;
    case SceneEffectKind::custom:
        return modes().customEffectClosing(key.id);
    }
    return false;
}

void Controller::completeSceneEffect(SceneEffectKind kind, std::uint32_t id, std::uint64_t nonce, int session) {
    if (!blackOverlay().isShown() || session != blackout.session)
        return;
    const SceneEffectKey key{kind, id};
    auto current = scene.sceneEffectNonces.find(key);
    if (current == scene.sceneEffectNonces.end() || current->second != nonce || !isSceneEffectClosing(key))
        return;
    scene.pendingSceneCompletions[key] = {nonce, session};
    if (sceneHeld() && !scene.sceneRecovering)
        return; // the first transaction that ends unheld applies it
    if (!scene.geometrySnapshot)
        withWindowScene([this] { finishSceneEffects(); });
}

void Controller::finishSceneEffects() {
    auto taken = std::move(scene.pendingSceneCompletions);
    scene.pendingSceneCompletions.clear();
    const int session = blackout.session;
    bool changed = false;
    for (const auto& [key, completion] : taken) {
        if (completion.session != session)
            continue;
        auto nonce = scene.sceneEffectNonces.find(key);
        if (nonce == scene.sceneEffectNonces.end() || nonce->second != completion.nonce || !isSceneEffectClosing(key))
            continue;
        scene.sceneEffectNonces.erase(nonce);
        switch (key.kind) {
        case SceneEffectKind::spot:
            scene.closing.erase(key.id); // finished: nothing left to cancel
            scene.spot.erase(key.id);
            changed = true;
            break;
        case SceneEffectKind::custom:
            modes().finishCustomEffect(key.id);
            break;
        case SceneEffectKind::news:
            finishNewsEffect(lighting, key.id);
            changed = true;
            break;
        }
        scene.geometryNeedsLayout = true;
    }
    // The last effect gone with no other window lit beside the kept one (no active window, no Work Focus):
    // the kept window is centred again.
    const bool nothingElseLit = !lighting.active && !blackout.workFocus.on;
    if (changed && scene.spot.empty() && lighting.newsLit.empty() && nothingElseLit)
        videoDetection().centerKeptWindow();
}

void Controller::startSceneEffect(const WindowInfo& window, LitBy endingReason) {
    if (!blackOverlay().isShown() || blackOverlay().seeThrough())
        return;
    if (blackout.customRunning)
        return;
    const WakeEffect effect = effectiveWakeEffect();
    if (effect == WakeEffect::instant)
        return;
    if (isLit(window.id, endingReason))
        return;
    const std::uint32_t id = window.id;
    if (scene.closing.count(id))
        return;
    WindowInfo w = window;
    if (auto found = sceneWindow(id); found && found->pid == window.pid)
        w = *found;
    if (!windowTouchesScreens(w, sceneCoveredScreens()))
        return;

    scene.spot[id] = {w, distantPast}; // stays lit as a spot while it fades
    const Rect frame = toScreen(w.bounds, firstScreenHeight(m_platform.screens.screens()));
    const auto hidden = transitionCovers(LitBy::spot, w.id);
    const auto pieces = uncoveredPieces(hidden, frame);
    if (pieces.empty()) {
        scene.spot.erase(id);
        return;
    }

    const SceneEffectKey key{SceneEffectKind::spot, id};
    const std::uint64_t nonce = ++scene.lastEffectNonce;
    scene.sceneEffectNonces[key] = nonce;
    scene.pendingSceneCompletions.erase(key);
    const int session = blackout.session;
    scene.closing[id] = [] {};

    const Seconds duration = effectSeconds(effect, EffectLeg::goingDark);
    std::weak_ptr<bool> alive = lifetime();
    std::function<void()> done = [alive, this, id, nonce, session] {
        if (auto a = alive.lock(); a && *a)
            completeSceneEffect(SceneEffectKind::spot, id, nonce, session);
    };
    const std::function<void()> cancel =
        blackOverlay().runWindowTransition(effect, w, pieces, frame, true, duration, std::move(done));
    auto still = scene.closing.find(id);
    if (still != scene.closing.end())
        still->second = cancel ? cancel : [] {};
    else if (cancel)
        cancel(); // the transition already finished and was applied
}

} // namespace nokto
