// The lit set: which windows are lit and why (`isLit`), the companions of lit windows, lighting a window as
// a Follow spot with its lighting transition and raising it over the windows that hide it, and the life
// of spots: held while the user still works with them, sent dark 1.5 s after they were last lit or held;
// and the lit windows dropped at a wake.
#include "hub/Controller.h"

#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "common/TextFormat.h"
#include "common/WakeEffect.h"
#include "scene/ScreenCoverage.h"
#include "scene/PanelRule.h"
#include "common/UncoveredPieces.h"
#include "accessibility/AccessibilityActions.h"
#include "activity/ActivityMonitor.h"
#include "edges/ScreenEdges.h"
#include "modes/Modes.h"
#include "overlay/BlackOverlay.h"
#include "video/VideoDetection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nokto {


namespace {

// A spot is kept while its age is below this: at 1.4 s it stays, at 1.5 s it may go dark.
// isLitFamily uses the same limit.
constexpr double spotExpirySeconds = 1.5;

bool listed(const std::vector<WindowInfo>& windows, std::uint32_t id) {
    return std::any_of(windows.begin(), windows.end(), [&](const WindowInfo& w) { return w.id == id; });
}

} // namespace

// Goes through the reasons one by one and stops at the first that holds. `except` leaves one
// reason out, which lets expireSpots ask whether anything other than the spot still lights the
// window. Plain state lookups come first, the walk over visible windows last.
bool Controller::isLit(std::uint32_t w, std::optional<LitBy> except) {
    const LightingState& L = lighting;
    const auto skip = [&](LitBy r) { return except && *except == r; };
    // Being kept is not enough: a kept window that is dark, or whose video is still pending, has
    // to be lit by another reason.
    if (!skip(LitBy::kept) && L.kept && L.kept->id == w && !(L.keptDark && L.keptDark->id == w) &&
        L.keptPendingVideoID != w)
        return true;
    if (!skip(LitBy::active) && L.active && L.active->id == w)
        return true;
    if (!skip(LitBy::pinned) && listed(L.alwaysLitNow, w))
        return true;
    // News and spot windows stop counting as soon as their closing starts, although their entries
    // remain until it ends.
    if (!skip(LitBy::news) && !L.newsClosing.count(w) && listed(L.newsLit, w))
        return true;
    if (!skip(LitBy::spot) && !scene.closing.count(w) && scene.spot.count(w))
        return true;
    if (skip(LitBy::family) || !focusExitsLive())
        return false;
    const auto covered = sceneCoveredScreens();
    std::vector<Rect> frames;
    for (const ScreenInfo& s : covered)
        frames.push_back(s.frame);
    const double H = firstScreenHeight(m_platform.screens.screens());
    for (const WindowInfo& v : sceneVisibleWindows())
        if (v.id == w)
            return isLitPanel(v, m_platform.workspace.ownPid(), frames, H) && windowTouchesScreens(v, covered);
    return false;
}

// Collects the windows lit in their own right, lets the modes add their companions, and looks for
// `w` among the additions. A window that is itself in the first set yields false; callers test
// that case with isLit.
bool Controller::isLitFamily(std::uint32_t w, WallTime now) {
    const LightingState& L = lighting;
    std::set<std::uint32_t> lit;
    if (L.kept && !(L.keptDark && L.keptDark->id == L.kept->id) && L.keptPendingVideoID != L.kept->id)
        lit.insert(L.kept->id);
    if (L.active)
        lit.insert(L.active->id);
    for (const WindowInfo& x : L.alwaysLitNow)
        lit.insert(x.id);
    for (const WindowInfo& x : L.newsLit)
        if (!L.newsClosing.count(x.id))
            lit.insert(x.id);
    // Expired spots are left out, or two companion windows could keep each other lit for good:
    // with both at 1.6 s, neither counts as a reason for the other.
    for (const auto& [id, entry] : scene.spot)
        if (!scene.closing.count(id) && now - entry.at < spotExpirySeconds)
            lit.insert(id);
    if (lit.count(w))
        return false;
    return listed(modes().addCompanionWindows(lit, foreignWindows(sceneVisibleWindows())), w);
}

