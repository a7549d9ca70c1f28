// News wake and lighting: the cooldown and dictation rules, lighting a window or its whole screen, the review
// pill in agent mode, the app-less wake and the waiting agent chat.
#include "news/NewsLighting.h"

#include "common/AsciiCase.h"
#include "common/BuiltInTables.h"
#include "common/Log.h"
#include "common/SettingsTable.h"
#include "common/UncoveredPieces.h"
#include "news/AppIdentity.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace nokto {

namespace {

constexpr double cooldownSeconds = 15;
constexpr double applessWakeSeconds = 10;
constexpr double chatWaitSeconds = 900;
constexpr Seconds pillSeconds = 8;
const std::string desktopAgentApp = "com.anthropic.claudefordesktop";

// Whole values print without decimals, so 3.0 gives "3" while 2.5 gives "2.500000".
std::string number(double v) {
    const double r = std::round(v);
    return r == v ? std::to_string(static_cast<long long>(r)) : std::to_string(v);
}

std::string describe(const WindowRect& r) {
    return "(" + number(r.x) + ", " + number(r.y) + ", " + number(r.width) + ", " + number(r.height) + ")";
}

std::string describe(const Rect& r) {
    return "(" + number(r.x) + ", " + number(r.y) + ", " + number(r.width) + ", " + number(r.height) + ")";
}

} // namespace

bool NewsLighting::revealsAppOnly() const { return settings::newsRevealsApp.read(m_parts.platform.defaults); }

double NewsLighting::firstScreenHeight() const { return nokto::firstScreenHeight(m_parts.platform.screens.screens()); }

bool NewsLighting::anyRunning(const std::string& appKey) const {
    return !appMatchKeys(appKey, m_parts.platform.workspace.runningApps(), m_parts.names).empty();
}

// Decides whether news is acted on before any window is looked at. A message starting with "test:"
// skips both the dictation rule and the cooldown; force skips only the cooldown.
void NewsLighting::newsWake(const std::string& message, const std::string& appKey, bool force) {
    NewsHub& hub = *m_parts.hub;
    NewsState& s = m_parts.state;
    if (!hub.blackShown())
        return;
    // Cooldowns count within one black session. The first news of a new session empties them, so
    // an app that was just lit in the previous black can light again at once.
    if (s.newsAlertCooldownSession != hub.session()) {
        s.newsAlertCooldownSession = hub.session();
        s.newsAlertCooldownUntil.clear();
    }
    const Seconds now = m_parts.platform.clock.uptime();
    if (message.rfind("test:", 0) != 0) {
        // Dictation holds back only news that would light a whole screen. Where just the app's
        // window is revealed, the news goes through.
        const bool windowOnly = revealsAppOnly() || hub.focusLightsWindowsOnly();
        if (!windowOnly && (m_parts.micInUse() || hub.dictationPanelOnScreen())) {
            logLine("news: suppressed screen wake during active voice dictation [" + message + "]");
            return;
        }
        // News at uptime 100 sets the limit to 115: more from the same app at 114 is dropped, at
        // 115 it passes. Other apps have their own entry.
        const auto until = s.newsAlertCooldownUntil.find(appKey);
        if (!force && until != s.newsAlertCooldownUntil.end() && now < until->second)
            return;
    }
    // The cooldown starts before a window is searched for, so news that finds no window to light
    // still uses it up.
    m_parts.watcher.bumpCooldown(appKey);
    s.newsAlertCooldownUntil[appKey] = now + cooldownSeconds;
    hub.withWindowScene([&] { lightForNews(message, appKey, force); });
}

// Runs inside the window-scene transaction opened by newsWake. One key can match several running
// processes, so their pids are gathered first, and the first scene window that belongs to one of
// them and touches a covered screen is taken.
void NewsLighting::lightForNews(const std::string& message, const std::string& appKey, bool force) {
    NewsHub& hub = *m_parts.hub;
    if (!hub.blackShown())
        return;
    std::set<std::int32_t> pids;
    for (const RunningApp& app : appMatchKeys(appKey, m_parts.platform.workspace.runningApps(), m_parts.names))
        pids.insert(app.pid);
    const std::vector<ScreenInfo> covered = hub.coveredScreens();
    const std::vector<WindowInfo> windows = hub.sceneWindows();
    const auto found = std::find_if(windows.begin(), windows.end(), [&](const WindowInfo& w) {
        return pids.count(w.pid) && hub.windowTouchesScreens(w, covered);
    });
    if (found == windows.end()) {
        // Affects only the log text: it tells a window on an uncovered screen from no window at
        // all. The black stays either way.
        const bool elsewhere =
            std::any_of(windows.begin(), windows.end(), [&](const WindowInfo& w) { return pids.count(w.pid) > 0; });
        logLine("news from " + appKey +
                (elsewhere ? ": its window is on a screen left alone; black stays ["
                           : ": no visible window on covered screen; black stays [") +
                message + "]");
        return;
    }
    // Agent mode also narrows the light to the window here, although it does not lift the
    // dictation rule in newsWake.
    const bool windowOnly = hub.focusLightsWindowsOnly() || settings::agentMode.read(m_parts.platform.defaults) ||
                            revealsAppOnly();
    if (windowOnly)
        lightWindow(*found, message, appKey, force);
    else
        lightScreen(*found, message, appKey);
}

