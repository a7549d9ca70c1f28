// The CPU sampler: attributes every process to one of the requested apps (itself, or its nearest requested
// ancestor), turns CPU time deltas into percent of one core and keeps the last three per app and per agent
// command. The whole process table is read at most every 2 s; between scans a pass reads only the owned
// processes.
#include "activity/Activity.h"

#include "common/SettingsTable.h"

#include <algorithm>
#include <numeric>
#include <string>

namespace nokto {

namespace {

constexpr Seconds ownershipAge = 2;
constexpr std::size_t samplesKept = 3;
constexpr int ancestorsWalked = 16;

// Helpers whose CPU never counts for the app that started them.
bool isIgnoredName(const std::string& name) {
    static const std::set<std::string> names = {
        "caffeinate", "sleep", "swift-frontend", "sourcekit-lsp", "disclaimer", "chrome_crashpad_handler",
    };
    return names.count(name) > 0;
}

bool isAgentCommand(const std::string& name) { return name == "claude" || name == "codex"; }

// Without a slash, `rfind` gives `npos`, and adding 1 wraps to 0, so the whole string is returned.
std::string lastComponent(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Drops the oldest values first: 10, 20, 30 followed by 40 leaves 20, 30, 40.
void appendKept(std::vector<double>& window, double value) {
    window.push_back(value);
    if (window.size() > samplesKept)
        window.erase(window.begin(), window.end() - samplesKept);
}

} // namespace

// The process table as one scan reads it: parents, start ticks and command names, read once per pid.
struct Activity::Pass {
    const Processes& processes;
    std::map<std::int32_t, ProcessTimes> times;
    std::map<std::int32_t, std::string> names;
    // An inner none records a lookup that gave no name, so that it is not repeated within the
    // scan.
    std::map<std::int32_t, std::optional<std::string>> ownNames;