// A recent key press answers at once. Under secure input, with no dictation display on screen, the
// age of the system's last key event decides; otherwise the latest left or right click does. So a
// click counts here too.
bool Controller::typedRecently(double seconds) {
    const Seconds lastKey = blackout.lastRealKey;
    if (m_platform.clock.uptime() - lastKey < seconds)
        return true;
    // A missing, infinite or negative age counts as not recent.
    const auto fresh = [&](std::optional<Seconds> s) { return s && std::isfinite(*s) && *s >= 0 && *s < seconds; };
    if (m_platform.input.isSecureInputEnabled() && !dictationHUDOnScreen())
        return fresh(m_platform.input.secondsSinceLastEvent(InputEventType::keyDown));
    const auto left = m_platform.input.secondsSinceLastEvent(InputEventType::leftMouseDown);
    const auto right = m_platform.input.secondsSinceLastEvent(InputEventType::rightMouseDown);
    std::optional<Seconds> least;
    // The smaller age is the later click: with 5 s for left and 1.2 s for right, a limit of 2 s
    // gives true.
    for (const auto& s : {left, right})
        if (s && (!least || *s < *least))
            least = s;
    return fresh(least);
}

// Adds or refreshes a spot. Returns true for a new spot; for an existing one only if a closing was
// cancelled, a closing news window was taken over or the bounds changed, so a plain refresh
// reports nothing. Without a snapshot it runs itself again inside a scene transaction.
bool Controller::lightWindow(const WindowInfo& window, WallTime at, const std::string& who,
                             const std::optional<std::vector<WindowInfo>>& raiseOver, LightingAnimation animation) {
    if (!scene.geometrySnapshot) {
        bool result = false;
        sceneTransaction(false, true, false, [&] { result = lightWindow(window, at, who, raiseOver, animation); });
        return result;
    }
    LightingState& L = lighting;
    const std::uint32_t id = window.id;
    const auto& occluders = scene.geometrySnapshot->occluders;
    const auto found = std::find_if(occluders.begin(), occluders.end(), [&](const WindowInfo& w) { return w.id == id; });
    // The window must still be in the snapshot under the same process, as its number may have been
    // reused since the caller got it.
    if (found == occluders.end() || found->pid != window.pid)
        return false;
    const WindowInfo current = *found;

    const double H = firstScreenHeight(m_platform.screens.screens());
    const WakeEffect effect = effectiveWakeEffect();
    // The uncovered pieces are worked out at the moment of the call, so this has to run before the
    // new spot entry is stored.
    const auto appear = [&](std::optional<LitBy> except) {
        const Rect frame = toScreen(current.bounds, H);
        // The window's frame is what is cut up; the other holes are what cut it.
        const auto pieces = uncoveredPieces(transitionCovers(except, id), frame);
        if (effect == WakeEffect::instant)
            return;
        blackOverlay().runWindowTransition(effect, current, pieces, frame, /*darkening*/ false,
                                           phaseDurations(effect, settings::effectSeconds.read(m_platform.defaults)).second,
                                           [] {});
    };

    bool cancelled = false;
    if (auto it = scene.closing.find(id); it != scene.closing.end()) {
        // The callback is moved out and its entry erased before it runs, so anything it sets off
        // no longer finds this window closing.
        auto cancel = std::move(it->second);
        scene.closing.erase(it);
        cancelled = true;
        if (cancel)
            cancel();
    }
    bool newsFound = false;
    // A news window caught while closing becomes a spot: its closing is cancelled and its news
    // entry removed, so that the spot alone carries the light from here on.
    if (L.newsClosing.erase(id)) {
        newsFound = true;
        if (auto it = L.newsClosingCancel.find(id); it != L.newsClosingCancel.end()) {
            auto cancel = std::move(it->second);
            L.newsClosingCancel.erase(it);
            if (cancel)
                cancel();
        }
        std::erase_if(L.newsLit, [&](const WindowInfo& w) { return w.id == id; });
        if (effect != WakeEffect::instant)
            appear(LitBy::news);
    }
    const std::optional<LitBy> spotExcept = raiseOver ? std::nullopt : std::optional<LitBy>(LitBy::spot);

    if (auto it = scene.spot.find(id); it != scene.spot.end()) {
        if (raiseOver)
            raiseSpot(current, *raiseOver);
        const WindowInfo stored = scene.spot[id].w;
        const WallTime storedAt = scene.spot[id].at;
        if (cancelled && animation == LightingAnimation::animated && !newsFound) {
            // The entry is taken out while the transition is set up, so the window does not count
            // as an existing spot, and is put back just below.
            scene.spot.erase(id);
            appear(spotExcept);
        }
        // The time never runs backwards: with 10.0 stored, a call for 9.2 leaves 10.0.
        scene.spot[id] = SpotEntry{current, std::max(at, storedAt)};
        videoDetection().moveCenteredBack();
        return cancelled || newsFound || stored.bounds != current.bounds;
    }

    sceneLog(who + ": lighting " + window.owner + " " + rectTextOneDecimal(window.bounds));
    if (raiseOver)
        raiseSpot(current, *raiseOver);
    // A window already lit for another reason appears without a transition, except the kept one.
    // After a news takeover the transition has already been started above.
    if (!newsFound && animation == LightingAnimation::animated && (!isLit(id) || (L.kept && L.kept->id == id)))
        appear(spotExcept);
    scene.spot[id] = SpotEntry{window, at};
    videoDetection().moveCenteredBack();
    return true;
}

