// The known browsers as the launch and the start line use them: a refresh from the desktop entries off the
// main thread, never two at once, and the set read under its lock, refreshed again once it is 300 s old.
// The end of a refresh is told on the main thread, where the launch's start line may wait for it.
#include "hub/Controller.h"

#include "common/KnownBrowsers.h"
#include "common/SettingsTable.h"

namespace nokto {

namespace {

constexpr Seconds browserRefreshAge = 300;

// Apps that never count as browsers: the agent apps and the terminal built in, and the user's list.
std::set<std::string> neverKeepLitAppIDs(const Defaults& defaults) {
    std::set<std::string> ids{"com.openai.codex", "com.anthropic.claudefordesktop", "com.apple.Terminal",
                              "com.google.antigravity"};
    const std::set<std::string> listed = settings::neverKeepLitApps.read(defaults);
    ids.insert(listed.begin(), listed.end());
    return ids;
}

} // namespace

void Controller::scheduleBrowserRefresh() {
    bool start = false;
    KnownBrowsers::shared().withLock([&start](KnownBrowsers::State& state) {
        if (state.refreshing)
            return;
        state.refreshing = true;
        start = true;
    });
    if (!start)
        return;
    if (!app.browserRefreshQueue)
        app.browserRefreshQueue = m_platform.runLoop.makeQueue("browser refresh");
    const std::vector<std::string> folders = m_platform.paths.desktopEntryFolders();
    const std::set<std::string> neverKeepLit = neverKeepLitAppIDs(m_platform.defaults);
    const Clock& clock = m_platform.clock;
    RunLoop& runLoop = m_platform.runLoop;
    std::weak_ptr<bool> alive = lifetime();
    app.browserRefreshQueue->async([folders, neverKeepLit, &clock, &runLoop, alive, this] {
        refreshKnownBrowsers(KnownBrowsers::shared(), folders, neverKeepLit, clock);
        runLoop.post([alive, this] {
            if (const auto live = alive.lock(); live && *live)
                browsersRefreshed();
        });
    });
}

void Controller::browsersRefreshed() {
    if (app.startLineWaiting)
        finishLaunch();
}

std::vector<std::string> Controller::installedBrowsers() {
    bool refreshNow = false;
    bool refreshLater = false;
    const Seconds uptime = m_platform.clock.uptime();
    KnownBrowsers::shared().withLock([&](KnownBrowsers::State& state) {
        if (state.refreshing)
            return;
        if (state.refreshedAt == 0) {
            state.refreshing = true;
            refreshNow = true;
        } else if (uptime - state.refreshedAt > browserRefreshAge || uptime < state.refreshedAt) {
            refreshLater = true;
        }
    });
    if (refreshNow)
        refreshKnownBrowsers(KnownBrowsers::shared(), m_platform.paths.desktopEntryFolders(),
                             neverKeepLitAppIDs(m_platform.defaults), m_platform.clock);
    else if (refreshLater)
        scheduleBrowserRefresh();
    const std::set<std::string> ids = KnownBrowsers::shared().ids();
    return {ids.begin(), ids.end()};
}

} // namespace nokto
