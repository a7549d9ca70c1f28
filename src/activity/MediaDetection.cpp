// Media and call detection. Sound, microphone use and display-idle locks usually come from helper
// processes (renderers, audio services), so each is first attributed to the regular app that owns it.
#include "activity/MediaDetection.h"

#include "common/BuiltInTables.h"
#include "common/KnownBrowsers.h"
#include "common/SettingsTable.h"

#include <algorithm>
#include <cctype>

namespace nokto {

namespace {

// The walk tests the process itself at step 0 and then up to 16 ancestors, which also ends it
// should the parent links form a loop.
constexpr int mediaAncestorsWalked = 16;
constexpr Seconds callCacheAge = 0.25;

std::string trimmedLowered(const std::string& text) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), blank);
    // The backward search stops at begin, so text made only of blanks gives an empty string
    // instead of a reversed range.
    auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), blank).base();
    std::string out(begin, end);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// A lock keeps the display on when its type says so, its level (where given as an integer) is 1 or more
// and its name (where given as text) does not say the screen is being captured.
bool countsAsDisplayLock(const DisplayIdleLock& lock) {
    // A type that is missing or not text becomes an empty string, which matches neither accepted
    // type, so the lock does not count.
    const std::string type = lock.type.asString().value_or("");
    if (type != "PreventUserIdleDisplaySleep" && type != "NoDisplaySleepAssertion")
        return false;
    if (lock.level.kind() == Value::Kind::integer && lock.level.asInteger().value_or(0) < 1)
        return false;
    if (const std::string* name = lock.name.stringPtr())
        if (captureStateNames().count(trimmedLowered(*name)))
            return false;
    return true;
}

} // namespace

MediaDetection::MediaDetection(Workspace& workspace, Processes& processes, Audio& audio, Power& power,
                               const Defaults& defaults, const Clock& clock, const AudioActivity& watcher)
    : m_workspace(workspace), m_processes(processes), m_audio(audio), m_power(power), m_defaults(defaults),
      m_clock(clock), m_watcher(watcher) {}

// Each call starts with an empty owners cache, so remembered ancestry lasts only as long as the
// question being answered and cannot go stale when a pid is reused later.
MediaDetection::AppIndex MediaDetection::readApps() const {
    AppIndex index;
    for (RunningApp& app : m_workspace.runningApps())
        if (app.policy == ActivationPolicy::regular && app.pid > 0)
            index.regular.emplace(app.pid, std::move(app));
    return index;
}

// Climbs from the process through its parents to the first regular app. With helper 300, parent
// 200 and regular app 100 above that, 300 yields 100. The answer is kept in the index, including
// "no owner", so a process that both plays and holds a lock is walked once.
std::optional<std::int32_t> MediaDetection::owner(AppIndex& apps, std::int32_t pid) const {
    if (const auto known = apps.owners.find(pid); known != apps.owners.end())
        return known->second;
    std::optional<std::int32_t> found;
    std::optional<std::int32_t> at = pid;
    for (int step = 0; at && *at >= 1 && step <= mediaAncestorsWalked; ++step) {
        if (apps.regular.count(*at)) {
            found = *at;
            break;
        }
        // When the process cannot be read the walk ends without an owner; a parent of 0 ends it
        // through the loop condition.
        const std::optional<ProcessTimes> times = m_processes.times(*at);
        at = times ? std::optional<std::int32_t>(times->parent) : std::nullopt;
    }
    // Only the process asked about is remembered, not the ancestors passed on the way.
    apps.owners[pid] = found;
    return found;
}

// Several helpers of one app collapse into a single entry, and processes without a regular app
// above them drop out.
std::set<std::int32_t> MediaDetection::owners(AppIndex& apps, const std::set<std::int32_t>& pids) const {
    std::set<std::int32_t> out;
    for (std::int32_t pid : pids)
        if (const auto app = owner(apps, pid))
            out.insert(*app);
    return out;
}

std::optional<std::int32_t> MediaDetection::owningAppPID(std::int32_t pid) {
    AppIndex apps = readApps();
    return owner(apps, pid);
}

// A started watcher answers from its current snapshot; otherwise the streams are read on the spot.
// The pids are those of the raw processes, so callers pass them through owners before comparing
// them with apps.
std::set<std::int32_t> MediaDetection::audioProcessPIDs(AudioDirection direction) {
    if (m_watcher.started()) {
        const AudioActivity::Snapshot& now = m_watcher.current();
        return direction == AudioDirection::output ? now.output : now.input;
    }
    std::set<std::int32_t> pids;
    for (const AudioStream& s : m_audio.streams())
        if (s.pid > 0 && (direction == AudioDirection::output ? s.output : s.input))
            pids.insert(s.pid);
    return pids;
}

std::set<std::int32_t> MediaDetection::displayAssertionPIDs() {
    std::set<std::int32_t> pids;
    const pid_t own = m_workspace.ownPid();
    // The cheap pid tests come before the lock's text is examined, and a process already counted
    // is not examined again for its other locks.
    for (const DisplayIdleLock& lock : m_power.displayIdleLocks())
        if (lock.pid > 0 && lock.pid != own && !pids.count(lock.pid) && countsAsDisplayLock(lock))
            pids.insert(lock.pid);
    return pids;
}

// The built-in IDs are added on top of the user's, so the setting can extend the list but not
// shorten it.
std::set<std::string> MediaDetection::neverKeepLitAppIDs() const {
    std::set<std::string> ids = settings::neverKeepLitApps.read(m_defaults);
    ids.insert(builtInNeverKeptAppIDs().begin(), builtInNeverKeptAppIDs().end());
    return ids;
}

