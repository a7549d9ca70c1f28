// The per-scene lighting pass and new windows: the per-black-out record of the windows that were there, the
// focus-mode rule that lights a window the user has just opened (and leaves dark what opens on its own),
// the admission of a window of an app that came forward, the refusal to keep a window lit, the check that
// tells transparent heads-up windows from real ones, and the drag dwell that lights a drag's target.
#include "hub/Controller.h"

#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "common/TextFormat.h"
#include "scene/ScreenCoverage.h"
#include "scene/PanelRule.h"
#include "accessibility/AccessibilityActions.h"
#include "activity/ActivityMonitor.h"
#include "edges/ScreenEdges.h"
#include "modes/Modes.h"
#include "overlay/BlackOverlay.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nokto {


namespace {

bool listsWindow(const std::vector<WindowInfo>& windows, std::uint32_t id) {
    return std::any_of(windows.begin(), windows.end(), [&](const WindowInfo& w) { return w.id == id; });
}

std::set<std::uint32_t> idsOf(const std::vector<WindowInfo>& windows) {
    std::set<std::uint32_t> ids;
    for (const WindowInfo& w : windows)
        ids.insert(w.id);
    return ids;
}

// Makes `ids` hold exactly the numbers of `windows` (a number may repeat in the list), in place: from one
// step to the next the windows seldom change, or only a few of them.
void keepExactly(std::set<std::uint32_t>& ids, const std::vector<WindowInfo>& windows) {
    // The numbers are sorted and freed of repeats so that they run in the same order as the set,
    // which lets one walk over both do the work.
    std::vector<std::uint32_t> numbers;
    numbers.reserve(windows.size());
    for (const WindowInfo& w : windows)
        numbers.push_back(w.id);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    auto kept = ids.begin();
    // With ids {2, 5, 9} and windows 5, 7, 5 the numbers are 5 and 7: 2 is erased, 5 is passed
    // over, and 7 is inserted before 9. The iterator stays valid across the insertion and still
    // points at 9.
    for (std::uint32_t number : numbers) {
        while (kept != ids.end() && *kept < number)
            kept = ids.erase(kept);
        if (kept != ids.end() && *kept == number)
            ++kept;
        else
            ids.insert(kept, number);
    }
    // What is left beyond the last number is no longer listed; in the example that is 9. An empty
    // window list clears the whole set.
    ids.erase(kept, ids.end());
}

std::set<std::int32_t> pidsOf(const std::vector<WindowInfo>& windows) {
    std::set<std::int32_t> pids;
    for (const WindowInfo& w : windows)
        pids.insert(w.pid);
    return pids;
}

// Sizes and layers of a window a user opens; launcher, system and dictation panels above the normal layer
// are not among them.
bool hasOpenedWindowShape(const WindowInfo& w) {
    // Layers 0 to 20 and a size of at least 120 by 60 are the outer limits for every window.
    const double width = w.bounds.width;
    const double height = w.bounds.height;
    if (w.layer < 0 || w.layer > 20 || width < 120 || height < 60)
        return false;
    if (w.layer >= 1 && (isLauncherOwner(w.owner) || isSystemPanelOwner(w.owner) || isDictationPanel(w)))
        return false;
    const bool systemPanel = isSystemPanelOwner(w.owner);
    // Normal-layer windows must also reach 280 by 160 unless a system panel owns them. A 200 by
    // 100 window is therefore refused on layer 0 but passes on layer 3, if it is none of the
    // panels above.
    return !(w.layer == 0 && (width < 280 || height < 160) && !systemPanel);
}

// Whether the window fits, 20 pt to spare, on the first covered screen it meets.
bool fitsCoveredScreen(const WindowInfo& w, const std::vector<ScreenInfo>& covered, double H) {
    const Rect frame = toScreen(w.bounds, H);
    // The first screen that the window meets settles the answer, even if a later one would be
    // large enough. On a 1440 pt wide screen a width of 1460 still passes. A window that meets no
    // covered screen does not fit.
    for (const ScreenInfo& s : covered)
        if (s.frame.intersects(frame))
            return w.bounds.width <= s.frame.width + 20 && w.bounds.height <= s.frame.height + 20;
    return false;
}

// Judges by the midpoint alone, so a window partly over a covered screen counts only if its centre
// lies there.
bool centreOn(const WindowInfo& w, const std::vector<ScreenInfo>& screens, double H) {
    const Rect f = toScreen(w.bounds, H);
    const Point c{f.midX(), f.midY()};
    return std::any_of(screens.begin(), screens.end(), [&](const ScreenInfo& s) { return s.frame.contains(c); });
}

} // namespace

