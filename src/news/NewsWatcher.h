#pragma once

#include "news/AppNames.h"
#include "platform/Badges.h"
#include "platform/Defaults.h"
#include "platform/RunLoop.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nokto {

// A badge label's count: its number characters read as a decimal number; 1 when there are none or they do
// not make one (a bullet, digits of another script, a number too large).
int badgeCount(const std::string& label);

// Reports new messages of the watched messaging apps from the count badges of their launcher icons. Each
// black-out starts a round with a fresh baseline; polls every 2 s compare against the highest count the
// user is taken to have seen, and a rise that held for `stabilitySeconds` and is out of its app's 15-s
// cooldown becomes a news ("WhatsApp badge 2→3"). Also keeps the cache of the agent apps' processes. Main
// thread only; the badge reads run on the watcher's own queue.
class NewsWatcher {
public:
    using Read = std::optional<std::map<std::string, int>>;
    using OnNews = std::function<void(const std::string& text, const std::string& appKey)>;

    struct Services {
        Badges& badges;
        Workspace& workspace;
        Defaults& defaults;
        RunLoop& runLoop;
        AppNames& names;
        std::function<double()> uptime; // the clock of rounds, stability and cooldowns
    };

    struct PendingRise {
        int count = 0;
        double since = 0;
    };

    explicit NewsWatcher(Services services);
    ~NewsWatcher();
    NewsWatcher(const NewsWatcher&) = delete;
    NewsWatcher& operator=(const NewsWatcher&) = delete;

    std::optional<std::map<std::string, int>> badges;
    std::map<std::string, int> highWaterBadges;
    std::set<std::string> activatedApps;
    std::map<std::string, PendingRise> pendingRises;
    int round = 0;
    std::map<std::string, double> cooldownUntil;
    std::map<std::string, std::vector<std::int32_t>> pids;
    std::set<std::string> watchedAgentSignature;
    double pidsAt = -1000;
    int inFlightReads = 0;
    double stabilitySeconds = 1.5;
    std::function<double()> nowSource;
    int failedRound = -1;

    void beginRound();
    void poll(OnNews onNews);
    void bumpCooldown(const std::string& appKey);
    void requestRead(bool force, std::function<void(const Read&)> completion);
    void rebaseHighWater(const std::map<std::string, int>& read);
    void detectRises(const Read& read, int capturedRound, const OnNews& onNews);
    // An app came to the front: a watched messaging app counts as seen at the next comparison.
    void appCameForward(const RunningApp& app);
    // The processes of the running agent apps, cached 10 s; empty unless agents are watched.
    std::set<std::int32_t> agentPIDs();

    // The watched messaging apps (empty while "wakeForMessages" is off).
    std::set<std::string> watchedList() const;
    std::map<std::string, int> watchedBadges(const std::map<std::string, int>& read);
    std::optional<std::string> frontmostWatchedApp(const std::set<std::string>& watched);
    std::string badgeSummary(const std::map<std::string, int>& read);

    // One read of the badges as they are now: per app id and per watched entry the larger count shown.
    static Read readBadges(const std::optional<std::vector<BadgeItem>>& items, const std::set<std::string>& watched,
                           const std::vector<RunningApp>& running, AppNames& names);

private:
    // The message apps as stored or built in, whatever "wakeForMessages" says.
    std::set<std::string> messageAppsList() const;

    Services m_services;
    std::unique_ptr<TaskQueue> m_queue;
    std::shared_ptr<bool> m_alive;
};

} // namespace nokto
