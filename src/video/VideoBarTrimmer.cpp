/*
 * Measures the black bars of videos from window captures and caches one trim per window. Scans
 * queued by scheduleScan or by a delayed rescan run trimmedFrame, which captures, settles the
 * result against the former entry, stores it and reports a change; an unlocked trim then schedules
 * its own next scan. One lock guards the tables but is released during capture, detection and
 * callbacks. Epochs noted at the start of a scan therefore show whether forget or noteContent made
 * its result stale meanwhile.
 */
#include "video/VideoBarTrimmer.h"

#include "video/BarDetection.h"
#include "video/TrimSettling.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

// Window 0 stands for no window, and a video under 200 x 160 is not scanned.
bool isScannable(std::uint32_t window, const WindowRect& video) {
    return window != 0 && video.isFinite() && video.width >= 200 && video.height >= 160;
}

bool within2(double a, double b) { return std::fabs(a - b) <= 2; }

// The entry was scanned at these sizes (2 pt of slack), so a new scan can build on it.
bool sizesMatch(const TrimCacheEntry& entry, const WindowRect& video, const WindowRect& windowFrame) {
    return within2(entry.rawSize.width, video.width) && within2(entry.rawSize.height, video.height) &&
           within2(entry.windowSize.width, windowFrame.width) && within2(entry.windowSize.height, windowFrame.height);
}

// The bars of a new sample, settled against the window's former entry when that entry has the same sizes.
VideoBarTrimmer::ScanOutcome settleScan(const std::optional<TrimCacheEntry>& former, LumaSample sample,
                                        const WindowRect& video, const WindowRect& windowFrame, Seconds now) {
    const bool comparable = former && sizesMatch(*former, video, windowFrame);
    // The former sample can be compared byte for byte only if both samples have the same
    // dimensions; otherwise an index would mean different points in each.
    const bool sameSampleSize = comparable && former->previousLuma && former->sampleWidth == sample.width &&
                                former->sampleHeight == sample.height;
    const BarInsets detected = detectBars(sample.bytes, sample.width, sample.height,
                                          sameSampleSize ? former->previousLuma.get() : nullptr, video);
    // Counts the scans in a row that have not settled. A locked entry or one of another size
    // starts again at 1, so the limit in settleTrim applies to each new attempt at settling.
    const int attempts = comparable && !former->locked ? former->attempts + 1 : 1;
    const TrimSettlement settled = settleTrim(
        comparable ? std::optional(TrimState{former->insets, former->pendingInsets}) : std::nullopt, detected, attempts);

    TrimCacheEntry entry;
    entry.rawSize = video.size();
    entry.rawOrigin = video.origin();
    entry.windowSize = windowFrame.size();
    entry.insets = settled.insets;
    entry.pendingInsets = settled.locked ? std::nullopt : settled.pending;
    entry.sampleWidth = sample.width;
    entry.sampleHeight = sample.height;
    // The bytes are moved out only now, after detection has read them. A locked entry keeps no
    // sample, which saves its memory.
    if (!settled.locked)
        entry.previousLuma = std::make_shared<const std::vector<std::uint8_t>>(std::move(sample.bytes));
    entry.locked = settled.locked;
    entry.timestamp = now;
    entry.attempts = attempts;
    // Without a comparable entry the new bars are measured against none. A first scan leaves its
    // detection pending with zero insets, so it reports no change.
    const bool changed = settled.insets != (comparable ? former->insets : BarInsets{});
    return {std::move(entry), changed};
}

} // namespace

VideoBarTrimmer::VideoBarTrimmer(Services services)
    : m_services(services), m_queue(services.runLoop.makeQueue("local.umbrafold.videobartrimmer")) {}

VideoBarTrimmer::~VideoBarTrimmer() {
    // Ends the worker (a running scan finishes) before any table goes.
    m_queue.reset();
}

// ---- Scanning ---------------------------------------------------------------------------------------------

