#pragma once

#include "platform/Clock.h"
#include "platform/Defaults.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

// One running copy as the gate sees it.
struct RunningPeerDescriptor {
    std::int32_t pid = 0;
    std::optional<std::string> bundleIdentifier;
    bool isTerminated = false;
    std::optional<WallTime> launchDate;
    std::optional<std::string> bundlePath;
};

// The gate the program's entry runs before anything else exists: it finishes a move handoff, waits for the
// previous copy after an update relaunch, and keeps one running copy per user and X display through a lock
// and a look at the running copies. When another copy runs, that copy is opened again and this process exits
// with status 0.
class StartupGate {
public:
    struct Services {
        const Clock& clock;
        Defaults& defaults;
        std::string caches;                 // folder of the instance lock
        std::string home;
        std::int32_t ownPid = 0;
        // Every running application, described.
        std::function<std::vector<RunningPeerDescriptor>()> runningApplications;
        // Paths of the other running copies of this bundle, in the system's order, without an age test.
        std::function<std::vector<std::string>()> runningPeers;
        // Asks the copy at `path` to show itself (or to take this launch's URL).
        std::function<void(const std::string& path)> openRunningCopy;
        // Lets the main loop run for a slice while the gate waits.
        std::function<void(Seconds)> runFor;
        // Completes a move handoff; answers the failure's description, none on success. Unset: refused.
        std::function<std::optional<std::string>(const std::vector<std::string>& arguments)> completeMoveHandoff;
        // The X display this copy runs on (the DISPLAY value); the lock is per display.
        std::string display;
        // What the running copy is handed, as the log names it: this launch's URLs; empty: none, so the copy
        // is asked for its settings window.
        std::string handed;
    };

    explicit StartupGate(Services services) : m_services(std::move(services)) {}

    // True: the process must exit with status 0 before the controller is made.
    bool shouldExit(const std::optional<std::string>& bundleIdentifier, const std::string& bundlePath,
                    const std::vector<std::string>& arguments);

    // False only when another process holds the lock; true when this process holds it now or already did.
    // The lock is the file `instanceLockFileName` in `caches`; when that cannot be opened or is no regular
    // file, the abstract Unix socket `instanceSocketName` serves instead, so two copies never both run.
    // True without a lock only when neither can be had for another reason.
    static bool acquireInstanceLock(const std::string& caches, const std::string& bundleIdentifier,
                                    const std::string& display);
    // "<bundle>.instance.<display>.lock", the display with every character but a letter, a digit or '.'
    // replaced by '_' (":0" gives "_0").
    static std::string instanceLockFileName(const std::string& bundleIdentifier, const std::string& display);
    // The abstract socket's name (without its leading zero byte), after the user and the display.
    static std::string instanceSocketName(const std::string& bundleIdentifier, const std::string& display);
    // The first path under "/Applications/" or "<home>/Applications/", else the first; none for none.
    static std::optional<std::string> preferredPeerPath(const std::vector<std::string>& paths, const std::string& home);
    // The descriptor of the held lock, -1 while none is held; process-wide, the lock lasts the whole run.
    static int instanceLockDescriptor();
    static void releaseInstanceLock();

private:
    std::vector<std::string> candidates(bool locked, const std::string& bundleIdentifier) const;
    void waitForPreviousCopy(const std::string& bundleIdentifier);

    Services m_services;
};

} // namespace nokto