// Clears what belongs to a single black-out. The lighting pass calls this each time it finds the
// overlay hidden, so it must stay harmless when repeated.
void Controller::resetSceneState() {
    LightingState& L = lighting;
    // With -1 stored, the next pass under a session of any other number starts a fresh record
    // instead of comparing against an old one.
    L.seenSceneSession = -1;
    L.seenSceneWindowIDs.clear();
    L.seenSceneWindowPIDs.clear();
    L.spotGraceUntil.clear();
    L.utilityGraceGranted.clear();
    L.darkMediaWindows.clear();
    L.keptPendingVideoID.reset();
    L.keptMediaStoppedAt.reset();
    L.browserNavTitles.clear();
    keep.pill->hide();
    activity().hideAgentReviewPill();
    L.suppressedWindowIDs.clear();
    L.suppressedMediaPIDs.clear();
    L.dismissedPillWindowIDs.clear();
    L.pillCursorLeavePIDs.clear();
    L.pillCursorLeaveWindowIDs.clear();
    L.videoPageLit = false;
    L.videoMissing = false;
    L.cutBy.clear();
    L.lastHoveredSpotID.reset();
    // Measured browser bars stay known across black-outs; their use starts afresh.
    BrowserBarState& bars = videoState.bars;
    bars.stillLastUse.clear();
    bars.stillRevealed.clear();
    bars.stillBarDrag.clear();
    bars.stillZoomPending.clear();
    bars.stillZoomReadAt.clear();
    // The callbacks are moved out and the member is cleared before any of them runs, so a callback
    // that touches newsLit's closing map cannot disturb this loop.
    auto cancels = std::move(L.newsClosingCancel);
    L.newsClosingCancel.clear();
    for (auto& [id, cancel] : cancels)
        if (cancel)
            cancel();
    resetKeepSceneState();
}

// Refusals are tried from strongest to weakest. Suppression and the never-keep list win even over
// a pin; the call rule comes after them and gives way to pins and to the always-lit list.
bool Controller::isKeepRefused(const WindowInfo& window) {
    const LightingState& L = lighting;
    const auto app = m_platform.workspace.app(window.pid);
    const std::string bundle = app ? app->bundleId : std::string();
    if (L.suppressedWindowIDs.count(window.id) || L.suppressedMediaPIDs.count(window.pid) ||
        (!bundle.empty() && settings::neverKeepLitApps.read(m_platform.defaults).count(bundle)))
        return true;
    const bool inCall = activity().inActiveCall(window.pid);
    // From here on only a window of a process in a call, with keepCallsLit off, is still in
    // question.
    if (settings::keepCallsLit.read(m_platform.defaults) || !inCall)
        return false;
    if (keep.pins->ids().count(window.id))
        return false;
    // Without a bundle identifier the app cannot be found on the always-lit list, so the call
    // window is refused.
    return bundle.empty() || !settings::alwaysLitApps.read(m_platform.defaults).count(bundle);
}

// One step of the lighting rules: start or update the record of seen windows, light what is new,
// hold or end spots, then settle the call window and the pill. It changes state, and not every
// path applies the scene, so hudCheckDone calls applyLitScene after it.
void Controller::sceneLightingPass(WallTime now) {
    if (!blackOverlay().isShown()) {
        resetSceneState();
        return;
    }
    // Only the pills are hidden here and the seen record is left as it is, so windows that open in
    // the meantime are still unseen at the next full pass.
    if (scene.sceneRecovering || blackOverlay().seeThrough()) {
        keep.pill->hide();
        activity().hideAgentReviewPill();
        return;
    }
    // Runs before the window lists are read, so that the numbers it adds to pendingHUDCheckIDs are
    // already in place by then.
    const std::set<std::uint32_t> sent = checkHUDWindows();
    const auto covered = sceneCoveredScreens();
    const auto selectable = sceneSelectableWindows();
    const bool live = focusExitsLive();
    if (lighting.seenSceneSession != blackout.session) {
        startSeenWindows(selectable, sent);
    } else {
        // New windows must be judged before the record is updated; the other way round, each of
        // them would already count as seen. The update also runs when live is false, so windows
        // that open during that time do not count as new later.
        if (live)
            lightNewWindows(now, selectable, covered);
        rememberSceneWindows(selectable);
    }
    // Comes before the leftover spots are checked, so a spot still in its grace has its time moved
    // forward before expireSpots runs.
    extendSpotGraces(now);
    // Spots left over outside Follow and Work Focus follow their windows or end.
    if (live && !settings::spotlight.read(m_platform.defaults) && !blackout.workFocus.on && !blackout.customRunning &&
        !scene.spot.empty())
        followLeftoverSpots(now, selectable, covered);
    chooseCallWindow();
    placeKeptWindowPill(now);
}

