#include "lighting/VideoFrames.h"

#include "lighting/KeptWindowGeometry.h"
#include "video/TranslatedFound.h"

#include <cmath>

namespace nokto {

WindowRect frameInsideBars(const VideoBarTrimmer::EdgeInsets& i, const WindowRect& rect) {
    if (i.left < 4 && i.right < 4 && i.top < 4 && i.bottom < 4)
        return rect;
    const double w = rect.width - i.left - i.right;
    const double h = rect.height - i.top - i.bottom;
    if (w >= 140 && h >= 140)
        return {std::round(rect.minX() + i.left), std::round(rect.minY() + i.top), std::round(w), std::round(h)};
    return rect;
}

std::optional<VideoFinder::Found> scaledFound(const WindowRect& old, const WindowRect& next, const VideoFinder::Found& found) {
    if (old.width == next.width && old.height == next.height)
        return translatedFound(old, next, found);
    const auto frame = remapRect(found.frame, old, next);
    const auto clip = remapRect(found.clip, old, next);
    if (!frame || !clip)
        return std::nullopt;
    VideoFinder::Found out = found;
    out.frame = *frame;
    out.clip = *clip;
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
    if (window == 0 || !rect.isFinite() || rect.width < 200 || rect.height < 160)
        return rect;
    const auto whole = [&] {
        const auto i = intersection(rawFrame ? *rawFrame : rect, bounds);
        return i && i->width >= rect.width - 4 && i->height >= rect.height - 4;
    }();

    std::optional<VideoBarTrimmer::TrimCacheEntry> entry;
    bool held = false;
    {
        std::lock_guard<std::mutex> guard(trimmer.lock);
        trimmer.scheduledAt[window] = now;
        if (trimmer.scheduledAt.size() > 64)
            std::erase_if(trimmer.scheduledAt,
                          [&](const auto& e) { return e.first != window && !trimmer.cache.count(e.first); });
        if (auto it = trimmer.cache.find(window); it != trimmer.cache.end())
            entry = it->second;
        const auto retry = trimmer.failures.find(window);
        held = now < trimmer.holdUntil || (retry != trimmer.failures.end() && now < retry->second);
    }

    WindowRect answer = rect;
    bool wanted = whole;
    if (entry) {
        const double age = now - entry->timestamp;
        const bool sameWindow = std::fabs(entry->windowSize.width - bounds.width) <= 2 &&
                                std::fabs(entry->windowSize.height - bounds.height) <= 2;
        const bool sameRaw = std::fabs(entry->rawSize.width - rect.width) <= 2 &&
                             std::fabs(entry->rawSize.height - rect.height) <= 2;
        const double cachedAspect = entry->rawSize.width / std::fmax(entry->rawSize.height, 1);
        const double aspect = rect.width / std::fmax(rect.height, 1);
        if (sameWindow && sameRaw) {
            answer = frameInsideBars(entry->insets, rect);
            wanted = whole && age >= (entry->locked ? 2.0 : 0.15);
        } else if (std::fabs(cachedAspect - aspect) <= 0.12) {
            const double sx = std::fabs(entry->rawSize.width - rect.width) <= 4
                                  ? 1
                                  : rect.width / std::fmax(entry->rawSize.width, 1);
            const double sy = std::fabs(entry->rawSize.height - rect.height) <= 4
                                  ? 1
                                  : rect.height / std::fmax(entry->rawSize.height, 1);
            const VideoBarTrimmer::EdgeInsets scaled{entry->insets.left * sx, entry->insets.right * sx,
                                                     entry->insets.top * sy, entry->insets.bottom * sy};
            answer = frameInsideBars(scaled, rect);
            wanted = whole && age >= 0.15;
        }
    }
    if (!wanted || held || !trimmer.trimmedFrame)
        return answer;

    if (thread == TrimThread::background) {
        if (auto measured = trimmer.trimmedFrame(window, rect, bounds))
            return *measured;
        return answer;
    }
    bool queued = false;
    {
        std::lock_guard<std::mutex> guard(trimmer.lock);
        queued = !trimmer.inFlight.insert(window).second;
    }
    if (!queued && trimmer.queue) {
        VideoBarTrimmer* t = &trimmer;
        trimmer.queue->async([t, window, rect, bounds] {
            t->trimmedFrame(window, rect, bounds);
            std::lock_guard<std::mutex> guard(t->lock);
            t->inFlight.erase(window);
        });
    } else if (!queued) {
        std::lock_guard<std::mutex> guard(trimmer.lock);
        trimmer.inFlight.erase(window);
    }
    return answer;
}

} // namespace nokto