// Raises a lit spot above unlit windows that overlap it, and brings its app forward only if that
// disturbs nobody. `stack` is ordered from front to back, so the entries before `w` are those
// above it.
void Controller::raiseSpot(const WindowInfo& w, const std::vector<WindowInfo>& stack) {
    LightingState& L = lighting;
    // Read before anything is raised; the decision to bring the app to the front depends on it.
    const bool wasLit = isLit(w.id);
    const auto front = m_platform.workspace.frontmostApp();
    const bool weAreActive = front && front->pid == m_platform.workspace.ownPid();
    const auto at = std::find_if(stack.begin(), stack.end(), [&](const WindowInfo& s) { return s.id == w.id; });
    if (L.lastHoveredSpotID == w.id || weAreActive || !sceneOwnOccluders().empty() || at == stack.end())
        return;
    // Remembered before the tests below, so a hover over the same window is tried once, even if
    // nothing hid it. playSpotGoingDark clears it again.
    L.lastHoveredSpotID = w.id;

    std::vector<WindowInfo> hiding;
    for (auto f = stack.begin(); f != at; ++f) {
        // Lit windows, the kept one and those outside the normal layer may stay on top; only what
        // is left counts as hiding.
        if (!f->bounds.intersects(w.bounds) || f->layer != 0 || (L.kept && L.kept->id == f->id) || isLit(f->id))
            continue;
        if (modes().isCompanionWindow(*f, w))
            continue;
        hiding.push_back(*f);
    }
    if (hiding.empty())
        return;
    const WallTime now = m_platform.clock.now();
    if (auto last = L.lastSpotRaiseAt.find(w.id); last != L.lastSpotRaiseAt.end() && now - last->second < 0.35)
        return;
    // A failed raise leaves no time behind, so it does not hold back a later one.
    if (!accessibility().raiseWindow(w, RaiseKind::windowOnly))
        return;
    // Only the raises of the last 0.35 s hold back another one; older ones are dropped.
    std::erase_if(L.lastSpotRaiseAt, [&](const auto& entry) { return !(now - entry.second < 0.35); });
    L.lastSpotRaiseAt[w.id] = now;
    noteActivatingProcess(w.pid, now + 2);

    const bool typing = m_platform.clock.uptime() - blackout.lastRealKey < 2;
    const bool otherApp = std::any_of(hiding.begin(), hiding.end(), [&](const WindowInfo& h) { return h.pid != w.pid; });
    // Only for a window that was dark, hidden by another app, with the microphone idle, no active
    // window and no key press in the last 2 s.
    const bool toFront = !wasLit && otherApp && !activity().micInUse() && !L.active && !typing;
    if (toFront)
        accessibility().raiseWindow(w, RaiseKind::withApp);
    // The kept window stays above the raised one where they overlap.
    if (L.kept && L.kept->id != w.id && L.kept->bounds.intersects(w.bounds))
        accessibility().raiseWindow(*L.kept, RaiseKind::windowOnly);

    const std::string suffix =
        toFront ? " and brought to the front" : typing ? " (not to the front: you were typing)" : "";
    std::weak_ptr<bool> alive = lifetime();
    const int session = blackout.session;
    // Runs 0.3 s later with the session number from now, so the receiver can tell whether the
    // session has changed.
    m_platform.runLoop.postAfter(0.3, [alive, this, session, w, hiding, suffix] {
        if (auto a = alive.lock(); a && *a)
            modes().raiseSpotlightWindow(session, w, hiding, suffix);
    });
}