void Controller::startSeenWindows(const std::vector<WindowInfo>& selectable, const std::set<std::uint32_t>& sent) {
    // Nothing counts as new on the first pass of a black-out, nor do the windows sent for a heads-up check.
    LightingState& L = lighting;
    // Storing the session makes later passes of the same black-out take the comparing branch.
    L.seenSceneSession = blackout.session;
    L.seenSceneWindowIDs = idsOf(selectable);
    L.seenSceneWindowIDs.insert(sent.begin(), sent.end());
    L.seenSceneWindowPIDs = pidsOf(selectable);
    L.spotGraceUntil.clear();
    L.utilityGraceGranted.clear();
    L.browserNavTitles.clear();
    keep.pill->hide();
    L.suppressedWindowIDs.clear();
    L.suppressedMediaPIDs.clear();
    L.dismissedPillWindowIDs.clear();
    L.pillCursorLeavePIDs.clear();
    L.pillCursorLeaveWindowIDs.clear();
}

void Controller::rememberSceneWindows(const std::vector<WindowInfo>& selectable) {
    // Window numbers are replaced while process numbers only accumulate. A window that leaves the
    // list and returns is therefore unseen again, but its process stays known for the rest of the
    // black-out.
    keepExactly(lighting.seenSceneWindowIDs, selectable);
    for (const WindowInfo& w : selectable)
        lighting.seenSceneWindowPIDs.insert(w.pid);
}

void Controller::lightNewWindows(WallTime now, const std::vector<WindowInfo>& selectable,
                                 const std::vector<ScreenInfo>& covered) {
    // The cues are gathered once, so all windows of this pass are judged by the same moment and
    // the same set of open spots, even after one of them has been lit.
    const NewWindowCues cues = newWindowCues(now, covered);
    // With the agent mode on, a window opens for the user only while they type or use an edge.
    if (!(cues.edgeActivity || !cues.agentMode || cues.typing))
        return;
    for (const WindowInfo& w : selectable) {
        if (!isUnseenUserWindow(w, cues, now) || !openedByUser(w, cues))
            continue;
        // A window that already has an open spot, or that accompanies one, needs no lighting of
        // its own.
        if (cues.openSpots.count(w.id) || listsWindow(cues.companions, w.id))
            continue;
        lightNewWindow(now, w, cues.openSpots);
    }
}

Controller::NewWindowCues Controller::newWindowCues(WallTime now, const std::vector<ScreenInfo>& covered) {
    NewWindowCues cues{covered};
    cues.H = firstScreenHeight(m_platform.screens.screens());
    cues.own = m_platform.workspace.ownPid();
    cues.front = m_platform.workspace.frontmostApp();
    // Three spans are in use: a launcher press counts for 10 seconds, typing for 3 and general
    // input for 15. A revealed edge counts as edge activity, and edge activity in turn counts as
    // recent input.
    cues.edgeActivity = now - lighting.lastLauncherPress < 10 || screenEdges().edgeRevealed();
    cues.typing = typedRecently(3);
    cues.recentInput = secondsSinceInput() < 15 || cues.edgeActivity;
    // Spots that are already closing do not count as open, so they neither gain companions nor
    // have their time extended by a new window.
    for (const auto& [id, entry] : scene.spot)
        if (!scene.closing.count(id))
            cues.openSpots.insert(id);
    if (!cues.openSpots.empty())
        cues.companions = modes().addCompanionWindows(cues.openSpots, foreignWindows(sceneVisibleWindows()));
    cues.agentMode = settings::agentMode.read(m_platform.defaults);
    return cues;
}

