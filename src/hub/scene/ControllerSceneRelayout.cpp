// The scene after system events and window moves: the black laid out again after unlock or wake, the kept
// window followed back after the mover returned it (its video and chat column kept in place while the crop
// policy holds), and the check of a click on a lit video's player controls.
#include "hub/Controller.h"

#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "modes/Modes.h"
#include "overlay/BlackOverlay.h"

namespace nokto {

namespace {

// Id and process are both compared, so a window number now used by another process does not pass
// for the kept window.
bool isCapturedKept(const Controller& c, const KeptWindowMove& move) {
    const auto& kept = c.lighting.kept;
    return kept && kept->id == move.kept.id && kept->pid == move.kept.pid;
}

bool stillFollowing(const Controller& c, const KeptWindowMove& move) {
    return c.blackOverlay().isShown() && move.session == c.blackout.session && isCapturedKept(c, move);
}

} // namespace

// Runs as a recovering transaction, which sceneTransaction lets through even while the black is
// see-through. The body only asks for the layout; endSceneTransaction carries it out through
// applyLitScene.
void Controller::relayoutBlack(bool reshowCustom) {
    if (!blackOverlay().isShown() || blackout.screenLocked || blackout.displaysAsleep)
        return;
    std::vector<Rect> rects;
    const bool ran = sceneTransaction(false, true, true, [&] {
        rects = customCoverRects();
        scene.geometryNeedsLayout = true;
    });
    if (!ran || !blackOverlay().isShown() || !reshowCustom)
        return;
    if (blackout.customRunning) {
        blackOverlay().showCustomCovers(rects, sceneCoveredFrames());
    }
    // Comes last, once the layout and the custom covers are in place; the returns above leave the
    // see-through state as it is.
    blackOverlay().setSeeThrough(false);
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
    // Checked again because a transaction opened in between does work of its own before it calls
    // here.
    if (!stillFollowing(*this, move))
        return;
    const auto current = sceneWindow(move.kept.id);
    if (!current || current->pid != move.kept.pid)
        return;
    // Must be a copy: `lighting.kept` is replaced on the next line, and dropStaleVideo needs the
    // window as it was.
    const WindowInfo previous = *lighting.kept;
    lighting.kept = *current;
    dropStaleVideo(previous);

    const bool videoOnly = effectiveVideoOnly(m_platform.defaults);
    const bool policyUnchanged = app.cropRevision.generation == move.cropGeneration &&
                                 app.cropRevision.videoOnly == videoOnly &&
                                 app.cropRevision.layout == effectiveStreamLayout(m_platform.defaults);
    const bool keepPlaces = policyUnchanged && videoOnly;
    const WindowRect& was = move.kept.bounds;
    const WindowRect& now = current->bounds;
    // Only the size must match, as a mere move can be made up for by an offset. If the window went
    // from x 100 to x 400, a chat column at x 900 goes to x 1200.
    const bool sameSize = was.width == now.width && was.height == now.height;

    // The callback runs in both cases, with the old and new bounds if the video can be carried
    // over and with nullopt if not.
    if (move.restoreVideo) {
        if (keepPlaces && move.hadVideo && sameSize)
            move.restoreVideo(std::make_pair(was, now));
        else
            move.restoreVideo(std::nullopt);
    }

    std::optional<WindowRect> chat;
    if (keepPlaces && move.chat && sameSize) {
        const WindowRect moved = move.chat->offsetBy(now.minX() - was.minX(), now.minY() - was.minY());
        // A column that no longer lies inside the window is dropped, not kept as an empty sliver.
        if (auto inside = intersection(moved, now); inside && inside->isFinite() && !inside->isEmpty())
            chat = *inside;
    }
    if (chat)
        lighting.chats[current->id] = *chat;
    else
        lighting.chats.erase(current->id);

    scene.geometryRevision.stamp(current->id, current->pid, current->bounds);
    applyLitScene();
}

void Controller::recheckVideoWindow(bool success, const std::function<void(bool)>& completion) {
    if (completion)
        completion(success);
    findKeptVideo();
}

bool Controller::isPointerOnVideoControls(std::int32_t pid, const std::optional<WindowInfo>& window) {
    const bool pressed = modes().leftMouseDown();
    if (!settings::videoControlsStayDark.read(m_platform.defaults))
        return false;
    const auto control = modes().lastVideoControlWindow();
    // Without the button down, the last control window must belong to this process and be recent:
    // with the grace ending at 100.0, uptime 101.4 still passes and 101.5 does not.
    if (!pressed && (!control || control->second != pid ||
                     m_platform.clock.uptime() - modes().videoControlGraceUntil() >= 1.5))
        return false;

    // Stays false if the transaction does not run `decide`, so a refused or failed read counts as
    // not on the controls.
    bool answer = false;
    const auto decide = [&] {
        std::optional<WindowInfo> subject = window;
        if (!subject) {
            for (const WindowInfo& w : sceneSelectableWindows())
                if (w.pid == pid) {
                    subject = w;
                    break;
                }
        }
        if (!subject)
            return;
        const auto hit = litWindowAt(m_platform.input.pointerLocation());
        if (!hit || hit->id != subject->id || hit->pid != pid)
            return;
        answer = pressed || (control && control->first == subject->id);
    };
    if (scene.geometrySnapshot)
        decide();
    else
        withWindowSceneUnmaintained(decide);
    return answer;
}

} // namespace nokto