// Adds the window to newsLit and sets up the records that NewsPeek later judges it by. A closing
// still under way has to be undone first, or the window would count as already lit and stay on its
// way to dark.
void NewsLighting::lightWindow(const WindowInfo& w, const std::string& message, const std::string& appKey,
                               bool force) {
    NewsHub& hub = *m_parts.hub;
    NewsState& s = m_parts.state;
    LightingState& L = hub.lighting();
    SceneState& scene = hub.scene();
    // Comes before the early return below, so forced news also makes a window sticky that is
    // already lit.
    if (force)
        s.newsSticky.insert(w.id);
    if (L.newsClosing.erase(w.id)) {
        // Going dark after an earlier news: the transition is cancelled and the window lit again at once.
        if (auto cancel = L.newsClosingCancel.find(w.id); cancel != L.newsClosingCancel.end()) {
            // The callback is moved out and its entry erased before it runs, so it may change the
            // map itself without invalidating the iterator in use here.
            std::function<void()> run = std::move(cancel->second);
            L.newsClosingCancel.erase(cancel);
            if (run)
                run();
        }
        // A closing window is still listed in newsLit. Removing it lets the check below pass, so
        // it is added again with a fresh time.
        std::erase_if(L.newsLit, [&](const WindowInfo& x) { return x.id == w.id; });
    }
    // Repeated news for a lit window keeps the first time and pulse, so it does not prolong the
    // peek.
    if (std::any_of(L.newsLit.begin(), L.newsLit.end(), [&](const WindowInfo& x) { return x.id == w.id; }))
        return;
    logLine("news: lighting " + w.owner + " " + describe(w.bounds) + " [" + message + "]");
    // The scene can hold a closing of its own for this window; it is ended the same way, and the
    // window's spot goes with it.
    if (auto closing = scene.closing.find(w.id); closing != scene.closing.end()) {
        std::function<void()> run = std::move(closing->second);
        scene.closing.erase(closing);
        if (run)
            run();
        scene.spot.erase(w.id);
    }
    const Rect frame = toScreen(w.bounds, firstScreenHeight());
    const WakeEffect effect = hub.wakeEffect();
    // Asked before the window joins newsLit. A window already lit for another reason gets no
    // transition, as there is nothing to reveal.
    if (!hub.isLit(w.id, std::nullopt) && effect != WakeEffect::instant) {
        const auto pieces = uncoveredPieces(hub.transitionCovers(LitBy::news, w.id), frame);
        const Seconds duration = phaseDurations(effect, settings::effectSeconds.read(m_parts.platform.defaults)).second;
        hub.runWindowTransition(effect, w, pieces, frame, false, duration, [] {});
    }
    const Seconds now = m_parts.platform.clock.uptime();
    L.newsLit.push_back(w);
    // The peek starts from zero: an earlier visit no longer counts, and only input later than this
    // time can count as attention.
    s.newsVisited.erase(w.id);
    s.newsAt[w.id] = now;
    hub.moveCenteredBack();
    hub.applyLitScene();

    // The pill goes to the first covered screen the window overlaps. Without a pulse the 3 s peek
    // cannot darken the window, so it stays lit until it has been visited and left. If no covered
    // screen overlaps, the pulse rules below apply.
    if (settings::agentMode.read(m_parts.platform.defaults) && showsReviewPill(message, appKey)) {
        for (const ScreenInfo& screen : hub.coveredScreens())
            if (screen.frame.intersects(frame)) {
                m_parts.pill.show(w.id, m_parts.names.displayName(appKey), frame, screen.visibleFrame, pillSeconds);
                s.newsPulses.states.erase(w.id);
                return;
            }
    }
    // The pulse is what lets the peek time out. Forced news gets none, and an older one is
    // removed, so the window waits for the user.
    if (!force)
        s.newsPulses.states[w.id] = PeekState{appKey, w.pid, message, now};
    else
        s.newsPulses.states.erase(w.id);
}

// Built-in agent apps qualify whatever list is stored; a stored list can only add to them. For
// other apps the message decides, in any case: "Build Finished" is enough.
bool NewsLighting::showsReviewPill(const std::string& message, const std::string& appKey) const {
    const Defaults& d = m_parts.platform.defaults;
    const auto& builtIn = defaultAgentApps();
    const bool listed = settings::agentApps.storedText(d) ? settings::agentApps.read(d).count(appKey) > 0
                                                          : std::count(builtIn.begin(), builtIn.end(), appKey) > 0;
    const std::string text = asciiLowercase(message);
    return listed || std::count(builtIn.begin(), builtIn.end(), appKey) > 0 ||
           text.find("finished") != std::string::npos || text.find("claude") != std::string::npos;
}