bool Controller::isUnseenUserWindow(const WindowInfo& w, const NewWindowCues& cues, WallTime now) {
    const LightingState& L = lighting;
    // A window the user has suppressed is treated like a seen one and does not light up again as
    // new.
    if (L.seenSceneWindowIDs.count(w.id) || L.suppressedWindowIDs.count(w.id))
        return false;
    if (!settings::keepCallsLit.read(m_platform.defaults) && activity().inActiveCall(w.pid))
        return false;
    // Our own windows, unsuitable shapes and windows away from the covered screens are ruled out
    // before the size is compared with a screen.
    if (w.pid == cues.own || !hasOpenedWindowShape(w) || !windowTouchesScreens(w, cues.covered))
        return false;
    if (!fitsCoveredScreen(w, cues.covered, cues.H))
        return false;
    // A window of an app our news just brought forward opened on its own.
    const auto self = L.newsActivatingPIDs.find(w.pid);
    // The hold ends at the stored time itself: with 100 stored, a window is held back at 99 and
    // passes at 100.
    return self == L.newsActivatingPIDs.end() || !(self->second > now);
}

bool Controller::openedByUser(const WindowInfo& w, const NewWindowCues& cues) {
    const bool systemPanel = isSystemPanelOwner(w.owner);
    const bool ofFront = cues.front && cues.front->pid == w.pid;
    // Without the agent mode one sign is enough: recent input, belonging to the front app, or
    // being a system panel.
    if (!cues.agentMode)
        return cues.recentInput || ofFront || systemPanel;
    // With the agent mode on, edge activity is enough by itself, even for an agent app's window.
    // Typing is weaker and also needs a window that is not an agent's and belongs to the front app
    // or a system panel.
    if (cues.edgeActivity)
        return true;
    // An agent's own windows open without the user, even while they type.
    const bool agent = activity().isAgentAppPID(w.pid);
    return cues.typing && !agent && (ofFront || systemPanel);
}

void Controller::lightNewWindow(WallTime now, const WindowInfo& w, const std::set<std::uint32_t>& openSpots) {
    // A new window: lit in the running mode, and the windows lit before it held a while longer.
    LightingState& L = lighting;
    const bool utility = modes().isUtilityApp(w.owner);
    // Utility apps get 15 seconds and others 10. At time 100 a new utility window is held until
    // 115, and the spots open before it until at least 110.
    const WallTime until = now + (utility ? 15 : 10);
    modes().restoreModeLighting(ModeLightingRequest{w, "new window", 4});
    // The larger time wins, so a longer grace is never cut short. A window without an entry is
    // compared against distantPast instead of a default value.
    L.spotGraceUntil[w.id] = std::max(L.spotGraceUntil.count(w.id) ? L.spotGraceUntil[w.id] : distantPast, until);
    // The running mode may not have created a spot for this window, so its entry is looked up and
    // not assumed.
    if (auto s = scene.spot.find(w.id); s != scene.spot.end())
        s->second.at = std::max(s->second.at, until);
    for (std::uint32_t other : openSpots) {
        if (other == w.id)
            continue;
        // Indexing creates the entry when there is none, and the max then raises it to 10 seconds
        // from now or keeps a later time.
        WallTime& grace = L.spotGraceUntil[other];
        grace = std::max(grace, now + 10);
        if (auto s = scene.spot.find(other); s != scene.spot.end())
            s->second.at = std::max(s->second.at, now + 10);
    }
}

void Controller::extendSpotGraces(WallTime now) {
    LightingState& L = lighting;
    // Walks a copy because entries are erased from the real map along the way.
    const auto graces = L.spotGraceUntil;
    for (const auto& [id, until] : graces) {
        if (until <= now) {
            L.spotGraceUntil.erase(id);
            continue;
        }
        auto s = scene.spot.find(id);
        // A grace without a spot has nothing left to hold and is dropped. A closing spot keeps its
        // grace entry, but its time is not extended, so the closing goes on.
        if (s == scene.spot.end())
            L.spotGraceUntil.erase(id);
        else if (!scene.closing.count(id))
            s->second.at = std::max(s->second.at, until);
    }
}

