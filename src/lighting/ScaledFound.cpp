// Carrying a found video with its window, so that a move or a proportional shrink needs no new search.
#include "lighting/ScaledFound.h"

#include "lighting/KeptWindowGeometry.h"

namespace nokto {

std::optional<VideoFinder::Found> translatedFound(const Rect& old, const Rect& next, const VideoFinder::Found& found) {
    if (old.size() != next.size())
        return std::nullopt;
    // The offset is taken in whole-window terms: a window going from x 100 to x 340 moves each
    // rectangle by 240, whatever its place inside the window.
    const double dx = next.x - old.x, dy = next.y - old.y;
    const auto frame = finiteIntersection(found.frame.offsetBy(dx, dy), next);
    const auto clip = finiteIntersection(found.clip.offsetBy(dx, dy), next);
    if (!frame || !clip)
        return std::nullopt;
    VideoFinder::Found out = found;
    out.frame = *frame;
    out.clip = *clip;
    // Unlike the frame and the clip, the raw frame is moved without being cut, so it keeps its
    // full size and may reach past the window.
    if (found.rawFrame)
        out.rawFrame = found.rawFrame->offsetBy(dx, dy);
    out.overlayMasks.clear();
    for (const Rect& mask : found.overlayMasks)
        if (const auto moved = finiteIntersection(mask.offsetBy(dx, dy), next);
            moved && moved->width >= 12 && moved->height >= 12)
            out.overlayMasks.push_back(*moved);
    return out;
}

std::optional<VideoFinder::Found> scaledFound(const Rect& old, const Rect& next, const VideoFinder::Found& found) {
    if (old.size() == next.size())
        return translatedFound(old, next, found);
    const auto frame = remapRect(found.frame, old, next);
    const auto clip = remapRect(found.clip, old, next);
    if (!frame || !clip)
        return std::nullopt;
    VideoFinder::Found out = found;
    out.frame = *frame;
    out.clip = *clip;
    // A raw frame that cannot be remapped is left out of the result and does not fail the carry.
    out.rawFrame = found.rawFrame ? remapRect(*found.rawFrame, old, next) : std::nullopt;
    out.overlayMasks.clear();
    if (isProportionalShrink(old, next)) {
        // With a window 1000 wide at x 100 shrunk to 500 at x 0, sx is 0.5, and a mask at x 300,
        // 40 wide, lands at 0 + 0.5 * 200 = 100, 20 wide.
        const double sx = next.width / old.width, sy = next.height / old.height;
        for (const Rect& mask : found.overlayMasks) {
            if (!mask.isFinite())
                continue;
            const auto inside = finiteIntersection(mask, old);
            if (!inside)
                continue;
            const Rect scaled{next.x + sx * (inside->x - old.x), next.y + sy * (inside->y - old.y),
                              sx * inside->width, sy * inside->height};
            const auto inNext = finiteIntersection(scaled, next);
            // Masks are also cut to the carried frame here, which translatedFound does not do. The
            // limit is 6 pt after scaling, so a 12 x 12 mask still passes at half size.
            const auto inFrame = inNext ? finiteIntersection(*inNext, *frame) : std::nullopt;
            if (inFrame && inFrame->width >= 6 && inFrame->height >= 6)
                out.overlayMasks.push_back(*inFrame);
        }
    }
    return out;
}

} // namespace nokto
