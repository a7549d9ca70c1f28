#pragma once

#include "activity/AudioStatusMetrics.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Processes.h"
#include "platform/RunLoop.h"
#include "platform/WindowList.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nokto {

// The audio watcher: which processes play sound and which record from a microphone now, and under which
// names the recorders are known. It reads the sound server on a queue of its own every 2 s and soon after
// each change notice, and hands the snapshot to the main thread, so readers there never wait for the server.
class AudioActivity {
public:
    struct Snapshot {
        std::set<std::int32_t> output;
        std::set<std::int32_t> input;
        std::vector<std::string> micNames; // in reading order, one per recording process
        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    static constexpr Seconds period = 2;

    AudioActivity(Audio& audio, Processes& processes, RunLoop& runLoop, const Clock& clock, WindowList& windowList);
    ~AudioActivity();
    AudioActivity(const AudioActivity&) = delete;
    AudioActivity& operator=(const AudioActivity&) = delete;

    // Starts watching, once (main thread): one reading at once, then the periodic ones and the notices.
    void activate();
    // Asks for a reading now (any thread).
    void refresh();
    // The periodic reading, brought by the main tick's step of the same pace (main thread), so that the
    // watcher wakes together with the tick rather than at a moment of its own. The watcher's own timer then
    // waits a little past the period and only stands in for a step that does not come.
    void readWithTheTick();

    bool started() const { return m_started; }
    // The latest snapshot (main thread).
    const Snapshot& current() const { return m_current; }
    // Called on the main thread each time the latest snapshot changes. One observer.
    void observeReadings(std::function<void()> observer) { m_readingObserver = std::move(observer); }

    // Whether a microphone is in use now, or was within `seconds` (any thread).
    bool inputRecently(Seconds seconds) const;
    AudioStatusMetrics statusMetrics() const;

private:
    // A reading before the dictation panel rule, which reads windows and so runs on the main thread.
    struct Reading {
        Snapshot snapshot;
        std::set<std::int32_t> superwhisperIDs;
    };

    void start();
    void readAfter(Seconds delay);
    // Whether a periodic reading now could find anything new (any thread).
    bool periodicReadingTellsAnything() const;
    // Whether a recent microphone user is still kept, to be let go once its time is over (any thread).
    bool keepsRecentInput() const;
    void installListeners();
    void requestScan();
    void onRestart();
    void deliverSnapshot();
    Reading scan();
    bool changesNothing(const Reading& reading) const;
    void deliver(Reading reading);
    bool countsAsMicrophoneUser(pid_t pid, const std::optional<pid_t>& serverPid) const;
    // Runs `work` on the queue while this watcher lives.
    void onQueue(std::function<void(AudioActivity&)> work);

    Audio& m_audio;
    Processes& m_processes;
    RunLoop& m_runLoop;
    const Clock& m_clock;
    WindowList& m_windowList;

    // Main thread.
    Snapshot m_current;
    std::function<void()> m_readingObserver;
    bool m_started = false;

    // The queue's own.
    std::unique_ptr<Timer> m_timer; // made on the queue; let go once the queue has stopped
    bool m_hintQueued = false;
    Seconds m_lastScan = 0;
    std::int64_t m_watchedCount = 0;
    bool m_listWatched = false;
    std::int64_t m_scans = 0;
    std::int64_t m_hints = 0;
    std::uint64_t m_scanNanos = 0;
    std::optional<Snapshot> m_lastPosted;

    // Guarded by m_recentLock.
    mutable std::mutex m_recentLock;
    std::set<std::int32_t> m_recentInputs;
    std::set<std::int32_t> m_latestInputs;
    Seconds m_lastInputTime = 0;
    AudioStatusMetrics m_statusMetrics;

    std::atomic<bool> m_open{true};
    std::shared_ptr<int> m_token = std::make_shared<int>(0);
    // Last: destroyed first, so a reading still running ends before the rest goes.
    std::unique_ptr<TaskQueue> m_queue;
};

} // namespace nokto
