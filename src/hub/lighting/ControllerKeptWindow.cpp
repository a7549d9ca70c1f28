// Following the kept window from one window scene to the next: its new bounds and layer, its video and chat
// column carried along (with a zoom anchor for a window that shrinks and grows back), a replacement window of
// the same app when it goes, or a fully black screen; and forgetting a video that belonged to another window.
#include "hub/Controller.h"

#include "video/KeptWindowGeometry.h"
#include "lighting/VideoFrames.h"
#include "video/TranslatedFound.h"
#include "video/VideoDetection.h"
#include "overlay/BlackOverlay.h"

#include <cmath>

namespace nokto {

namespace {

// Cuts the fraction off instead of rounding, so a width of 1279.8 is logged as 1279.
std::string whole(double v) { return std::to_string(static_cast<long long>(std::trunc(v))); }

// Returns a copy, so checkKeptWindow can read the old column and still use it after setChat has
// overwritten or erased the entry.
std::optional<WindowRect> chatOf(const LightingState& L, std::uint32_t id) {
    const auto it = L.chats.find(id);
    return it == L.chats.end() ? std::nullopt : std::optional<WindowRect>(it->second);
}

// A window without a chat column has no entry in the map: storing nothing erases the key.
void setChat(LightingState& L, std::uint32_t id, const std::optional<WindowRect>& chat) {
    if (chat)
        L.chats[id] = *chat;
    else
        L.chats.erase(id);
}

// Shifts the column by as much as the window's origin moved, then clips it to the window's new
// bounds. A window going from x 100 to x 300 takes a column at x 900 to x 1100.
std::optional<WindowRect> movedChat(const std::optional<WindowRect>& chat, const WindowRect& from, const WindowRect& to) {
    if (!chat)
        return std::nullopt;
    return finiteIntersection(chat->offsetBy(to.x - from.x, to.y - from.y), to);
}

} // namespace

// Leaves the kept window's own videoScannedAt and videoWalks as they are; dropStaleVideo resets
// those when the window itself changes.
void Controller::resetKeepSceneState() {
    KeepState& k = keep;
    k.keptZoomAnchor.reset();
    k.videoMissing.reset();
    k.videoNotFound = false;
    k.geometryNeedsVideoScan = false;
    k.extraZoomAnchors.clear();
    k.extraVideoScannedAt.clear();
    k.extraVideoWalks.clear();
    k.extraVideoMissing.clear();
    k.geometryNeedsExtraScan = false;
}

// Call this after lighting.kept has its new value, since it compares that with the window kept
// before. Both id and pid must match for the video to survive; a window that came or went counts
// as a change.
void Controller::dropStaleVideo(const std::optional<WindowInfo>& previous) {
    const auto& kept = lighting.kept;
    if (!kept && !previous)
        return;
    if (kept && previous && kept->id == previous->id && kept->pid == previous->pid)
        return;
    lighting.video.reset();
    keep.keptZoomAnchor.reset();
    keep.videoWalks = 0;
    keep.videoScannedAt = distantPast;
}

// Without a held scene it runs itself again inside one, and then takes one of three ways: the same
// window moved or resized, another window of the same process takes over, or nothing is kept.
void Controller::checkKeptWindow() {
    LightingState& L = lighting;
    if (!scene.geometrySnapshot) {
        if (blackOverlay().isShown())
            withWindowScene([this] { checkKeptWindow(); });
        return;
    }
    if (!L.kept)
        return;
    // A copy, because L.kept is overwritten below while the old bounds, pid and owner are still
    // needed.
    const WindowInfo old = *L.kept;
    const auto covered = sceneCoveredScreens();
    const auto found = sceneWindow(old.id);
    const bool stillThere = found && found->pid == old.pid && windowTouchesScreens(*found, covered);

    if (stillThere) {
        if (found->bounds == old.bounds && found->layer == old.layer)
            return; // nothing changed: no layout, no search
        L.kept = *found;
        dropStaleVideo(old);
        const WindowRect O = old.bounds, N = found->bounds;
        const bool sameLayer = found->layer == old.layer;
        const bool sizeChanged = O.size() != N.size();
        auto& anchor = keep.keptZoomAnchor;
        const bool anchorHere = anchor && anchor->id == old.id && anchor->pid == old.pid;
        bool carried = false;
        // The anchor holds the bounds, video and chat from before the shrink, so growing back
        // restores them without scaling. If the anchor was at x 0 and the window returns at x 50,
        // both move by 50.
        if (sameLayer && anchorHere && anchor->bounds.size() == N.size()) {
            // Back at full size: the full-size video and chat, moved to where the window is now.
            const WindowRect A = anchor->bounds;
            L.video = translatedFound(A, N, anchor->video);
            setChat(L, old.id, movedChat(anchor->chat, A, N));
            anchor.reset();
            keep.videoMissing.reset();
            if (L.keptDark && L.keptDark->id == old.id)
                L.keptDark.reset();
            L.darkMediaWindows.erase(old.id);
            carried = true;
        } else if (sameLayer && anchorHere && isProportionalShrink(anchor->bounds, N)) {
            // Still smaller than the anchor: each further step is scaled from the anchor and not
            // from the step before, so rounding does not build up.
            const WindowRect A = anchor->bounds;
            L.video = scaledFound(A, N, anchor->video);
            setChat(L, old.id, anchor->chat ? remapRect(*anchor->chat, A, N) : std::nullopt);
            carried = true;
        } else if (sameLayer && sizeChanged && L.video && L.video->frame != WindowRect{} && isProportionalShrink(O, N)) {
            const auto chat = chatOf(L, old.id);
            // Taken before the two lines below replace the video and chat with their scaled forms.
            anchor = KeptZoomAnchor{old.id, old.pid, O, *L.video, chat};
            L.video = scaledFound(O, N, *L.video);
            setChat(L, old.id, chat ? remapRect(*chat, O, N) : std::nullopt);
            carried = true;
        }
        if (!carried) {
            anchor.reset();
            if (L.video)
                L.video = translatedFound(O, N, *L.video);
            // A column moves along when the size is unchanged, even if the layer differs. After
            // any other resize its place is unknown, so it is forgotten.
            const auto chat = chatOf(L, old.id);
            setChat(L, old.id, chat && !sizeChanged ? movedChat(chat, O, N) : std::nullopt);
        }
        scene.geometryRevision.stamp(found->id, found->pid, N);
        // A plain move keeps the time of the last scan, as the moved video still fits the window.
        if (sizeChanged || !sameLayer)
            keep.videoScannedAt = distantPast;
        applyLitScene();
        // The layout comes before the search, so the hole follows the window without waiting for
        // it. During a geometry update the search is left to the flag.
        if (scene.geometryUpdating)
            keep.geometryNeedsVideoScan = true;
        else
            findKeptVideo();
        return;
    }

    // Gone, or moved onto a screen the black leaves alone.
    videoDetection().moveCenteredBack();
    L.video.reset();
    keep.keptZoomAnchor.reset();
    L.keptDark.reset();
    L.keptPendingVideoID.reset();
    L.keptMediaStoppedAt.reset();

    std::optional<WindowInfo> replacement;
    // The first match in scene order wins. It must belong to the same process, measure at least
    // 300 by 170, touch a covered screen and not be refused.
    for (const WindowInfo& w : sceneWindows()) {
        if (w.pid == old.pid && w.id != old.id && w.bounds.width >= 300 && w.bounds.height >= 170 &&
            windowTouchesScreens(w, covered) && !isKeepRefused(w)) {
            replacement = w;
            break;
        }
    }
    if (replacement) {
        const WindowInfo& W = *replacement;
        L.kept = W;
        dropStaleVideo(old);
        // The ending described the old window, and companionAnchors tests for it. A reason of
        // "media, floating player" becomes "media", which customLitParts still accepts.
        if (L.keptReason.ends_with(", floating player"))
            L.keptReason.resize(L.keptReason.size() - std::string(", floating player").size());
        L.chats.erase(old.id);
        scene.geometryRevision.stamp(W.id, W.pid, W.bounds);
        keep.videoScannedAt = distantPast;
        applyLitScene();
        keep.geometryNeedsVideoScan = true;
        if (!scene.geometryUpdating)
            findKeptVideo();
        sceneLog("kept window replaced: " + old.owner + " #" + std::to_string(old.id) + " -> #" +
                 std::to_string(W.id) + " " + whole(W.bounds.width) + "x" + whole(W.bounds.height));
        return;
    }
    L.kept.reset();
    dropStaleVideo(old);
    L.keptReason.clear();
    L.chats.erase(old.id);
    sceneLog("kept window closed or hidden; fully black");
    // Takes away the kept window's hole; other parts that litParts still gathers, such as pinned
    // windows, stay lit.
    applyLitScene();
}

} // namespace nokto