// --- Spot hold and expiry --------------------------------------------------------------------------------

bool Controller::isNotClosing(std::uint32_t window) const { return !scene.closing.count(window); }

// Spots already closing are skipped: a new time would not stop their transition, only lightWindow
// cancels that.
void Controller::holdSpots(WallTime at) {
    for (auto& [id, entry] : scene.spot)
        if (!scene.closing.count(id))
            entry.at = at;
}

// First renews the spots still in use, then walks those past their limit. Returns true only if an
// entry was removed without a transition; spots that start to go dark here do not count, since
// their completion comes later.
bool Controller::expireSpots(WallTime now) {
    if (!scene.geometrySnapshot) {
        bool changed = false;
        sceneTransaction(false, true, false, [&] { changed = expireSpots(now); });
        return changed;
    }
    LightingState& L = lighting;
    const Defaults& defaults = m_platform.defaults;
    const double H = firstScreenHeight(m_platform.screens.screens());
    const std::int32_t own = m_platform.workspace.ownPid();

    // Hold phase: a spot the user still works with keeps its light.
    const std::int64_t awake = settings::mediaAwakeMinutes.read(defaults);
    // Minutes win over the idle setting when at least 1: a value of 5 gives 300 s, 0 falls back to
    // the idle seconds.
    const double limit =
        awake >= 1 ? static_cast<double>(awake) * 60 : static_cast<double>(settings::idleSeconds.read(defaults));
    const bool holding = focusExitsLive() && settings::spotlight.read(defaults) && !blackout.workFocus.on &&
                         !blackout.customRunning && !screenEdges().systemUIInUse() && secondsSinceInput() < limit;
    if (holding && !scene.spot.empty()) {
        const Point pointer = m_platform.input.pointerLocation();
        // The same pointer in two coordinate systems: window server coordinates for the menu test,
        // screen coordinates for the frames.
        const WindowPoint topLeft = toWindowServer(pointer, H);
        const auto covered = sceneCoveredScreens();
        std::vector<Rect> frames;
        for (const ScreenInfo& s : covered)
            frames.push_back(s.frame);
        const bool onCanvas = pointOnSystemCanvas(pointer);
        const auto visible = sceneVisibleWindows();
        // A menu or lit panel under the pointer holds all spots that are not closing, because it
        // may belong to any of them.
        bool overPanel = modes().popUpMenuAt(topLeft);
        if (!overPanel)
            overPanel = std::any_of(visible.begin(), visible.end(), [&](const WindowInfo& w) {
                return isLitPanel(w, own, frames, H) && toScreen(w.bounds, H).contains(pointer);
            });
        std::optional<WindowInfo> under;
        for (const WindowInfo& w : sceneSelectableWindows())
            if (toScreen(w.bounds, H).contains(pointer)) {
                under = w;
                break;
            }
        for (auto& [id, entry] : scene.spot) {
            if (scene.closing.count(id) || onCanvas)
                continue;
            bool held = overPanel;
            // Holds a spot that is a companion of the window under the pointer. A spot directly
            // under the pointer is not renewed here, nor is one when the pointer is over a window
            // of this app.
            if (!held && under && under->pid != own && under->id != id)
                held = listed(modes().addCompanionWindows({under->id}, foreignWindows(visible)), id);
            if (held)
                entry.at = now;
        }
    }

    // Expiry phase, over a copy: entries are removed while walking.
    bool changed = false;
    const auto spots = scene.spot;
    for (const auto& [id, entry] : spots) {
        if (now - entry.at < spotExpirySeconds || scene.closing.count(id))
            continue;
        // A grace time still in the future puts off the expiry, however old the spot is.
        if (auto grace = L.spotGraceUntil.find(id); grace != L.spotGraceUntil.end() && grace->second > now)
            continue;
        if (isLitFamily(id, now))
            continue;
        const bool isKept = L.kept && L.kept->id == id;
        // Something else lights the window, so the entry can go with no visible change. The kept
        // window is excluded, as its uncovered pieces have to be looked at first.
        if (isLit(id, LitBy::spot) && !isKept) {
            scene.spot.erase(id);
            changed = true;
            continue;
        }
        const WindowInfo w = entry.w;
        const Rect frame = toScreen(w.bounds, H);
        const auto pieces = uncoveredPieces(transitionCovers(LitBy::spot, id), frame);
        // Nothing of the kept window would visibly darken, so no transition is played.
        if (isKept && pieces.empty()) {
            scene.spot.erase(id);
            changed = true;
            continue;
        }
        playSpotGoingDark(id, w, frame, pieces);
    }
    return changed;
}

