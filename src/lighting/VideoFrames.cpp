/*
 * Carries a found video over a change of its window's bounds, and picks the rectangle to light for
 * a video. litVideoFrame first forms an answer from the trimmer's cached measurement, then decides
 * whether that measurement is due for renewal. If it is, a background caller measures at once,
 * while a main-thread caller queues a scan and returns the cached answer. Measurements live in the
 * trimmer, not here.
 */
#include "lighting/VideoFrames.h"

#include "video/KeptWindowGeometry.h"
#include "video/TranslatedFound.h"

#include <cmath>

namespace nokto {

std::optional<VideoFinder::Found> scaledFound(const WindowRect& old, const WindowRect& next, const VideoFinder::Found& found) {
    // The sizes are compared exactly, so a change of a fraction of a point already takes the
    // scaling route.
    if (old.width == next.width && old.height == next.height)
        return translatedFound(old, next, found);
    const auto frame = remapRect(found.frame, old, next);
    const auto clip = remapRect(found.clip, old, next);
    if (!frame || !clip)
        return std::nullopt;
    VideoFinder::Found out = found;
    out.frame = *frame;
    out.clip = *clip;
    // Losing the raw frame here is not a failure; the result then has none.
    out.rawFrame = found.rawFrame ? remapRect(*found.rawFrame, old, next) : std::nullopt;
    out.overlayMasks.clear();
    if (isProportionalShrink(old, next)) {
        const double sx = next.width / old.width;
        const double sy = next.height / old.height;
        for (const WindowRect& mask : found.overlayMasks) {
            if (!mask.isFinite())
                continue;
            const auto piece = finiteIntersection(mask, old);
            if (!piece)
                continue;
            // For a window of 1200 x 800 at 0,0 shrunk to 600 x 400 at 50,30, a mask at 400,200 of
            // 100 x 40 becomes 50 x 20 at 250,130.
            const WindowRect scaled{next.minX() + sx * (piece->minX() - old.minX()), next.minY() + sy * (piece->minY() - old.minY()),
                              sx * piece->width, sy * piece->height};
            const auto inNew = finiteIntersection(scaled, next);
            const auto inFrame = inNew ? finiteIntersection(*inNew, *frame) : std::nullopt;
            if (inFrame && inFrame->width >= 6 && inFrame->height >= 6)
                out.overlayMasks.push_back(*inFrame);
        }
    }
    return out;
}

WindowRect litVideoFrame(VideoBarTrimmer& trimmer, std::uint32_t window, const std::optional<WindowRect>& rawFrame, const WindowRect& rect,
                   const WindowRect& bounds, Seconds now, TrimThread thread) {
    // Such rectangles come back unchanged, with neither a cache read nor a scan.
    if (window == 0 || !rect.isFinite() || rect.width < 200 || rect.height < 160)
        return rect;
    // A picture cut by its window's edges is trimmed from the cache but never measured again.
    const auto whole = [&] {
        // The slack is 4 pt: without a raw frame, an 800 pt wide rect of which the window shows
        // 700 is not whole, as 700 is below 796.
        const auto i = intersection(rawFrame ? *rawFrame : rect, bounds);
        return i && i->width >= rect.width - 4 && i->height >= rect.height - 4;
    }();

    const VideoBarTrimmer::Request request{rect, bounds};
    const VideoBarTrimmer::CachedTrim cached = trimmer.readForLayout(window, request, now);
    WindowRect answer = rect;
    // With no usable cache entry these two defaults stand: the untrimmed rect, and a measurement
    // if the picture is whole.
    bool wanted = whole;
    if (const auto& entry = cached.entry) {
        const double age = now - entry->timestamp;
        const bool sameWindow = std::fabs(entry->windowSize.width - bounds.width) <= 2 &&
                                std::fabs(entry->windowSize.height - bounds.height) <= 2;
        const bool sameRaw = std::fabs(entry->rawSize.width - rect.width) <= 2 &&
                             std::fabs(entry->rawSize.height - rect.height) <= 2;
        // The floor of 1 keeps the division defined when a height is zero.
        const double cachedAspect = entry->rawSize.width / std::fmax(entry->rawSize.height, 1);
        const double aspect = rect.width / std::fmax(rect.height, 1);
        if (sameWindow && sameRaw) {
            answer = frameInsideBars(entry->insets, rect);
            // A locked entry is good for 2 s, an unlocked one for 0.15 s.
            wanted = whole && age >= (entry->locked ? 2.0 : 0.15);
        } else if (std::fabs(cachedAspect - aspect) <= 0.12) {
            // Differences up to 4 pt leave the insets unscaled. Beyond that they follow the size:
            // an entry measured at 1600 x 900 with a top inset of 60 gives 30 at 800 x 450.
            const double sx = std::fabs(entry->rawSize.width - rect.width) <= 4
                                  ? 1
                                  : rect.width / std::fmax(entry->rawSize.width, 1);
            const double sy = std::fabs(entry->rawSize.height - rect.height) <= 4
                                  ? 1
                                  : rect.height / std::fmax(entry->rawSize.height, 1);
            const VideoBarTrimmer::EdgeInsets scaled{entry->insets.left * sx, entry->insets.right * sx,
                                                     entry->insets.top * sy, entry->insets.bottom * sy};
            answer = frameInsideBars(scaled, rect);
            // The locked flag earns no longer life here, since the entry was measured at another
            // window or picture size.
            wanted = whole && age >= 0.15;
        }
    }
    // While the trimmer holds off, the cached answer serves both kinds of caller.
    if (!wanted || cached.held)
        return answer;
    if (thread == TrimThread::background)
        return trimmer.trimmedFrame(window, rect, bounds).value_or(answer);
    // The layout never waits for a capture: the scan's result reaches the next layout.
    trimmer.scheduleScan(window, request);
    return answer;
}

} // namespace nokto