std::optional<WindowRect> VideoBarTrimmer::trimmedFrame(std::uint32_t window, const WindowRect& video,
                                                        const WindowRect& windowFrame) {
    if (!isScannable(window, video))
        return std::nullopt;
    // The epochs are taken before the capture, so anything forgotten while the picture is being
    // read is noticed below.
    const Epochs started = startScan(window);
    // The destructor ends the scan on each return path. A missed endScan would leave the window
    // counted as busy, and its epoch counter could then never be pruned.
    struct ScanEnd {
        VideoBarTrimmer& trimmer;
        std::uint32_t window;
        ~ScanEnd() { trimmer.endScan(window); }
    } scanEnd{*this, window};

    std::optional<LumaSample> sample = captureSample(window, video);
    if (!sample)
        return std::nullopt;
    const Seconds now = m_services.clock.uptime();
    std::optional<TrimCacheEntry> former;
    {
        std::lock_guard guard(m_lock);
        // The capture ran without the lock. If the window was forgotten or its content changed
        // since the start, the picture may show the old content and is thrown away.
        if (epochsLocked(window) != started)
            return std::nullopt;
        if (auto it = m_cache.find(window); it != m_cache.end())
            former = it->second;
    }
    ScanOutcome outcome = settleScan(former, std::move(*sample), video, windowFrame, now);
    const TrimCacheEntry& entry = outcome.entry;
    // Copied out before the entry is moved into the cache, because the report and the rescan below
    // still need these values.
    const BarTrimReport change{window, entry.locked, entry.insets, video.size()};
    {
        std::lock_guard guard(m_lock);
        // Checked again because detection also ran without the lock; storing now would bring back
        // a trim that forget has just removed.
        if (epochsLocked(window) != started)
            return std::nullopt;
        makeRoomInCacheLocked(window, now);
        m_cache[window] = std::move(outcome.entry);
    }
    if (outcome.changed)
        report(change, true);
    // An unlocked trim needs another scan to confirm it, while a locked one ends the chain. The
    // frame returned below uses the bars in force, not the pending ones.
    if (!change.locked)
        scheduleRescan(window, {video, windowFrame});
    return frameInsideBars(change.insets, video);
}

// Raises the count and reads the epochs under one lock, so the window already counts as busy
// before its counter could be pruned.
VideoBarTrimmer::Epochs VideoBarTrimmer::startScan(std::uint32_t window) {
    std::lock_guard guard(m_lock);
    ++m_scanning[window];
    return epochsLocked(window);
}

void VideoBarTrimmer::endScan(std::uint32_t window) {
    std::lock_guard guard(m_lock);
    if (--m_scanning[window] <= 0)
        m_scanning.erase(window);
}

std::optional<LumaSample> VideoBarTrimmer::captureSample(std::uint32_t window, const WindowRect& video) {
    const Seconds now = m_services.clock.uptime();
    if (captureRefused(now))
        return std::nullopt;
    const std::optional<WindowImage> image = m_services.windowList.windowImage(window, video);
    // An empty picture is treated like a failed capture: the window is left alone until the
    // back-off has passed.
    if (!image || image->width == 0 || image->height == 0) {
        std::lock_guard guard(m_lock);
        m_failures[window] = now + failureBackOff;
        // Only expired back-offs are removed, so the table may stay over the limit while many
        // windows are failing.
        if (m_failures.size() > maxCacheEntries)
            std::erase_if(m_failures, [now](const auto& f) { return f.second <= now; });
        return std::nullopt;
    }
    {
        std::lock_guard guard(m_lock);
        m_failures.erase(window);
    }
    return lumaSample(*image);
}

// Without capture access nothing is scanned for a while, and the user hears of it once per denial.
bool VideoBarTrimmer::captureRefused(Seconds now) {
    const bool allowed = m_services.windowList.captureAllowed();
    bool noticeWasShown = false;
    {
        std::lock_guard guard(m_lock);
        if (allowed) {
            // Regained access resets the notice, so a later denial is announced again.
            m_deniedNoticeShown = false;
            m_deniedUntil = 0;
            return false;
        }
        m_deniedUntil = now + deniedBackOff;
        // Read and set under one lock, so two threads that meet the same denial cannot both
        // announce it.
        noticeWasShown = m_deniedNoticeShown;
        m_deniedNoticeShown = true;
    }
    if (!noticeWasShown)
        onMainThread([this] {
            if (onCaptureDenied)
                onCaptureDenied();
        }, true);
    return true;
}

bool VideoBarTrimmer::needsScan(std::uint32_t window, const WindowRect& video, const WindowRect& windowFrame) {
    if (!isScannable(window, video))
        return false;
    std::lock_guard guard(m_lock);
    const auto it = m_cache.find(window);
    // An unlocked entry always wants another scan; a locked one only when the video or window size
    // has moved by more than 2 pt.
    return it == m_cache.end() || !it->second.locked || !sizesMatch(it->second, video, windowFrame);
}