void Controller::followLeftoverSpots(WallTime now, const std::vector<WindowInfo>& selectable,
                                     const std::vector<ScreenInfo>& covered) {
    bool changed = false;
    // The copy is needed because followLeftoverSpot erases and rewrites entries of scene.spot.
    const auto spots = scene.spot;
    for (const auto& [id, entry] : spots)
        if (followLeftoverSpot(now, id, entry, selectable, covered))
            changed = true;
    // expireSpots stands first so that it runs even when a spot has already changed; swapped, the
    // short circuit would skip it.
    if (expireSpots(now) || changed) {
        // During a geometry update the layout is only requested through the flag; otherwise it is
        // applied at once.
        if (scene.geometryUpdating)
            scene.geometryNeedsLayout = true;
        else
            applyLitScene();
    }
}

bool Controller::followLeftoverSpot(WallTime now, std::uint32_t id, const SpotEntry& entry,
                                    const std::vector<WindowInfo>& selectable, const std::vector<ScreenInfo>& covered) {
    // The process must match as well as the number, so a spot does not pass to another app's
    // window that has taken over the number.
    const auto found = std::find_if(selectable.begin(), selectable.end(), [&](const WindowInfo& w) {
        return w.id == id && w.pid == entry.w.pid && windowTouchesScreens(w, covered);
    });
    if (found == selectable.end()) {
        dropLeftoverSpot(id);
        return true;
    }
    // Moving or resizing refreshes the stored window and raises its time to at least now, while a
    // later time already set is kept. An unmoved window reports no change, which avoids a needless
    // layout.
    if (found->bounds != entry.w.bounds) {
        scene.spot[id] = SpotEntry{*found, std::max(now, entry.at)};
        return true;
    }
    return false;
}

void Controller::dropLeftoverSpot(std::uint32_t id) {
    if (auto c = scene.closing.find(id); c != scene.closing.end()) {
        // The callback is taken out and its entry erased before it runs, so it may change
        // scene.closing without invalidating the iterator used here.
        auto cancel = std::move(c->second);
        scene.closing.erase(c);
        if (cancel)
            cancel();
    }
    scene.spot.erase(id);
    lighting.spotGraceUntil.erase(id);
}

// Admits a window of an app that came forward. The handled flag is set only where a decision has
// been reached; the early returns leave it as the caller passed it.
void Controller::admitNewWindow(std::int32_t pid, bool& handled, const NewAppFacts& facts) {
    LightingState& L = lighting;
    checkHUDWindows();
    const auto covered = sceneCoveredScreens();
    const double H = firstScreenHeight(m_platform.screens.screens());
    // Only the first listed window of the process is considered. If its centre is off the covered
    // screens the result is empty, even when a later window of the same process would qualify.
    const auto firstOf = [&](const std::vector<WindowInfo>& windows) -> std::optional<WindowInfo> {
        for (const WindowInfo& w : windows)
            if (w.pid == pid)
                return centreOn(w, covered, H) ? std::optional<WindowInfo>(w) : std::nullopt;
        return std::nullopt;
    };
    if (blackout.workFocus.on) {
        if (blackout.workFocus.away)
            return;
        const auto windows = sceneWindows();
        auto first = firstOf(windows);
        if (!first)
            return;
        // If a companion of the first window is also on a covered screen, the companion becomes
        // the work window instead.
        WindowInfo chosen = *first;
        for (const WindowInfo& other : windows)
            if (other.pid == pid && other.id != first->id && windowTouchesScreens(other, covered) &&
                modes().isCompanionWindow(*first, other)) {
                chosen = other;
                break;
            }
        handled = true;
        modes().rememberWorkWindow(chosen);
        modes().applyWorkFocusLighting();
        return;
    }
    // One of these facts is enough: follow on click, an app not seen before, a launcher or edge
    // action, or typing just now.
    if (followOnClick(m_platform.defaults) || !facts.seenBefore || facts.launcherOrEdge || facts.typedJustNow) {
        // Small windows count only above the normal layer or as system panels. A 250 by 150 window
        // on layer 0 is skipped, and the next window of its process is then considered first.
        std::vector<WindowInfo> eligible;
        for (const WindowInfo& w : sceneSelectableWindows())
            if ((w.bounds.width >= 280 && w.bounds.height >= 160) || w.layer > 0 || isSystemPanelOwner(w.owner))
                eligible.push_back(w);
        const auto w = firstOf(eligible);
        if (!w)
            return;
        handled = true;
        const WallTime now = m_platform.clock.now();
        const bool utility = modes().isUtilityApp(w->owner);
        // An app seen before was brought to the front, not opened.
        const char* who = facts.seenBefore ? "activated app" : "newly opened app";
        modes().restoreModeLighting(ModeLightingRequest{*w, who, utility ? 15.0 : 10.0});
        // The other open spots are held 10 seconds longer so that they do not go dark as the new
        // window lights up. Only values change during this walk, so no copy of the map is needed.
        for (auto& [id, entry] : scene.spot) {
            if (id == w->id || scene.closing.count(id))
                continue;
            WallTime& grace = L.spotGraceUntil[id];
            grace = std::max(grace, now + 10);
            entry.at = std::max(entry.at, now + 10);
        }
        return;
    }
    // A known app that came forward without any of those signs counts as handled, although nothing
    // is lit for it.
    handled = true;
}

