// The scene after system events and window moves: the black laid out again after unlock or wake, the kept
// window followed back after the mover returned it (its video and chat column kept in place while the crop
// policy holds), and the check of a click on a lit video's player controls.
#include "app/Controller.h"
#include "scene/SceneHookAnswers.h"

#include "common/SettingsReaders.h"

namespace nokto {

using namespace scenehook;

namespace {

// Brings the lit scene back into line after an event, working through hooks that may be unset. For
// a kept window, sceneAfterKeptWindowMove checks the state recorded in the KeptWindowMove against
// the present one, then hands over to keptWindowMovedBack, which updates window, video and chat
// column before a single applyLitScene. relayoutBlack goes through sceneTransaction and only
// requests a layout. The steps that look up windows use a held snapshot, or run inside
// withWindowSceneUnmaintained when there is none.
bool isCapturedKept(const SceneHooks& h, const KeptWindowMove& move) {
    const auto kept = h.keptWindow ? h.keptWindow() : std::nullopt;
    return kept && kept->id == move.kept.id && kept->pid == move.kept.pid;
}

// The session and the kept window's number and process must be unchanged. Bounds are not compared,
// since they are what a move changes.
bool stillFollowing(const Controller& c, const KeptWindowMove& move) {
    return ask(c.scene.hooks.overlayShown, false) && move.session == sessionOf(c) && isCapturedKept(c.scene.hooks, move);
}

} // namespace

void Controller::relayoutBlack(bool reshowCustom) {
    SceneHooks& h = scene.hooks;
    if (!ask(h.overlayShown, false) || lockedOf(*this) || asleepOf(*this))
        return;
    std::vector<Rect> rects;
    const bool ran = sceneTransaction(false, true, true, [&] {
        rects = ask<std::vector<Rect>>(h.customCoverRects, {});
        // Nothing is laid out here; the flag makes a maintainScene pass end with applyLitScene.
        scene.geometryNeedsLayout = true;
    });
    // The overlay is asked about again because it may have been hidden during the transaction.
    if (!ran || !ask(h.overlayShown, false) || !reshowCustom)
        return;
    if (customOf(*this) && h.showCustomCovers) {
        std::vector<Rect> frames;
        for (const ScreenInfo& s : sceneCoveredScreens())
            frames.push_back(s.frame);
        h.showCustomCovers(rects, frames);
    }
    if (h.setSeeThrough)
        h.setSeeThrough(false);
}


void Controller::sceneAfterKeptWindowMove(const KeptWindowMove& move) {
    if (!stillFollowing(*this, move))
        return;
    if (scene.geometrySnapshot)
        keptWindowMovedBack(move);
    else
        withWindowSceneUnmaintained([&] { keptWindowMovedBack(move); });
}

void Controller::keptWindowMovedBack(const KeptWindowMove& move) {
    SceneHooks& h = scene.hooks;
    // Checked again, as other code may have run while the scene was opened. The dereference of
    // keptWindow() below relies on this check.
    if (!stillFollowing(*this, move))
        return;
    const auto current = sceneWindow(move.kept.id);
    if (!current || current->pid != move.kept.pid)
        return;
    // Read before setKeptWindow replaces it, so that dropStaleVideo is given the old window.
    const WindowInfo previous = *h.keptWindow();
    if (h.setKeptWindow)
        h.setKeptWindow(*current);
    if (h.dropStaleVideo)
        h.dropStaleVideo(previous);

    const bool videoOnly = effectiveVideoOnly(m_platform.defaults);
    // The fallbacks for cropVideoOnly and cropLayout equal the values they are compared with, so
    // falling back counts as unchanged.
    const bool policyUnchanged = ask(h.cropGeneration, 0) == move.cropGeneration &&
                                 ask(h.cropVideoOnly, videoOnly) == videoOnly &&
                                 ask<std::string>(h.cropLayout, effectiveStreamLayout(m_platform.defaults)) ==
                                     effectiveStreamLayout(m_platform.defaults);
    const bool keepPlaces = policyUnchanged && videoOnly;
    // These are the bounds recorded with the move, the ones its chat rectangle is shifted from.
    const Rect& was = move.kept.bounds;
    const Rect& now = current->bounds;
    // Old places can be carried over by a plain offset only if the size is the same.
    const bool sameSize = was.width == now.width && was.height == now.height;

    if (move.restoreVideo) {
        if (keepPlaces && move.hadVideo && sameSize)
            move.restoreVideo(std::make_pair(was, now));
        else
            move.restoreVideo(std::nullopt);
    }

    std::optional<Rect> chat;
    if (keepPlaces && move.chat && sameSize) {
        // If the window went from (100, 50) to (300, 80), a column at (900, 60) goes to (1100,
        // 90), and is then clipped to the window.
        const Rect moved = move.chat->offsetBy(now.minX() - was.minX(), now.minY() - was.minY());
        // A column that no longer lies inside the window is dropped, not kept as an empty sliver.
        if (auto inside = intersection(moved, now); inside && inside->isFinite() && !inside->isEmpty())
            chat = *inside;
    }
    // Called without a column too, so that a dropped one is also reported.
    if (h.setChat)
        h.setChat(current->id, chat);

    scene.geometryRevision.stamp(current->id, current->pid, current->bounds);
    run(h.applyLitScene);
}

// The completion runs before the search for the video, and the search runs whether or not success
// is true.
void Controller::recheckVideoWindow(bool success, const std::function<void(bool)>& completion) {
    if (completion)
        completion(success);
    run(scene.hooks.findKeptVideo);
}

bool Controller::isPointerOnVideoControls(std::int32_t pid, const std::optional<WindowInfo>& window) {
    const SceneHooks& h = scene.hooks;
    const bool pressed = ask(h.leftMouseDown, false);
    if (!storedBoolOrTrue(m_platform.defaults, "videoControlsStayDark"))
        return false;
    const auto control = h.lastVideoControlWindow ? h.lastVideoControlWindow() : std::nullopt;
    // Without a press, the last control window must belong to this process and the grace time must
    // be less than 1.5 s past: with a grace time of 100.0, 101.4 still passes and 101.5 does not.
    if (!pressed && (!control || control->second != pid ||
                     m_platform.clock.now() - ask<WallTime>(h.videoControlGraceUntil, distantPast) >= 1.5))
        return false;

    // Stays false unless decide gets past each of its checks.
    bool answer = false;
    const auto decide = [&] {
        // Without a given window, the first selectable one of the process stands in.
        std::optional<WindowInfo> subject = window;
        if (!subject) {
            for (const WindowInfo& w : sceneSelectableWindows())
                if (w.pid == pid) {
                    subject = w;
                    break;
                }
        }
        if (!subject || !h.litWindowAt)
            return;
        const auto hit = h.litWindowAt(m_platform.input.pointerLocation());
        if (!hit || hit->id != subject->id || hit->pid != pid)
            return;
        // Without a press, the process alone is not enough: the last control window must be this
        // very one.
        answer = pressed || (control && control->first == subject->id);
    };
    if (scene.geometrySnapshot)
        decide();
    else
        withWindowSceneUnmaintained(decide);
    return answer;
}

} // namespace nokto