void VideoBarTrimmer::scheduleRescan(std::uint32_t window, const Request& request) {
    // The token is tested when the timer fires, before the queue is touched, since the trimmer may
    // have gone during the delay.
    std::weak_ptr<bool> alive = m_alive;
    m_services.runLoop.postAfter(rescanDelay, [this, alive, window, request] {
        if (alive.expired())
            return;
        m_queue->async([this, window, request] { rescan(window, request); });
    });
}

// The delayed rescan of an unsettled trim, with the window's latest rectangles when the layout gave any.
void VideoBarTrimmer::rescan(std::uint32_t window, const Request& carried) {
    const Seconds now = m_services.clock.uptime();
    Request request = carried;
    {
        // The rectangles carried by the timer may be out of date, so the latest ones from the
        // layout replace them.
        std::lock_guard guard(m_lock);
        if (auto it = m_scheduledAt.find(window); it != m_scheduledAt.end())
            request = it->second;
        // A rescan that falls into a back-off ends without setting a new timer; after that a scan
        // has to be asked for again.
        if (now < m_deniedUntil)
            return;
        if (auto it = m_failures.find(window); it != m_failures.end() && now < it->second)
            return;
    }
    // needsScan takes the lock itself, so it is called between the guarded blocks and not inside
    // one.
    if (!needsScan(window, request.video, request.window))
        return;
    {
        std::lock_guard guard(m_lock);
        // The same set marks scans queued by scheduleScan, so a rescan gives way when one is
        // already waiting or running for this window.
        if (!m_inFlight.insert(window).second)
            return;
    }
    trimmedFrame(window, request.video, request.window);
    std::lock_guard guard(m_lock);
    m_inFlight.erase(window);
}

// ---- The layout's requests --------------------------------------------------------------------------------

VideoBarTrimmer::CachedTrim VideoBarTrimmer::readForLayout(std::uint32_t window, const Request& request, Seconds now) {
    std::lock_guard guard(m_lock);
    // Remembered for rescan, which prefers these rectangles to the ones its timer carried.
    m_scheduledAt[window] = request;
    if (m_scheduledAt.size() > maxCacheEntries)
        std::erase_if(m_scheduledAt, [&](const auto& e) { return e.first != window && !isBusyLocked(e.first); });
    CachedTrim out;
    if (auto it = m_cache.find(window); it != m_cache.end())
        out.entry = it->second;
    const auto retry = m_failures.find(window);
    // Tells the layout that a scan would be pointless for now, either because capture is denied
    // altogether or because this window failed recently.
    out.held = now < m_deniedUntil || (retry != m_failures.end() && now < retry->second);
    return out;
}

void VideoBarTrimmer::scheduleScan(std::uint32_t window, const Request& request) {
    {
        std::lock_guard guard(m_lock);
        // Marked before the work is queued, so repeated layouts do not pile up scans of one
        // window. The mark goes once the scan has ended.
        if (!m_inFlight.insert(window).second)
            return;
    }
    m_queue->async([this, window, request] {
        trimmedFrame(window, request.video, request.window);
        std::lock_guard guard(m_lock);
        m_inFlight.erase(window);
    });
}

std::optional<TrimCacheEntry> VideoBarTrimmer::entry(std::uint32_t window) const {
    std::lock_guard guard(m_lock);
    const auto it = m_cache.find(window);
    return it == m_cache.end() ? std::nullopt : std::optional(it->second);
}

std::size_t VideoBarTrimmer::cachedWindowCount() const {
    std::lock_guard guard(m_lock);
    return m_cache.size();
}

// ---- Forgetting -------------------------------------------------------------------------------------------

void VideoBarTrimmer::forget(std::uint32_t window) {
    if (window == 0)
        return;
    std::optional<TrimCacheEntry> removed;
    {
        std::lock_guard guard(m_lock);
        if (auto node = m_cache.extract(window))
            removed = std::move(node.mapped());
        // Raised even when no trim was cached, because a first scan may be under way and would
        // otherwise store its result afterwards.
        raiseWindowEpochLocked(window);
        m_failures.erase(window);
    }
    // Only a trim that cut something has to be undone for the listeners. The report goes out after
    // the lock is released, because the callbacks may run at once on this thread.
    if (removed && removed->insets.hasBar())
        report({window, false, BarInsets{}, removed->rawSize}, false);
}

