#pragma once

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Processes.h"
#include "platform/RunLoop.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace nokto {

// The CPU sampler: how much CPU time chosen apps spend with their helper and child processes, and the
// busy verdicts drawn from it. Passes run on a serial queue of its own, one at a time; the verdicts are read
// from the main thread under one lock.
class Activity {
public:
    // Mean CPU percent (of one core) at which an app, an agent app and an agent command count as busy.
    struct Thresholds {
        double busy = 15;
        double agent = 8;
        double worker = 3.5;
    };

    // How long a busy mark counts.
    static constexpr Seconds linger = 10;

    Activity(Processes& processes, RunLoop& runLoop, const Defaults& defaults);
    ~Activity();
    Activity(const Activity&) = delete;
    Activity& operator=(const Activity&) = delete;

    // Asks for one pass over `pids` (main thread). Dropped while the previous one is queued or running.
    void sample(const std::set<std::int32_t>& pids);

    bool recentlyBusy(std::int32_t pid);
    // The app's current CPU percent for texts: its busiest agent command when it has any, else its own.
    int latestWorkerSamples(std::int32_t pid);
    std::optional<bool> agentBusy(std::int32_t pid);
    std::optional<bool> appBusy(std::int32_t pid, const Thresholds& thresholds);

    Thresholds thresholds() const;

private:
    struct Pass;
    struct Owned {
        std::int32_t owner = 0;
        std::uint64_t startTicks = 0; // the process the pid named at the scan
    };
    // A process as the kernel knows it: a pid reused later names another one.
    using ProcessKey = std::pair<std::int32_t, std::uint64_t>;

    // The CPU ticks of the owned processes and what they grew by since the last pass.
    struct Deltas {
        std::map<ProcessKey, std::uint64_t> ticks;
        std::map<std::int32_t, std::uint64_t> byOwner;
        std::map<std::int32_t, std::uint64_t> byUnit;
    };

    void runSample(const std::set<std::int32_t>& requested, const Thresholds& thresholds);
    Deltas readDeltas() const;
    void recordSamples(const std::set<std::int32_t>& requested, const Thresholds& thresholds, const Deltas& deltas,
                       Seconds now);
    void scanOwnership(const std::set<std::int32_t>& requested, Seconds now);
    std::optional<bool> unitBusy(std::int32_t pid, const Thresholds& thresholds) const;
    std::optional<bool> appBusyLocked(std::int32_t pid, const Thresholds& thresholds) const;
    static double mean(const std::vector<double>& values);

    Processes& m_processes;
    const Defaults& m_defaults;
    const double m_tickSeconds;

    // Touched only by the pass on the queue.
    std::map<std::int32_t, Owned> m_owners;
    std::map<std::int32_t, std::int32_t> m_workerUnits;
    // The units found by the latest scan, handed to the guarded table by the pass that scanned.
    std::map<std::int32_t, std::vector<std::int32_t>> m_scannedWorkers;
    std::set<std::int32_t> m_ownersFor;
    Seconds m_ownersAt = 0;
    std::map<ProcessKey, std::uint64_t> m_lastTicks;
    Seconds m_lastAt = 0;

    // Guarded by m_lock.
    mutable std::mutex m_lock;
    bool m_sampling = false;
    std::map<std::int32_t, std::vector<std::int32_t>> m_appWorkers;
    std::map<std::int32_t, std::vector<double>> m_samples;
    std::map<std::int32_t, std::vector<double>> m_unitSamples;
    std::map<std::int32_t, Seconds> m_busySince;

    std::shared_ptr<int> m_token = std::make_shared<int>(0);
    // Last: destroyed first, so a pass still running ends before the tables go.
    std::unique_ptr<TaskQueue> m_queue;
};

} // namespace nokto