// --- Heads-up windows ------------------------------------------------------------------------------------

std::set<std::uint32_t> Controller::checkHUDWindows() {
    // Collects the numbers sent for a check in this call. The verdicts arrive later through
    // hudCheckDone.
    std::set<std::uint32_t> sent;
    if (!m_platform.accessibility.isEnabled() || !scene.geometrySnapshot)
        return sent;
    const std::int32_t own = m_platform.workspace.ownPid();
    const auto& occluders = scene.geometrySnapshot->occluders;
    // Only processes that also have a window of at least 400 by 300 are of interest, so they are
    // gathered first and the small windows are matched against them in a second walk.
    std::set<std::int32_t> withMainWindow;
    for (const WindowInfo& w : occluders)
        if (w.pid != own && w.bounds.width >= 400 && w.bounds.height >= 300)
            withMainWindow.insert(w.pid);
    for (const WindowInfo& w : occluders) {
        if (lighting.checkedHUDWindowIDs.count(w.id) || w.pid == own || w.layer != 0)
            continue;
        const double width = w.bounds.width;
        const double height = w.bounds.height;
        if (!withMainWindow.count(w.pid) || width < 200 || width > 360 || height < 120 || height > 240)
            continue;
        // Marked as checked when it is sent, not when the verdict arrives, so passes in between do
        // not queue the same window again.
        lighting.checkedHUDWindowIDs.insert(w.id);
        scene.pendingHUDCheckIDs.insert(w.id);
        sent.insert(w.id);
        if (!lighting.hudCheckQueue)
            lighting.hudCheckQueue = m_platform.runLoop.makeQueue("umbrafold.hudcheck");
        // The verdict is posted back to the run loop, and the lifetime token is tested there
        // before hudCheckDone touches the controller, which may be gone by that time.
        std::weak_ptr<bool> alive = lifetime();
        RunLoop* loop = &m_platform.runLoop;
        const Accessibility* trust = &m_platform.accessibility;
        AccessibilityActions* reader = &accessibility();
        lighting.hudCheckQueue->async([alive, loop, trust, reader, w, this] {
            const bool verdict = isSystemHUDWindow(*trust, *reader, w.pid, w.bounds);
            loop->post([alive, w, verdict, this] {
                if (auto a = alive.lock(); a && *a)
                    hudCheckDone(w, verdict);
            });
        });
    }
    return sent;
}

bool Controller::isSystemHUDWindow(const Accessibility& trust, AccessibilityActions& reader, std::int32_t pid,
                                   const WindowRect& bounds) {
    // Asked again here, on the check's own queue: accessibility may have been switched off since it was queued.
    if (!trust.isEnabled())
        return false;
    const auto root = reader.hudWindowTree(pid, bounds);
    // If no tree could be read, the window counts as ordinary and is not ignored.
    return root && isHUDTree(*root, root->size.width, root->size.height);
}