    // None for a pid whose times could not be read, which ends a walk up the tree there.
    std::optional<std::int32_t> parent(std::int32_t pid) const {
        const auto it = times.find(pid);
        return it == times.end() ? std::nullopt : std::optional<std::int32_t>(it->second.parent);
    }
    std::string name(std::int32_t pid) const {
        const auto it = names.find(pid);
        return it == names.end() ? std::string() : it->second;
    }
    // An agent run by an interpreter has the interpreter as executable and its own name as command.
    bool isAgent(std::int32_t pid) {
        if (isAgentCommand(name(pid)))
            return true;
        // Reached only when the executable's name is no agent's, which spares the second lookup
        // for the others.
        auto [it, added] = ownNames.try_emplace(pid);
        if (added)
            it->second = processes.ownName(pid);
        return it->second && isAgentCommand(*it->second);
    }
};

Activity::Activity(Processes& processes, RunLoop& runLoop, const Defaults& defaults)
    : m_processes(processes), m_defaults(defaults), m_tickSeconds(processes.tickSeconds()),
      m_queue(runLoop.makeQueue("nokto.activity")) {}

Activity::~Activity() = default;

// Read once per pass, in `sample`, and handed along by value, so a setting changed meanwhile does
// not split one pass between two limits.
Activity::Thresholds Activity::thresholds() const {
    return Thresholds{settings::busyPercent.read(m_defaults), settings::agentBusyPercent.read(m_defaults),
                      settings::agentWorkerBusyPercent.read(m_defaults)};
}

// An empty set asks for nothing and leaves the earlier samples and busy marks as they are.
void Activity::sample(const std::set<std::int32_t>& pids) {
    if (pids.empty())
        return;
    const Thresholds limits = thresholds();
    {
        std::lock_guard lock(m_lock);
        if (m_sampling)
            return;
        m_sampling = true;
    }
    // Holding the token does not keep the tables alive; the pass relies for that on the queue
    // being destroyed before them.
    std::weak_ptr<int> alive = m_token;
    m_queue->async([this, alive, pids, limits] {
        if (auto held = alive.lock())
            runSample(pids, limits);
    });
}

// Works in two rounds, because a parent may come later in the list than its child: the first reads
// the whole table, the second walks up from each process. With app 100 requested, shell 200 under
// it, `claude` 300 under the shell and a helper 400 under that, all four belong to 100, while 300
// and 400 also belong to unit 300.
void Activity::scanOwnership(const std::set<std::int32_t>& requested, Seconds now) {
    Pass pass{m_processes, {}, {}, {}};
    const std::vector<pid_t> pids = m_processes.list();
    for (pid_t pid : pids) {
        if (pid <= 0)
            continue;
        if (auto t = m_processes.times(pid))
            pass.times[pid] = *t;
        if (auto path = m_processes.executablePath(pid))
            pass.names[pid] = lastComponent(*path);
    }

    std::map<std::int32_t, Owned> owners;
    std::map<std::int32_t, std::int32_t> units;
    std::map<std::int32_t, std::set<std::int32_t>> unitSets;
    for (pid_t pid : pids) {
        if (pid <= 0)
            continue;
        std::optional<std::int32_t> owner;
        // A requested process belongs to itself even below another requested one, and its
        // descendants meet it first on their way up.
        if (requested.count(pid)) {
            owner = pid;
        } else {
            std::optional<std::int32_t> up = pass.parent(pid);
            // Stops below pid 2, at an unknown parent or after 16 ancestors, so a loop in the
            // parent links cannot hold it.
            for (int walked = 0; up && *up >= 2 && walked < ancestorsWalked; ++walked, up = pass.parent(*up))
                if (requested.count(*up)) {
                    owner = *up;
                    break;
                }
        }
        // Leaves out the ignored process alone: it stays in `pass.times`, so its children still
        // find their owner through it.
        if (!owner || isIgnoredName(pass.name(pid)))
            continue;
        const auto t = pass.times.find(pid);
        owners[pid] = Owned{*owner, t == pass.times.end() ? 0 : t->second.startTicks};
        // The app's own process gets no unit; its ticks count for the app only.
        if (pid <= 1 || pid == *owner)
            continue;
        // The topmost agent command between the process and its app is the unit.
        std::optional<std::int32_t> unit;
        std::optional<std::int32_t> at = pid;
        // Starts at the process itself, so an agent belongs to its own unit. Each agent met higher
        // up replaces the last: `codex` started by `claude` counts for `claude`.
        for (int steps = 0; at && *at >= 2 && *at != *owner && steps < ancestorsWalked; ++steps) {
            if (pass.isAgent(*at))
                unit = *at;
            at = pass.parent(*at);
        }
        if (unit) {
            units[pid] = *unit;
            unitSets[*owner].insert(*unit);
        }
    }
    m_owners = std::move(owners);
    m_workerUnits = std::move(units);
    m_scannedWorkers.clear();
    for (const auto& [owner, set] : unitSets)
        m_scannedWorkers[owner] = std::vector<std::int32_t>(set.begin(), set.end());
    m_ownersFor = requested;
    m_ownersAt = now;
}

void Activity::runSample(const std::set<std::int32_t>& requested, const Thresholds& limits) {
    const Seconds now = m_processes.uptime();
    // Scans again for another set of apps, after more than 2 s, or when the clock reads earlier
    // than the last scan. With a pass each second, a scan at 10 serves 11 and 12, and 13 scans
    // anew.
    const bool scanned = requested != m_ownersFor || !(now - m_ownersAt >= 0 && now - m_ownersAt <= ownershipAge);
    if (scanned)
        scanOwnership(requested, now);
    // The process reads are done before the lock is taken, so the main thread's verdicts do not
    // wait for them.
    Deltas deltas = readDeltas();
    {
        std::lock_guard lock(m_lock);
        // The new units go in under the same lock as the samples, so a reader does not see one
        // without the other.
        if (scanned)
            m_appWorkers = m_scannedWorkers;
        recordSamples(requested, limits, deltas, now);
    }
    // Both must change after the deltas and percentages are worked out, since those measure from
    // the previous pass. Replacing the whole table also forgets processes that have ended.
    m_lastTicks = std::move(deltas.ticks);
    m_lastAt = now;
    // Cleared last, so that `sample` queues no further pass before this one has stored its
    // baseline.
    std::lock_guard lock(m_lock);
    m_sampling = false;
}

// A pid that names another process than at the scan (it ended and its number was given again) is not
// this owner's, and its ticks start a baseline of their own.
Activity::Deltas Activity::readDeltas() const {
    Deltas deltas;
    for (const auto& [pid, owned] : m_owners) {
        const std::optional<ProcessTimes> t = m_processes.times(pid);
        if (!t || t->startTicks != owned.startTicks)
            continue;
        const ProcessKey key{pid, t->startTicks};
        deltas.ticks[key] = t->cpuTicks;
        const auto last = m_lastTicks.find(key);
        // The first sight of a process adds nothing, as its ticks cover its whole life. A count
        // below the last one is skipped too, since the unsigned difference would wrap to a huge
        // number.
        if (last == m_lastTicks.end() || last->second > t->cpuTicks)
            continue;
        const std::uint64_t delta = t->cpuTicks - last->second;
        // A delta of 0 still makes an entry, so an idle app gets a sample of 0, while an app
        // without any baseline gets no sample.
        deltas.byOwner[owned.owner] += delta;
        // A unit's ticks count twice on purpose of the tables: once for the app, once for the
        // unit.
        if (const auto unit = m_workerUnits.find(pid); unit != m_workerUnits.end())
            deltas.byUnit[unit->second] += delta;
    }
    return deltas;
}

// With the lock held: percentages when the previous pass is between 0.3 and 5 s old, busy marks, and the
// tables pruned to the current units and the requested apps.
void Activity::recordSamples(const std::set<std::int32_t>& requested, const Thresholds& limits,
                             const Deltas& deltas, Seconds now) {
    std::set<std::int32_t> currentUnits;
    for (const auto& [pid, unit] : m_workerUnits)
        currentUnits.insert(unit);
    const Seconds elapsed = now - m_lastAt;
    if (m_lastAt > 0 && elapsed > 0.3 && elapsed < 5) {
        // For example, 30 ticks of 0.01 s over 1.5 s give 20 percent. Work on several cores at
        // once can exceed 100.
        auto percent = [&](std::uint64_t delta) { return double(delta) * m_tickSeconds / elapsed * 100.0; };
        // Units come before apps, because `unitBusy` below must already see this pass's samples.
        for (std::int32_t unit : currentUnits)
            if (const auto d = deltas.byUnit.find(unit); d != deltas.byUnit.end())
                appendKept(m_unitSamples[unit], percent(d->second));
        for (std::int32_t app : requested) {
            const auto d = deltas.byOwner.find(app);
            if (d == deltas.byOwner.end())
                continue;
            appendKept(m_samples[app], percent(d->second));
            bool busy = false;
            if (const auto workers = m_appWorkers.find(app); workers != m_appWorkers.end())
                for (std::int32_t unit : workers->second)
                    busy = busy || unitBusy(unit, limits) == true;
            // One busy unit is enough, whatever the app's mean. Otherwise samples of 10, 12 and 26
            // average 16 and reach the default limit of 15.
            if (busy || mean(m_samples[app]) >= limits.busy)
                m_busySince[app] = now;
        }
    }
    // Pruning also runs when the elapsed time gave no samples, so a unit or app that is gone
    // leaves no old values behind.
    std::erase_if(m_unitSamples, [&](const auto& e) { return !currentUnits.count(e.first); });
    std::erase_if(m_samples, [&](const auto& e) { return !requested.count(e.first); });
    std::erase_if(m_busySince, [&](const auto& e) {
        return !requested.count(e.first) || !(now - e.second >= 0 && now - e.second < linger);
    });
}

// Gives 0 for no values, so callers that must tell idle from unknown check for an empty list
// first.
double Activity::mean(const std::vector<double>& values) {
    return values.empty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

std::optional<bool> Activity::unitBusy(std::int32_t pid, const Thresholds& limits) const {
    if (const auto it = m_unitSamples.find(pid); it != m_unitSamples.end() && !it->second.empty())
        return mean(it->second) >= limits.worker;
    // A known unit without samples has no verdict yet; only a pid in no app's unit list goes on to
    // the app samples and the agent limit.
    for (const auto& [app, units] : m_appWorkers)
        if (std::find(units.begin(), units.end(), pid) != units.end())
            return std::nullopt;
    if (const auto it = m_samples.find(pid); it != m_samples.end() && !it->second.empty())
        return mean(it->second) >= limits.agent;
    return std::nullopt;
}

// The caller holds the lock. A busy unit decides at once; after that the app's own mean counts,
// and quiet units give false only when the app has no samples. None means that nothing was
// measured.
std::optional<bool> Activity::appBusyLocked(std::int32_t pid, const Thresholds& limits) const {
    bool anyVerdict = false;
    if (const auto workers = m_appWorkers.find(pid); workers != m_appWorkers.end())
        for (std::int32_t unit : workers->second) {
            const std::optional<bool> verdict = unitBusy(unit, limits);
            if (verdict == true)
                return true;
            anyVerdict = anyVerdict || verdict.has_value();
        }
    if (const auto own = m_samples.find(pid); own != m_samples.end() && !own->second.empty())
        return mean(own->second) >= limits.busy;
    if (anyVerdict)
        return false;
    return std::nullopt;
}

std::optional<bool> Activity::appBusy(std::int32_t pid, const Thresholds& limits) {
    std::lock_guard lock(m_lock);
    return appBusyLocked(pid, limits);
}

// Unlike `appBusy`, an app with units is judged by them alone, and one without is held to the
// agent limit. By the defaults, an app without units and with a mean of 10 is busy here (8) but
// not there (15).
std::optional<bool> Activity::agentBusy(std::int32_t pid) {
    const Thresholds limits = thresholds();
    std::lock_guard lock(m_lock);
    const auto workers = m_appWorkers.find(pid);
    if (workers != m_appWorkers.end() && !workers->second.empty()) {
        // Stays none until at least one unit has a verdict.
        std::optional<bool> result;
        for (std::int32_t unit : workers->second) {
            const std::optional<bool> verdict = unitBusy(unit, limits);
            if (verdict == true)
                return true;
            if (verdict)
                result = false;
        }
        return result;
    }
    const auto own = m_samples.find(pid);
    if (own == m_samples.end() || own->second.empty())
        return std::nullopt;
    return mean(own->second) >= limits.agent;
}

bool Activity::recentlyBusy(std::int32_t pid) {
    const Seconds now = m_processes.uptime();
    std::lock_guard lock(m_lock);
    const auto it = m_busySince.find(pid);
    // The age is checked here as well, because expired marks are removed only when a pass runs. A
    // mark set at 100 counts until just before 110.
    return it != m_busySince.end() && now - it->second >= 0 && now - it->second < linger;
}

// Takes the newest sample, not the mean, and the highest among the units, not their sum. Units
// without samples give 0 and do not fall back to the app's own value.
int Activity::latestWorkerSamples(std::int32_t pid) {
    std::lock_guard lock(m_lock);
    double value = 0;
    const auto workers = m_appWorkers.find(pid);
    if (workers != m_appWorkers.end() && !workers->second.empty()) {
        for (std::int32_t unit : workers->second)
            if (const auto s = m_unitSamples.find(unit); s != m_unitSamples.end() && !s->second.empty())
                value = std::max(value, s->second.back());
    } else if (const auto own = m_samples.find(pid); own != m_samples.end() && !own->second.empty()) {
        value = own->second.back();
    }
    // Cuts off the fraction: 12.9 becomes 12.
    return int(value);
}

} // namespace nokto
