#pragma once

#include "platform/Clock.h"
#include "platform/Subscription.h"

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace nokto {

enum class ActivationPolicy { regular, accessory, prohibited };

struct RunningApp {
    pid_t pid = 0;
    std::string bundleId; // the app's stable identifier (reverse-DNS or desktop-entry name)
    std::string name;
    std::string path;      // the app's executable or bundle
    WallTime launchDate = 0;
    ActivationPolicy policy = ActivationPolicy::regular;
    friend bool operator==(const RunningApp&, const RunningApp&) = default;
};

// An app installed on the desktop, as its launcher entry describes it.
struct InstalledApp {
    std::string id;       // the entry's id: its file name without ".desktop"
    std::string name;     // its Name, in the language asked for where the entry has it
    std::string iconPath; // the icon's file, when the entry names one that is found; else empty
    friend bool operator==(const InstalledApp&, const InstalledApp&) = default;
};

enum class WorkspaceEvent {
    appActivated,
    appLaunched,
    appTerminated,
    willSleep,
    didWake,
    screensDidSleep,
    screensDidWake,
    sessionLocked,
    sessionUnlocked,
    activeSpaceChanged,
    clockChanged,
};

// Running applications and the session's notices.
class Workspace {
public:
    virtual ~Workspace() = default;

    virtual std::vector<RunningApp> runningApps() const = 0;
    // Shows each running app to `visit`, in the order of `runningApps`, without copying the list: for the
    // checks that run several times a second.
    virtual void forEachRunningApp(const std::function<void(const RunningApp&)>& visit) const {
        for (const RunningApp& app : runningApps())
            visit(app);
    }
    virtual std::optional<RunningApp> app(pid_t pid) const = 0;
    virtual std::optional<RunningApp> frontmostApp() const = 0;
    virtual pid_t ownPid() const = 0;

    // Whether the session is locked, when that can be read.
    virtual std::optional<bool> isSessionLocked() const = 0;

    // Told on the main thread; `app` is set for the app events.
    virtual SubscriptionId onEvent(std::function<void(WorkspaceEvent, const std::optional<RunningApp>& app)> handler) = 0;
    virtual void unsubscribe(SubscriptionId id) = 0;

    virtual bool openURL(const std::string& url) = 0;
    virtual bool activate(pid_t pid) = 0;

    // The apps a user can start from the desktop's launchers: the entries directly in each applications
    // folder, folder after folder (an app in two folders is listed twice), leaving out hidden entries and
    // those not shown in menus. Reads files: call it on a background queue.
    virtual std::vector<InstalledApp> installedApps(const std::string& language) const = 0;
};

} // namespace nokto
