// Another app came to the front or was launched: the bookkeeping of the front app is updated and, while the
// screens are black, the app's new window gets a few chances to be lit as the person's newly opened app.
#include "hub/Controller.h"

#include "activity/ActivityMonitor.h"
#include "common/SettingsTable.h"
#include "edges/ScreenEdges.h"
#include "video/VideoDetection.h"

#include <array>

namespace nokto {

namespace {

// When the admit attempts of one activation run, in seconds after it: the app's window may take a while to
// appear, and the first attempt that finds it ends the rest.
constexpr std::array<double, 4> admitAttemptDelays{0.05, 0.35, 0.85, 1.5};

// Whether activations of the process are still set aside after a news wake brought it forward.
bool newsStillActivating(const LightingState& lighting, std::int32_t pid, WallTime now) {
    const auto until = lighting.newsActivatingPIDs.find(pid);
    return until != lighting.newsActivatingPIDs.end() && now < until->second;
}

} // namespace

void Controller::frontAppChanged(std::int32_t pid) {
    if (pid == m_platform.workspace.ownPid())
        return;
    activity().frontAppChanged(pid);
    status.lastFrontApp = pid;
    wakeWaitingTick(); // the active window is tracked again at the next whole second
    blackout.frontOnCovered = {distantPast, true};
    invalidateBrowserFocus();
    if (!isBlackShown())
        return;
    if (newsStillActivating(lighting, pid, m_platform.clock.now()))
        return;
    if (isPointerOnVideoControls(pid, std::nullopt))
        return;
    videoDetection().moveCenteredBack();
    appActivated(pid);
}

void Controller::appActivated(std::int32_t pid) {
    const WallTime now = m_platform.clock.now();
    NewAppFacts facts;
    facts.launcherOrEdge = now - lighting.lastLauncherPress < 8 || screenEdges().edgeRevealed();
    facts.typedJustNow = typedRecently(3);
    facts.seenBefore = lighting.seenSceneWindowPIDs.count(pid) > 0;
    if (pid == m_platform.workspace.ownPid())
        return;
    // In agent mode an agent app brings itself forward; only the person's own typing or an edge counts.
    if (settings::agentMode.read(m_platform.defaults) &&
        !(facts.launcherOrEdge || (facts.typedJustNow && !activity().isAgentAppPID(pid))))
        return;
    const std::optional<RunningApp> app = m_platform.workspace.app(pid);
    if (!app || app->policy != ActivationPolicy::regular || newsStillActivating(lighting, pid, now))
        return;
    if (!(secondsSinceInput() < 5 || facts.launcherOrEdge))
        return;
    const auto handled = std::make_shared<bool>(false);
    for (double delay : admitAttemptDelays)
        m_platform.runLoop.postAfter(delay, runSceneTransactionForNewWindow(handled, [this, pid, handled, facts] {
                                         admitNewWindow(pid, *handled, facts);
                                     }));
}

} // namespace nokto