bool MediaDetection::isBrowserID(const std::string& bundleID) const {
    if (bundleID.empty())
        return false;
    // The built-in browsers count whatever the last look at the installed ones found.
    const auto& builtIn = builtInBrowserIDs();
    if (KnownBrowsers::shared().contains(bundleID) || std::find(builtIn.begin(), builtIn.end(), bundleID) != builtIn.end())
        return true;
    // Web apps are recognised by how their bundle ID begins, since the rest of it differs from one
    // to another.
    const auto& prefixes = browserWebAppPrefixes();
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const std::string& prefix) { return bundleID.rfind(prefix, 0) == 0; });
}

// Gathers the three signals as raw processes, then traces them all through one index so that they
// share its cache. A display lock puts its app in appPIDs directly; sound always goes to audioPIDs
// but reaches appPIDs only for a browser. Recording apps and apps on the never-kept list are
// filtered out of both.
MediaResult MediaDetection::readMediaNow() {
    MediaResult result;
    const std::set<std::int32_t> outputs = audioProcessPIDs(AudioDirection::output);
    const std::set<std::int32_t> inputs = audioProcessPIDs(AudioDirection::input);
    const std::set<std::int32_t> assertions = displayAssertionPIDs();
    // Nothing plays, records or keeps the display on: there is no process to trace to its app.
    if (outputs.empty() && inputs.empty() && assertions.empty())
        return result;
    AppIndex apps = readApps();

    // Apps that record are left out: with calls kept lit only those that record and play nothing.
    std::set<std::int32_t> excluded = owners(apps, inputs);
    // Say apps 10 and 20 record and only 10 plays. Both start out excluded; with the setting on,
    // 10 is taken off the list again and 20 stays on it.
    if (settings::keepCallsLit.read(m_defaults))
        for (std::int32_t player : owners(apps, outputs))
            excluded.erase(player);
    const std::set<std::string> neverKept = neverKeepLitAppIDs();
    auto countedOwner = [&](std::int32_t pid) -> std::optional<std::int32_t> {
        const std::optional<std::int32_t> app = owner(apps, pid);
        if (!app || excluded.count(*app))
            return std::nullopt;
        // The owner found is a key of the regular map, so the brackets look up an existing entry
        // and add none. An app without a bundle ID cannot be on the never-kept list.
        const std::string& bundle = apps.regular[*app].bundleId;
        if (!bundle.empty() && neverKept.count(bundle))
            return std::nullopt;
        return app;
    };

    // Locks are handled before sound, because try_emplace below leaves an existing reason alone: a
    // browser with both signals keeps "video power assertion".
    for (std::int32_t pid : assertions)
        if (const auto app = countedOwner(pid)) {
            result.appPIDs.insert(*app);
            result.reasons[*app] = "video power assertion";
        }
    for (std::int32_t pid : outputs) {
        const auto app = countedOwner(pid);
        if (!app)
            continue;
        result.audioPIDs.insert(*app);
        if (isBrowserID(apps.regular[*app].bundleId)) {
            result.appPIDs.insert(*app);
            result.reasons.try_emplace(*app, "browser audio");
        }
    }
    return result;
}

// Without a started watcher the answer is false, so the caller has to take a full reading. The
// locks are read last, only when the watcher reports silence in both directions.
bool MediaDetection::nothingToTrace() {
    if (!m_watcher.started())
        return false;
    const AudioActivity::Snapshot& now = m_watcher.current();
    return now.output.empty() && now.input.empty() && displayAssertionPIDs().empty();
}

// With no raw process in that direction the list of running apps is not read at all.
std::set<std::int32_t> MediaDetection::owningApps(AudioDirection direction) {
    const std::set<std::int32_t> pids = audioProcessPIDs(direction);
    if (pids.empty())
        return {};
    AppIndex apps = readApps();
    return owners(apps, pids);
}

bool MediaDetection::activeCallPIDs(std::int32_t pid, const std::set<std::int32_t>& mediaAppPIDs) {
    const Seconds now = m_clock.uptime();
    // The kept set covers the calls of all apps, so questions about different pids share it.
    // Within the 0.25 s mediaAppPIDs is not consulted. A clock reading earlier than the stored one
    // forces a fresh look.
    if (m_callsAt && now - *m_callsAt < callCacheAge && now >= *m_callsAt)
        return m_callPIDs.count(pid) > 0;
    std::set<std::int32_t> calls;
    // A call records: without a recording process the running apps need not be read.
    const std::set<std::int32_t> recording = audioProcessPIDs(AudioDirection::input);
    AppIndex apps = recording.empty() ? AppIndex{} : readApps();
    const std::set<std::int32_t> recorders = owners(apps, recording);
    if (!recorders.empty()) {
        std::set<std::int32_t> players = owners(apps, audioProcessPIDs(AudioDirection::output));
        // Apps known to show media count as players even without sound output now, so a recorder
        // among them is in a call.
        players.insert(mediaAppPIDs.begin(), mediaAppPIDs.end());
        for (std::int32_t app : recorders)
            if (players.count(app))
                calls.insert(app);
    }
    // An empty result is stored too, so the time without calls is cached just like a call.
    m_callsAt = now;
    m_callPIDs = std::move(calls);
    return m_callPIDs.count(pid) > 0;
}

} // namespace nokto