// Lights the covered screen that shares the largest area with the window. With 700 by 800 of it on
// one screen and 300 by 800 on another, 560000 beats 240000; a tie keeps the earlier screen. No
// pulse or time is recorded, and the peek walks only newsLit, so it does not darken a screen lit
// here.
void NewsLighting::lightScreen(const WindowInfo& w, const std::string& message, const std::string& appKey) {
    NewsHub& hub = *m_parts.hub;
    LightingState& L = hub.lighting();
    const Rect frame = toScreen(w.bounds, firstScreenHeight());
    std::optional<Rect> best;
    double bestArea = 0;
    for (const ScreenInfo& screen : hub.coveredScreens())
        if (const auto common = intersection(screen.frame, frame); common && common->width > 0 && common->height > 0)
            if (const double area = common->width * common->height; area > bestArea) {
                bestArea = area;
                best = screen.frame;
            }
    if (!best) {
        logLine("news from " + appKey + ": no covered display for window; black stays [" + message + "]");
        return;
    }
    if (std::find(L.newsLitScreens.begin(), L.newsLitScreens.end(), *best) != L.newsLitScreens.end())
        return;
    logLine("news: lighting screen " + describe(*best) + " for " + w.owner + " [" + message + "]");
    std::vector<Rect> lit;
    for (const LitPart& part : hub.currentLit())
        lit.push_back(part.lit.hole);
    // Only what is still black takes part in the transition. If lit parts already fill the screen
    // there is nothing to animate, but the screen is still recorded as lit.
    const auto pieces = uncoveredPieces(lit, *best);
    const WakeEffect effect = hub.wakeEffect();
    if (!pieces.empty() && effect != WakeEffect::instant) {
        const Seconds duration = phaseDurations(effect, settings::effectSeconds.read(m_parts.platform.defaults)).second;
        hub.runWindowTransition(effect, w, pieces, *best, false, duration, [] {});
    }
    L.newsLitScreens.push_back(*best);
    hub.moveCenteredBack();
    hub.applyLitScene();
}

// News without an app has no window to light, so it ends the whole black through dismiss. News
// held back by dictation returns before lastNews is set and so does not use up the 10 s.
void NewsLighting::filterNewsWake(const std::string& message) {
    NewsHub& hub = *m_parts.hub;
    NewsState& s = m_parts.state;
    if (!hub.blackShown())
        return;
    if (m_parts.micInUse() && hub.activeWindowLit()) {
        logLine("news: suppressed wake while dictating: " + message);
        return;
    }
    const Seconds now = m_parts.platform.clock.uptime();
    // Ignored news does not move the limit: after a wake at 100, news at 105 is dropped and news
    // at 110 wakes again. The peek also reads lastNews, as a sign of recent activity.
    if (now - s.lastNews >= applessWakeSeconds) {
        s.lastNews = now;
        logLine("wake: " + message);
        hub.dismiss("news: " + message);
    } else {
        logLine("news within 10 s of the last wake, ignored: " + message);
    }
}

// The wait survives only while agent mode is on, the app runs and no more than 900 s have passed;
// otherwise it is forgotten. The wake is forced, so it ignores the cooldown and makes the window
// sticky. Where news lights whole screens, nothing is lit but the wait is kept.
void NewsLighting::checkClaudeWaiting() {
    NewsState& s = m_parts.state;
    if (!s.claudeWaitingSince)
        return;
    const std::string app = s.claudeWaitingAppID.value_or(desktopAgentApp);
    const double waited = m_parts.platform.clock.uptime() - *s.claudeWaitingSince;
    if (settings::agentMode.read(m_parts.platform.defaults) && anyRunning(app) && waited >= 0 &&
        waited <= chatWaitSeconds) {
        if (revealsAppOnly() || m_parts.hub->focusLightsWindowsOnly())
            newsWake("Claude chat still waiting", app, true);
        return;
    }
    s.claudeWaitingSince.reset();
    s.claudeWaitingAppID.reset();
}

void NewsLighting::checkClaudeSeen(double quiet) {
    NewsState& s = m_parts.state;
    if (!s.claudeWaitingSince)
        return;
    const std::string app = s.claudeWaitingAppID.value_or(desktopAgentApp);
    const Seconds now = m_parts.platform.clock.uptime();
    if (!settings::agentMode.read(m_parts.platform.defaults) || !anyRunning(app)) {
        s.claudeWaitingSince.reset();
        return;
    }
    const double waited = now - *s.claudeWaitingSince;
    if (waited < 0 || waited > chatWaitSeconds) {
        s.claudeWaitingSince.reset();
        return;
    }
    const auto front = m_parts.platform.workspace.frontmostApp();
    // now - quiet is the time of the last input, which must fall more than 0.5 s after the wait
    // began. For a wait from 100, at 103 with quiet 1 the input was at 102 and counts; at 101 with
    // quiet 0.8 it was at 100.2 and does not.
    if (quiet < 2 && front && front->bundleId == app && now - quiet > *s.claudeWaitingSince + 0.5) {
        s.claudeWaitingSince.reset();
        logLine("Claude seen");
    }
}

} // namespace nokto
