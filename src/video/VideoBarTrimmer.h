#pragma once

#include "platform/Clock.h"
#include "platform/Geometry.h"
#include "platform/RunLoop.h"
#include "platform/WindowList.h"
#include "video/BarInsets.h"
#include "video/LumaSample.h"
#include "video/TrimCacheEntry.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace nokto {

// One change of a window's trim, as the trimmer reports it: the bars now in force and the picture's size.
struct BarTrimReport {
    std::uint32_t window = 0;
    bool locked = false;
    BarInsets insets;
    Size raw;
};

// The black-bar trimmer: finds the flat grey letterbox and pillarbox bars around a video picture so the lit
// hole shows the picture only. It captures the video rectangle of one window, samples its lightness, asks
// the detector for bars, confirms them over repeated scans 0.18 s apart and caches the result per window.
//
// Scans run on the trimmer's own serial queue; the layout on the main thread only reads the cache and asks
// for scans. One lock guards every table and is never held during a capture or a scan: the epochs read
// before and checked after a scan stand in for it, so a scan overtaken by `forget` or a content change is
// thrown away.
class VideoBarTrimmer {
public:
    using EdgeInsets = BarInsets;

    struct Services {
        Clock& clock;
        RunLoop& runLoop;
        WindowList& windowList;
    };

    // The rectangles of the latest request for a window: its video and its frame.
    struct Request {
        WindowRect video;
        WindowRect window;
    };

    // What the layout learns when it asks: the cached trim and whether scans are held off (missing capture
    // access, or the window's capture failed a moment ago).
    struct CachedTrim {
        std::optional<TrimCacheEntry> entry;
        bool held = false;
    };

    explicit VideoBarTrimmer(Services services);
    ~VideoBarTrimmer();
    VideoBarTrimmer(const VideoBarTrimmer&) = delete;
    VideoBarTrimmer& operator=(const VideoBarTrimmer&) = delete;

    // Hooks, set once at launch and always called on the main thread.
    std::function<void(const BarTrimReport&)> onBarTrim; // a scan changed a window's bars, or a barred window was forgotten
    std::function<void()> onTrimChange;                  // after `onBarTrim`, and when a content change emptied trims
    std::function<void()> onCaptureDenied;               // once per period without capture access

    // Captures, scans, settles and caches at once, then answers the video rectangle less the bars in force;
    // none when no sample could be taken or the scan was overtaken. Blocks: never call it on the main thread
    // of the real desktop.
    std::optional<WindowRect> trimmedFrame(std::uint32_t window, const WindowRect& video, const WindowRect& windowFrame);
    // Whether a scan could change anything: false for pictures too small to trim and for settled trims of
    // the same sizes.
    bool needsScan(std::uint32_t window, const WindowRect& video, const WindowRect& windowFrame);
    // Drops a window's trim and back-off; a scan of it in flight is thrown away.
    void forget(std::uint32_t window);
    // Tells which content (a page or video identity) a window, an area or the whole page shows now; a
    // change forgets the trims it concerns.
    void noteContent(const std::string& content, std::uint32_t window, const std::string& area);

    // --- For the layout on the main thread ------------------------------------------------------------
    // Records the request's rectangles (the delayed rescan uses the latest) and reads the window's trim.
    CachedTrim readForLayout(std::uint32_t window, const Request& request, Seconds now);
    // Queues a scan of the window unless one is queued or running.
    void scheduleScan(std::uint32_t window, const Request& request);

    // The window's trim, for the diagnostics.
    std::optional<TrimCacheEntry> entry(std::uint32_t window) const;
    std::size_t cachedWindowCount() const;

    // Table bounds.
    static constexpr std::size_t maxCacheEntries = 64;
    static constexpr std::size_t maxAreaKeys = 32;
    static constexpr Seconds rescanDelay = 0.18;
    static constexpr Seconds failureBackOff = 5;
    static constexpr Seconds deniedBackOff = 10;

    // A scan's new entry for the cache, and whether the bars in force changed.
    struct ScanOutcome {
        TrimCacheEntry entry;
        bool changed = false;
    };

private:
    struct Epochs {
        int window = 0;
        int global = 0;
        friend bool operator==(const Epochs&, const Epochs&) = default;
    };

    // A scan in progress keeps its window's counters; `startScan` answers them as the scan starts.
    Epochs startScan(std::uint32_t window);
    void endScan(std::uint32_t window);
    Epochs epochsLocked(std::uint32_t window) const;
    void raiseWindowEpochLocked(std::uint32_t window);
    bool isBusyLocked(std::uint32_t window) const;
    void makeRoomInCacheLocked(std::uint32_t window, Seconds now);
    std::optional<LumaSample> captureSample(std::uint32_t window, const WindowRect& video);
    bool captureRefused(Seconds now);
    void scheduleRescan(std::uint32_t window, const Request& request);
    void rescan(std::uint32_t window, const Request& carried);
    void report(const BarTrimReport& change, bool alwaysPost);
    void reportContentChange();
    void onMainThread(std::function<void()> work, bool alwaysPost);

    Services m_services;
    mutable std::mutex m_lock;
    std::map<std::uint32_t, TrimCacheEntry> m_cache;
    std::map<std::uint32_t, int> m_windowEpochs;
    int m_epoch = 0;
    std::map<std::uint32_t, std::string> m_windowContent;
    std::map<std::string, std::string> m_areaContent;
    std::string m_lastContent;
    std::set<std::uint32_t> m_inFlight;           // scan jobs queued or running
    std::map<std::uint32_t, int> m_scanning;      // scans running now, however they were started
    std::map<std::uint32_t, Request> m_scheduledAt;
    std::map<std::uint32_t, Seconds> m_failures;
    Seconds m_deniedUntil = 0;
    bool m_deniedNoticeShown = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Last, so it goes first: its worker ends before the tables it uses.
    std::unique_ptr<TaskQueue> m_queue;
};

} // namespace nokto
