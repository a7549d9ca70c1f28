// The audio watcher. A burst of change notices costs one reading, no sooner than 80 ms after the previous
// one ended; the 2-s timer, on the watcher's own queue, covers notices the server never sent.
#include "activity/AudioActivity.h"

#include "activity/DictationHUD.h"
#include "common/Log.h"

#include <algorithm>
#include <chrono>
#include <map>

namespace nokto {

namespace {

constexpr Seconds recentInputKept = 10;
constexpr Seconds readingGap = 0.08;
constexpr Seconds noticeDelay = 0.02;
// How long past the period the watcher's own reading waits for the main tick's to come first.
constexpr Seconds tickLateness = 0.25;

std::uint64_t steadyNanos() {
    using namespace std::chrono;
    return std::uint64_t(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

// The executable's name, unless the process goes by another one: a program started through a link to
// another (parec is pacat) or a script run by an interpreter. The kernel keeps at most 15 characters of the
// own name, so an own name that begins the executable's stands for it.
std::string microphoneUserName(const Processes& processes, pid_t pid, const std::string& path) {
    const std::string executable = path.substr(path.rfind('/') + 1);
    const std::optional<std::string> own = processes.ownName(pid);
    if (!own || own->empty() || executable.rfind(*own, 0) == 0)
        return executable;
    return *own;
}

} // namespace

AudioActivity::AudioActivity(Audio& audio, Processes& processes, RunLoop& runLoop, const Clock& clock,
                             WindowList& windowList)
    : m_audio(audio), m_processes(processes), m_runLoop(runLoop), m_clock(clock), m_windowList(windowList),
      m_queue(runLoop.makeQueue("local.umbrafold.audio")) {}

AudioActivity::~AudioActivity() {
    // No notice and no new watch once closing; a reading still running ends with the queue.
    m_open = false;
    m_audio.unwatch();
    m_queue.reset();
    m_audio.unwatch();
    m_timer.reset();
}

void AudioActivity::onQueue(std::function<void(AudioActivity&)> work) {
    std::weak_ptr<int> alive = m_token;
    m_queue->async([this, alive, work = std::move(work)] {
        if (auto held = alive.lock())
            work(*this);
    });
}

void AudioActivity::activate() {
    if (m_started)
        return;
    m_started = true;
    onQueue([](AudioActivity& self) {
        self.deliverSnapshot();
        self.start();
    });
}

void AudioActivity::refresh() {
    onQueue([](AudioActivity& self) { self.deliverSnapshot(); });
}

void AudioActivity::start() {
    installListeners();
    std::weak_ptr<int> alive = m_token;
    // The periodic reading runs on the queue: it wakes the main thread only with news.
    readAfter(period);
    const std::int64_t watched = m_watchedCount;
    const bool listWatched = m_listWatched;
    m_runLoop.post([alive, watched, listWatched] {
        if (!alive.lock())
            return;
        logLine("audio: one shared reading every " + std::to_string(int(period)) + " s off the main thread; " +
                std::to_string(watched) + " process objects watched, process list " +
                (listWatched ? "watched" : "not watched"));
    });
}

// The queue's own timer: a reading `delay` from now, and from there one every period.
void AudioActivity::readAfter(Seconds delay) {
    std::weak_ptr<int> alive = m_token;
    m_timer = m_queue->makeTimer(delay, TimerRepeat::once, 0.25, [this, alive] {
        const std::shared_ptr<int> held = alive.lock();
        if (!held)
            return;
        // Setting the next reading lets go of this timer and of this call's captures with it.
        AudioActivity& self = *this;
        if (!self.periodicReadingTellsAnything())
            return;
        self.readAfter(period);
        self.deliverSnapshot();
    });
}

bool AudioActivity::periodicReadingTellsAnything() const {
    // A server out of reach has no streams, and the watch hears when it is back (`onRestart`): until then the
    // periodic reading would only wake the watcher for nothing, unless a recent microphone user is still
    // kept and has to be let go in time.
    return m_audio.reachable() || keepsRecentInput();
}

void AudioActivity::readWithTheTick() {
    if (!m_started || !periodicReadingTellsAnything())
        return;
    onQueue([](AudioActivity& self) {
        // Not yet watching: the start takes the first reading itself.
        if (!self.m_timer)
            return;
        self.readAfter(period + tickLateness);
        self.deliverSnapshot();
    });
}

void AudioActivity::installListeners() {
    if (!m_open)
        return;
    auto changed = [this] {
        if (m_open)
            onQueue([](AudioActivity& self) { self.requestScan(); });
    };
    auto restarted = [this] {
        if (m_open)
            onQueue([](AudioActivity& self) { self.onRestart(); });
    };
    m_listWatched = m_audio.watch(changed, restarted);
}

void AudioActivity::onRestart() {
    m_watchedCount = 0;
    m_listWatched = false;
    installListeners();
    requestScan();
    // The periodic reading rested while the server was out of reach.
    readAfter(period);
}

void AudioActivity::requestScan() {
    ++m_hints;
    if (m_hintQueued)
        return;
    m_hintQueued = true;
    const Seconds delay = std::max(readingGap - (m_clock.uptime() - m_lastScan), noticeDelay);
    std::weak_ptr<int> alive = m_token;
    m_runLoop.postAfter(delay, [this, alive] {
        if (alive.lock())
            refresh();
    });
}

void AudioActivity::deliverSnapshot() {
    Reading reading = scan();
    // A quiet reading like the one handed over last would change nothing: the main thread is not woken for it.
    if (changesNothing(reading))
        return;
    m_lastPosted = reading.snapshot;
    std::weak_ptr<int> alive = m_token;
    m_runLoop.post([this, alive, reading = std::move(reading)]() mutable {
        if (alive.lock())
            deliver(std::move(reading));
    });
}

bool AudioActivity::changesNothing(const Reading& reading) const {
    // With no microphone user now or kept as recent, delivering the same snapshot again leaves every record as
    // it is; a recent one still has to be let go once its time is over.
    if (!m_lastPosted || !(reading.snapshot == *m_lastPosted) || !reading.snapshot.input.empty() ||
        !reading.superwhisperIDs.empty())
        return false;
    return !keepsRecentInput();
}

bool AudioActivity::keepsRecentInput() const {
    std::lock_guard lock(m_recentLock);
    return !m_recentInputs.empty();
}

bool AudioActivity::countsAsMicrophoneUser(pid_t pid, const std::optional<pid_t>& serverPid) const {
    // Another user's processes and the sound server's own recordings are the system's, not someone
    // dictating or calling.
    if (serverPid && *serverPid == pid)
        return false;
    const std::optional<uid_t> user = m_processes.user(pid);
    return user && *user == m_processes.ownUser();
}

AudioActivity::Reading AudioActivity::scan() {
    m_hintQueued = false;
    const std::uint64_t startedAt = steadyNanos();
    const std::vector<AudioStream> streams = m_audio.streams();
    if (!m_listWatched)
        installListeners();

    // One entry per process, in the order the server lists their first stream.
    std::vector<pid_t> order;
    std::map<pid_t, AudioStream> byPid;
    for (const AudioStream& s : streams) {
        if (s.pid <= 0)
            continue;
        auto [it, added] = byPid.try_emplace(s.pid, AudioStream{s.pid, false, false});
        if (added)
            order.push_back(s.pid);
        it->second.output = it->second.output || s.output;
        it->second.input = it->second.input || s.input;
    }
    m_watchedCount = std::int64_t(order.size());

    Reading reading;
    const std::optional<pid_t> serverPid = m_audio.serverPid();
    for (pid_t pid : order) {
        const AudioStream& s = byPid[pid];
        if (s.output)
            reading.snapshot.output.insert(pid);
        if (!s.input || !countsAsMicrophoneUser(pid, serverPid))
            continue;
        const std::optional<std::string> path = m_processes.executablePath(pid);
        if (!path)
            continue;
        const std::string name = microphoneUserName(m_processes, pid, *path);
        reading.snapshot.input.insert(pid);
        reading.snapshot.micNames.push_back(name);
        if (isDictationOwner(name))
            reading.superwhisperIDs.insert(pid);
    }

    const std::uint64_t spent = steadyNanos() - startedAt;
    m_lastScan = m_clock.uptime();
    ++m_scans;
    m_scanNanos += spent;
    std::lock_guard lock(m_recentLock);
    m_statusMetrics = AudioStatusMetrics{m_scans, m_hints, m_scanNanos, m_watchedCount, m_listWatched};
    return reading;
}

void AudioActivity::deliver(Reading reading) {
    Snapshot& snapshot = reading.snapshot;
    // The dictation tool holds the microphone open all the time; it counts only while its panel shows.
    if (!reading.superwhisperIDs.empty() && !superwhisperHUDVisible(m_windowList)) {
        for (std::int32_t pid : reading.superwhisperIDs)
            snapshot.input.erase(pid);
        std::erase_if(snapshot.micNames, [](const std::string& name) { return isDictationOwner(name); });
    }
    {
        const Seconds now = m_clock.uptime();
        std::lock_guard lock(m_recentLock);
        m_latestInputs = snapshot.input;
        if (!snapshot.input.empty()) {
            m_recentInputs = snapshot.input;
            m_lastInputTime = now;
        } else if (m_lastInputTime > 0 && now - m_lastInputTime > recentInputKept) {
            m_recentInputs.clear();
        }
    }
    if (snapshot == m_current)
        return;
    m_current = std::move(snapshot);
    if (m_readingObserver)
        m_readingObserver();
}

bool AudioActivity::inputRecently(Seconds seconds) const {
    const Seconds now = m_clock.uptime();
    std::lock_guard lock(m_recentLock);
    if (!m_recentInputs.empty() && m_lastInputTime > 0 && now >= m_lastInputTime)
        return seconds >= now - m_lastInputTime || !m_latestInputs.empty();
    return !m_latestInputs.empty();
}

AudioStatusMetrics AudioActivity::statusMetrics() const {
    std::lock_guard lock(m_recentLock);
    return m_statusMetrics;
}

} // namespace nokto