void Controller::hudCheckDone(const WindowInfo& window, bool isHUD) {
    // The pending mark goes first, on every path, so that a window that has vanished does not
    // leave its number behind.
    scene.pendingHUDCheckIDs.erase(window.id);
    // A window gone while it was checked is forgotten; its number may already be another window's.
    if (scene.listedWindows.processOf(window.id) != window.pid)
        return;
    if (isHUD) {
        scene.ignoredHUDWindowIDs.insert(window.id);
        sceneLog("transparent system HUD window ignored: " + window.owner + " #" + std::to_string(window.id) + " " +
                 rectTextOneDecimal(window.bounds));
    }
    // A window that turned out to be ordinary can now be judged as a new window.
    if (blackOverlay().isShown())
        withWindowScene([this] {
            // Runs after either verdict: an ignored window may have to leave the lit scene just as
            // an ordinary one may have to join it. The pass updates the state, and applying the
            // scene then shows it.
            sceneLightingPass(m_platform.clock.now());
            applyLitScene();
        });
}

// --- Drag targets ----------------------------------------------------------------------------------------

void Controller::followDragTarget(DragScope scope, WallTime now, Point point, double pauseSeconds) {
    using namespace LightingPolicy;
    // Both scopes work alike: find the window under the pointer, let decideDragTarget weigh the
    // pause so far, store or clear the dwell, and light the target once the decision is to reveal
    // it.
    LightingState& L = lighting;
    const double H = firstScreenHeight(m_platform.screens.screens());
    const std::int32_t own = m_platform.workspace.ownPid();
    // Only a waiting decision carries the dwell on to the next call. Any other outcome clears it,
    // so the next target starts its pause from the beginning.
    const auto apply = [&](const DragTargetDecision& decision) {
        if (decision.kind == DragTargetDecision::Kind::wait)
            L.dragHoverTarget = decision.dwell;
        else
            L.dragHoverTarget.reset();
    };
    if (scope == DragScope::follow) {
        const auto selectable = sceneSelectableWindows();
        std::optional<WindowInfo> target;
        // The first listed window under the point ends the search even if it is not a valid
        // target. An own window there yields no target, and nothing behind it is lit.
        for (const WindowInfo& w : selectable)
            if (toScreen(w.bounds, H).contains(point)) {
                if (w.pid != own && windowTouchesScreens(w, sceneCoveredScreens()))
                    target = w;
                break;
            }
        const bool lit = target && (scene.spot.count(target->id) || isLit(target->id));
        const auto decision = decideDragTarget(L.dragHoverTarget, target ? std::optional<std::uint32_t>(target->id) : std::nullopt,
                                               lit ? TargetState::lit : TargetState::dark, Dragging::yes, point, now,
                                               pauseSeconds);
        apply(decision);
        // The target is read without a check here, which relies on decideDragTarget revealing only
        // when it was given a window number. The scene is applied only if lightWindow reports a
        // change.
        if (decision.kind == DragTargetDecision::Kind::reveal &&
            lightWindow(*target, now, "Follow: drag target", selectable, LightingAnimation::animated))
            applyLitScene();
        return;
    }
    // The actions are refreshed before the scene is read, so that the search below sees current
    // ones.
    modes().refreshCustomActions();
    const CustomScene custom = customScene();
    std::optional<WindowInfo> target;
    for (const WindowInfo& w : custom.windows)
        if (toScreen(w.bounds, H).contains(point)) {
            // Only windows whose action is vanish can become targets. One with another action, or
            // with none, still ends the search when it is under the point.
            const auto action = custom.actions.find(w.id);
            if (w.pid != own && action != custom.actions.end() && action->second == CustomAction::vanish)
                target = w;
            break;
        }
    // A window that is already revealed is passed on as lit, in the same way that an open spot is
    // in the Follow scope.
    const bool revealed = target && std::any_of(custom.revealed.begin(), custom.revealed.end(),
                                                [&](const auto& r) { return r.first == target->id; });
    const auto decision = decideDragTarget(L.dragHoverTarget, target ? std::optional<std::uint32_t>(target->id) : std::nullopt,
                                           revealed ? TargetState::lit : TargetState::dark, Dragging::yes, point, now,
                                           pauseSeconds);
    apply(decision);
    if (decision.kind == DragTargetDecision::Kind::reveal) {
        modes().updateCustomRevealDrag(*target, now);
        applyLitScene();
    }
}

// Forgets both dwell records, so that a later drag cannot inherit a pause already begun.
void Controller::clearDragHoverTargets() {
    lighting.dragHoverTarget.reset();
    lighting.workDragHoverTarget.reset();
}

} // namespace nokto