// Marks the spot as closing, starts the darkening and stores its cancel callback, which
// lightWindow calls if the window is lit again. The spot entry itself is not removed here.
void Controller::playSpotGoingDark(std::uint32_t id, const WindowInfo& w, const Rect& frame,
                                   const std::vector<Rect>& pieces) {
    sceneLog("spotlight: " + w.owner + " goes dark");
    if (lighting.lastHoveredSpotID == id)
        lighting.lastHoveredSpotID.reset();
    const SceneEffectKey key{SceneEffectKind::spot, id};
    // Each run gets a new number, so a late completion of an earlier run on the same window can be
    // told from this one.
    const std::uint64_t nonce = ++scene.lastEffectNonce;
    scene.sceneEffectNonces[key] = nonce;
    scene.pendingSceneCompletions.erase(key);
    // An empty callback is entered before the transition starts, so the window already counts as
    // closing if the completion arrives during the call.
    scene.closing[id] = [] {};
    const int session = blackout.session;
    const WakeEffect effect = effectiveWakeEffect();
    std::weak_ptr<bool> alive = lifetime();
    std::function<void()> done = [alive, this, id, nonce, session] {
        if (auto a = alive.lock(); a && *a)
            completeSceneEffect(SceneEffectKind::spot, id, nonce, session);
    };
    const std::function<void()> cancel = blackOverlay().runWindowTransition(
        effect, w, pieces, frame, true,
        phaseDurations(effect, settings::effectSeconds.read(m_platform.defaults)).first, std::move(done));
    // If the entry has gone by the time the call returns, there is nothing left to store the
    // callback in, so it is called right away.
    if (auto still = scene.closing.find(id); still != scene.closing.end())
        still->second = cancel ? cancel : [] {};
    else if (cancel)
        cancel();
}

// Darkens a spot without waiting for its expiry and ends any grace time. Returns false if no piece
// is uncovered, in which case the entry is simply removed, and true if a transition was started.
bool Controller::sendSpotDark(std::uint32_t id, const WindowInfo& w) {
    lighting.spotGraceUntil.erase(id);
    const Rect frame = toScreen(w.bounds, firstScreenHeight(m_platform.screens.screens()));
    const auto pieces = uncoveredPieces(transitionCovers(LitBy::spot, id), frame);
    if (pieces.empty()) {
        scene.spot.erase(id);
        return false;
    }
    playSpotGoingDark(id, w, frame, pieces);
    return true;
}

} // namespace nokto