void VideoBarTrimmer::noteContent(const std::string& content, std::uint32_t window, const std::string& area) {
    if (content.empty())
        return;
    bool changed = false;
    {
        std::lock_guard guard(m_lock);
        if (window != 0) {
            const auto known = m_windowContent.find(window);
            // Content seen for the first time only gets recorded; a trim is dropped when known
            // content is replaced by something else.
            if (known != m_windowContent.end() && known->second != content) {
                m_cache.erase(window);
                raiseWindowEpochLocked(window);
                changed = true;
            }
            if (m_windowContent.size() > maxCacheEntries && known == m_windowContent.end())
                std::erase_if(m_windowContent, [&](const auto& e) { return e.first != window && !m_cache.count(e.first); });
            m_windowContent[window] = content;
        } else if (!area.empty()) {
            const auto known = m_areaContent.find(area);
            if (known != m_areaContent.end() && known->second != content) {
                // An area key does not say which window it belongs to, so all trims go, and the
                // shared epoch makes running scans of every window stale.
                m_cache.clear();
                ++m_epoch;
                changed = true;
            }
            // Clearing the table costs only the memory of earlier content: the next note for each
            // area counts as a first one and drops no trims.
            if (m_areaContent.size() > maxAreaKeys && known == m_areaContent.end())
                m_areaContent.clear();
            m_areaContent[area] = content;
        } else {
            if (!m_lastContent.empty() && m_lastContent != content) {
                m_cache.clear();
                ++m_epoch;
                changed = true;
            }
            m_lastContent = content;
        }
    }
    // Told after the lock is released, since the listener may be called directly and ask this
    // object for a trim.
    if (changed)
        reportContentChange();
}

// ---- Tables -----------------------------------------------------------------------------------------------

VideoBarTrimmer::Epochs VideoBarTrimmer::epochsLocked(std::uint32_t window) const {
    // Functions ending in Locked expect the caller to hold the lock. A window without a counter
    // reads as 0, so scans need not create one.
    const auto it = m_windowEpochs.find(window);
    return {it == m_windowEpochs.end() ? 0 : it->second, m_epoch};
}

// The per-window counters are kept only for windows a scan may still compare against: those with a trim,
// a scan queued or running. Any other counter can start again from 0 without harm.
void VideoBarTrimmer::raiseWindowEpochLocked(std::uint32_t window) {
    ++m_windowEpochs[window];
    if (m_windowEpochs.size() > maxCacheEntries)
        std::erase_if(m_windowEpochs, [&](const auto& e) { return e.first != window && !isBusyLocked(e.first); });
}

bool VideoBarTrimmer::isBusyLocked(std::uint32_t window) const {
    return m_cache.count(window) || m_inFlight.count(window) || m_scanning.count(window);
}

// Keeps at most 64 trims once the new one is stored: the expired go first, then the oldest.
void VideoBarTrimmer::makeRoomInCacheLocked(std::uint32_t window, Seconds now) {
    // Replacing an existing entry does not make the cache grow, so nothing is evicted for it.
    if (m_cache.count(window) || m_cache.size() < maxCacheEntries)
        return;
    std::erase_if(m_cache, [now](const auto& e) { return e.second.timestamp <= now - 600; });
    // With 64 entries and none expired, the one scanned longest ago goes and 63 remain, leaving
    // room for the new one.
    while (m_cache.size() >= maxCacheEntries) {
        const auto oldest = std::min_element(m_cache.begin(), m_cache.end(), [](const auto& a, const auto& b) {
            return a.second.timestamp < b.second.timestamp;
        });
        m_cache.erase(oldest);
    }
}

// ---- Reports ----------------------------------------------------------------------------------------------

void VideoBarTrimmer::report(const BarTrimReport& change, bool alwaysPost) {
    onMainThread([this, change] {
        // The details of the trim are delivered before the general change signal, so a listener to
        // the second finds the first already handled.
        if (onBarTrim)
            onBarTrim(change);
        if (onTrimChange)
            onTrimChange();
    }, alwaysPost);
}

void VideoBarTrimmer::reportContentChange() {
    onMainThread([this] {
        if (onTrimChange)
            onTrimChange();
    }, false);
}

void VideoBarTrimmer::onMainThread(std::function<void()> work, bool alwaysPost) {
    // On the main thread the work runs before this returns unless a post is forced, so callers
    // must not hold the lock here.
    if (!alwaysPost && m_services.runLoop.isMainThread()) {
        work();
        return;
    }
    // Posted work may outlive the trimmer; the expired token then turns it into nothing.
    std::weak_ptr<bool> alive = m_alive;
    m_services.runLoop.post([alive, work = std::move(work)] {
        if (!alive.expired())
            work();
    });
}

} // namespace nokto
