/*
 * Moves the rectangles of a found video by the same distance as its window, so the result holds at
 * the new place without another search.
 */
#include "video/TranslatedFound.h"

namespace nokto {

std::optional<VideoFinder::Found> translatedFound(const WindowRect& old, const WindowRect& next, const VideoFinder::Found& found) {
    // The sizes must be exactly equal, as a plain shift cannot follow a resize.
    if (old.width != next.width || old.height != next.height)
        return std::nullopt;
    const double dx = next.x - old.x;
    const double dy = next.y - old.y;
    const auto frame = intersection(found.frame.offsetBy(dx, dy), next);
    const auto clip = intersection(found.clip.offsetBy(dx, dy), next);
    if (!frame || !clip)
        return std::nullopt;
    // Starts from a full copy, so fields that do not depend on position carry over.
    VideoFinder::Found out = found;
    out.frame = *frame;
    out.clip = *clip;
    if (found.rawFrame)
        out.rawFrame = found.rawFrame->offsetBy(dx, dy);
    out.overlayMasks.clear();
    for (const WindowRect& mask : found.overlayMasks)
        if (auto m = intersection(mask.offsetBy(dx, dy), next); m && m->width >= 12 && m->height >= 12)
            out.overlayMasks.push_back(*m);
    return out;
}

} // namespace nokto
