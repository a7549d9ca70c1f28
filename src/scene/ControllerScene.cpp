// The scene engine's part of the controller: window-scene transactions over one window-list snapshot, the
// back-off after failed reads, the scene queries and the screen-overlay filter, the main tick timer, the
// maintenance pass that follows moving windows, per-window going-dark effects, geometry pulses and the
// re-layout after unlock or wake. Services of neighbouring subsystems are reached through `scene.hooks`.
#include "app/Controller.h"

#include "common/CoveredScreens.h"
#include "common/Localization.h"
#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "common/UncoveredPieces.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace nokto {

namespace {

// Reads the desktop's window list into one snapshot and holds it in scene.geometrySnapshot for the
// length of a transaction, so that queries, maintenance and layout inside it agree on one picture.
// Nested transactions run against the outer snapshot. The maintenance pass compares window bounds
// with those of the pass before, moves the motion deadline on and marks scene.geometryNeedsLayout,
// which the end of the pass or of the transaction turns into an applyLitScene call. Fades report
// back with a nonce and wait in a queue until a transaction applies them. Callbacks kept for later
// hold a weak lifetime flag and do nothing once the controller is gone.
constexpr int statusWindowLevel = 25;
constexpr const char* failureNotice =
    "The desktop could not supply window positions just now. Nothing is paused: Nokto tries again the next "
    "time you step away.";

// Fractions of a window's width and height, from its bottom-left corner, where the overlay test probes.
constexpr std::array<std::pair<double, double>, 5> overlaySamples{
    {{0.15, 0.15}, {0.85, 0.15}, {0.5, 0.5}, {0.15, 0.85}, {0.85, 0.85}}};

// The fallback is an argument, so it is evaluated even when the hook is set. That suits plain
// fields and constants but not calls with a cost or an effect.
template <class R>
R ask(const std::function<R()>& hook, R fallback) {
    return hook ? hook() : fallback;
}

void run(const std::function<void()>& hook) {
    if (hook)
        hook();
}

// The black-out's own state answers where no hook stands in for it.
bool lockedOf(const Controller& c) { return ask(c.scene.hooks.screenLocked, c.blackout.screenLocked); }
bool asleepOf(const Controller& c) { return ask(c.scene.hooks.displaysAsleep, c.blackout.displaysAsleep); }
int sessionOf(const Controller& c) { return ask(c.scene.hooks.session, c.blackout.session); }
bool customOf(const Controller& c) { return ask(c.scene.hooks.customRunning, c.blackout.customRunning); }
bool workFocusOf(const Controller& c) { return ask(c.scene.hooks.workFocusOn, c.blackout.workFocus.on); }
// Tests the hook itself instead of using ask, which would call c.focusExitsLive() even where a
// hook answers.
bool focusExitsLiveOf(Controller& c) {
    return c.scene.hooks.focusExitsLive ? c.scene.hooks.focusExitsLive() : c.focusExitsLive();
}

// A number as the log writes rectangles: whole numbers keep one decimal ("1512.0"), others their
// shortest exact form.
std::string decimal(double v) {
    char buf[64];
    // 24 gives "24.0", while 0.5 fails the whole-number test and is written as "0.5" below. Whole
    // numbers from 1e15 up also take the second path, as do infinities and NaN.
    if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.1f", v);
        return buf;
    }
    // to_chars writes no terminating zero, so the string has to be built from the range that ends
    // at `end`.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("nan");
}

template <class Coordinates>
std::string rectText(const BasicRect<Coordinates>& r) {
    return "(" + decimal(r.x) + ", " + decimal(r.y) + ", " + decimal(r.width) + ", " + decimal(r.height) + ")";
}

// One covered screen is enough; an empty screen list gives false.
bool coversAnyScreen(const Rect& frame, const std::vector<Rect>& screens) {
    return std::any_of(screens.begin(), screens.end(), [&](const Rect& s) { return Windows::coversScreen(frame, s); });
}

} // namespace

// --- Transactions ---------------------------------------------------------------------------------------

void Controller::sceneLog(const std::string& text) {
    if (scene.hooks.log)
        scene.hooks.log(text);
    else
        logLine(text);
}

namespace {
// The black is shown but must not change now: the screen is locked, the displays sleep or it is see-through.
bool sceneHeld(const Controller& c) {
    // With no black shown the answer is false whatever the lock and sleep state, so transactions
    // can still read the desktop then.
    const SceneHooks& h = c.scene.hooks;
    return ask(h.overlayShown, false) && (lockedOf(c) || asleepOf(c) || ask(h.overlaySeeThrough, false));
}
} // namespace

Windows::Context Controller::windowsContext() const {
    Windows::Context context;
    context.ownPid = m_platform.workspace.ownPid();
    // The context points at the platform's screens and workspace, so it must not outlive them.
    context.screens = &m_platform.screens;
    context.workspace = &m_platform.workspace;
    // A panel whose window number is 0 is left out, so 0 never enters the set of own windows.
    for (PanelId panel : m_platform.panels.visiblePanels())
        if (std::uint32_t n = m_platform.panels.windowNumber(panel))
            context.ownWindowNumbers.insert(n);
    return context;
}

bool Controller::sceneTransaction(bool includeOwnWindows, bool maintain, bool recovering,
                                  const std::function<void()>& body) {
    SceneHooks& h = scene.hooks;
    // The deferral lasts for one call: it is taken and cleared before the first early return, so
    // even a refused transaction uses it up.
    const bool deferred = scene.sceneDeferMaintain;
    scene.sceneDeferMaintain = false;
    // Returning false means the body did not run. Recovery passes through, and so do calls nested
    // inside a recovering transaction, because scene.sceneRecovering stays set until that
    // transaction ends.
    if (sceneHeld(*this) && !recovering && !scene.sceneRecovering)
        return false;

    if (scene.geometrySnapshot) {
        // Nested: the outer transaction's picture holds.
        if (scene.geometrySnapshot->succeeded()) {
            run(body);
            return true;
        }
        if (ask(h.overlayShown, false))
            sceneFailed(scene.geometrySnapshot->failureReason);
        return false;
    }

    const Seconds started = m_platform.clock.uptime();
    Windows::Snapshot snapshot = acquireWindowScene(includeOwnWindows);
    const double elapsed = std::max(0.0, m_platform.clock.uptime() - started);
    // Counted before the result is known, so failed reads also weigh in the timing report.
    scene.geometrySamples += 1;
    scene.geometrySampleTotal += elapsed;
    scene.geometrySampleWorst = std::max(scene.geometrySampleWorst, elapsed);

    // A failed read leaves no snapshot behind. With the black shown it goes on to sceneFailed,
    // which dismisses the black and sets the back-off; otherwise it leaves a log line and no wait.
    if (!snapshot.succeeded()) {
        if (ask(h.overlayShown, false))
            sceneFailed(snapshot.failureReason);
        else
            sceneLog("initial window scene unavailable: " + snapshot.failureReason);
        return false;
    }

    SceneSuspension& suspension = scene.sceneSuspension;
    // One good read does not end the back-off. After a first failure at uptime 100 the 2 s wait
    // runs out at 102, and the count returns to zero with the first good read at 162 or later. A
    // failure before that takes the next longer wait.
    if (suspension.failures > 0 && m_platform.clock.uptime() - suspension.until >= 60) {
        suspension = SceneSuspension{};
        scene.sceneFailureMessage.reset();
        if (h.publishProtectionFailure)
            h.publishProtectionFailure(std::nullopt);
    }

    scene.geometrySnapshot = std::move(snapshot);
    // Has to come before maintenance and the body, because the window queries leave out the ids
    // this puts into scene.screenOverlayIDs.
    filterSceneOverlays(*scene.geometrySnapshot);
    // Starts out false for each new snapshot. maintainScene sets it, and touchGeometry reads it to
    // avoid a second pass over the same picture.
    scene.sceneMaintained = false;
    scene.sceneBatching = true;
    scene.sceneRecovering = recovering;
    if (maintain && !deferred && ask(h.overlayShown, false))
        maintainScene(false, recovering);
    // Completions that queued up while the black was held are applied here, so the body already
    // sees the ended spots gone.
    if (recovering)
        finishSceneEffects();
    run(body);
    endSceneTransaction();
    return true;
}

bool Controller::withWindowScene(const std::function<void()>& body) { return sceneTransaction(false, true, false, body); }

bool Controller::withWindowSceneUnmaintained(const std::function<void()>& body) {
    return sceneTransaction(false, false, false, body);
}

bool Controller::withWindowSceneFlagged(bool includeOwnWindows, const std::function<void(bool)>& body, bool flag) {
    return sceneTransaction(includeOwnWindows, true, false, [&] {
        if (body)
            body(flag);
    });
}

// The work of one pulse: move the drag along, set the pulse rate by whether drag tracking has
// begun, then maintain. The transaction's own pass is switched off because the one here chooses
// its own force.
bool Controller::withWindowSceneForDragTracking() {
    return sceneTransaction(false, false, false, [this] {
        SceneHooks& h = scene.hooks;
        run(h.updateWindowDrag);
        geometryMotion().setHighRate(ask(h.beginWindowDragTracking, false));
        // A forced touch maintains at full strength only while the user is at work here.
        const double sinceNews = m_platform.clock.now() - ask<WallTime>(h.lastNews, distantPast);
        const double sinceKeys = ask<double>(h.secondsSinceKeyboardActivity, std::numeric_limits<double>::infinity());
        // The smaller of the two ages decides. News 5 s ago and a key press 0.4 s ago give 0.4, so
        // a forced touch stays forced. If neither hook is set, both ages are huge and the pass
        // runs unforced.
        maintainScene(scene.geometryTouch && std::min(sinceNews, sinceKeys) < 1, false);
    });
}

// The conditions are tested when the returned callback runs, not when it is made. `handled` is a
// flag shared with the caller: once it is true the callback does nothing, and a null pointer means
// there is no such flag. It is read here and not set.
std::function<void()> Controller::runSceneTransactionForNewWindow(std::shared_ptr<bool> handled,
                                                                  std::function<void()> body) {
    std::weak_ptr<bool> alive = lifetime();
    return [alive, this, handled = std::move(handled), body = std::move(body)] {
        auto a = alive.lock();
        if (!a || !*a || (handled && *handled))
            return;
        if (ask(scene.hooks.overlayShown, false) && focusExitsLiveOf(*this))
            withWindowScene(body);
    };
}

std::function<void()> Controller::runSceneTransactionForSpot(std::function<void()> body) {
    std::weak_ptr<bool> alive = lifetime();
    // The session is noted now and compared when the callback runs, so a callback made in one
    // session has no effect in another.
    const int session = sessionOf(*this);
    return [alive, this, session, body = std::move(body)] {
        auto a = alive.lock();
        if (!a || !*a || sessionOf(*this) != session || !ask(scene.hooks.overlayShown, false))
            return;
        withWindowScene(body);
    };
}

void Controller::endSceneTransaction() {
    // While the black is held the completions stay in the queue, to be applied by a later
    // transaction that ends unheld or recovers.
    if (!(sceneHeld(*this) && !scene.sceneRecovering))
        finishSceneEffects();

    // Nonces of effects that are no longer closing go first, because the next loop judges the
    // queued completions by the nonces that remain.
    for (auto it = scene.sceneEffectNonces.begin(); it != scene.sceneEffectNonces.end();)
        it = isSceneEffectClosing(it->first) ? std::next(it) : scene.sceneEffectNonces.erase(it);
    for (auto it = scene.pendingSceneCompletions.begin(); it != scene.pendingSceneCompletions.end();) {
        auto nonce = scene.sceneEffectNonces.find(it->first);
        // A completion queued with nonce 7 is dropped once its key carries nonce 8, since the
        // effect was started again in between.
        const bool keep = nonce != scene.sceneEffectNonces.end() && nonce->second == it->second.nonce &&
                          isSceneEffectClosing(it->first);
        it = keep ? std::next(it) : scene.pendingSceneCompletions.erase(it);
    }

    scene.sceneBatching = false;
    const bool needs = scene.geometryNeedsLayout;
    // Cleared before the layout runs, so a request raised during the layout survives for a later
    // transaction instead of being wiped.
    scene.geometryNeedsLayout = false;
    if (needs && ask(scene.hooks.overlayShown, false))
        run(scene.hooks.applyLitScene); // runs against the still-held snapshot
    // Released after the layout, which still needs the picture. From here on the window queries
    // return empty results until another transaction opens.
    scene.geometrySnapshot.reset();
    scene.sceneMaintained = false;
    scene.sceneRecovering = false;
}

// Cancels a pending entry retry, takes the black down if it is shown, then records how long
// automatic black-outs wait. The notice comes last because it belongs to the new suspension.
void Controller::sceneFailed(const std::string& reason) {
    SceneHooks& h = scene.hooks;
    cancelEntryRetry();
    if (ask(h.overlayShown, false)) {
        if (h.dismiss)
            h.dismiss("window information unavailable");
        else
            dismiss("window information unavailable",
                    blackout.pendingModeRestoration ? SavedWorkFocus::keep : SavedWorkFocus::clear);
    }

    static constexpr double backOff[] = {2, 10, 30, 60};
    SceneSuspension& s = scene.sceneSuspension;
    const Seconds uptime = m_platform.clock.uptime();
    // `failures` still holds the count before this one, so failures in a row wait 2, 10, 30 and 60
    // s, and the clamp keeps later ones at 60.
    const double wait = backOff[std::clamp(s.failures, 0, 3)];
    s.failures += 1;
    s.lastFailure = uptime;
    s.until = uptime + wait;
    sceneLog("window scene failure: " + reason + ". Automatic black-outs wait " +
             std::to_string(static_cast<long long>(wait)) + " s (failure " + std::to_string(s.failures) +
             " in a row); not paused.");

    // The wait above is recorded either way; only the notice and the icon refresh depend on the
    // setting.
    if (storedBoolOrTrue(m_platform.defaults, "enabled")) {
        scene.sceneFailureMessage = localized(failureNotice, uiLanguageCode());
        if (h.publishProtectionFailure)
            h.publishProtectionFailure(scene.sceneFailureMessage);
        run(h.refreshStatusIcon);
    }
}

void Controller::cancelEntryRetry() {
    scene.entryRetryGeneration += 1;
    if (scene.entryRetryTimer)
        scene.entryRetryTimer->invalidate();
    scene.entryRetryTimer.reset();
    run(scene.hooks.clearEntryRetryContext);
}

// Drops the back-off at once, without the 60 s that a transaction waits for, and withdraws the
// notice by publishing an empty value.
void Controller::resetSceneSuspension() {
    scene.sceneSuspension = SceneSuspension{};
    scene.sceneFailureMessage.reset();
    if (scene.hooks.publishProtectionFailure)
        scene.hooks.publishProtectionFailure(std::nullopt);
}

bool Controller::pointOnSystemCanvas(Point point) {
    // Outside a transaction the method opens one and calls itself inside it. The second call finds
    // the snapshot set, so the recursion is one level deep.
    if (!scene.geometrySnapshot) {
        bool result = true; // a skipped or failed read keeps the safe answer
        withWindowScene([&] { result = pointOnSystemCanvas(point); });
        return result;
    }
    // The snapshot's frames are in window-server coordinates, so the point has to be converted
    // before the test.
    const WindowPoint p = toWindowServer(point, firstScreenHeight(m_platform.screens.screens()));
    const auto& frames = scene.geometrySnapshot->systemCanvasFrames;
    return std::any_of(frames.begin(), frames.end(), [&](const WindowRect& f) { return f.contains(p); });
}

// Works in two steps: a plain read of the list, then, if own windows matter or Custom mode runs, a
// second walk that rebuilds the occluders. The snapshot is returned, not stored; storing it is
// left to sceneTransaction.
Windows::Snapshot Controller::acquireWindowScene(bool includeOwnWindows) {
    SceneHooks& h = scene.hooks;
    const double height = firstScreenHeight(m_platform.screens.screens());
    const std::int32_t ownPid = m_platform.workspace.ownPid();
    Windows::Context context = windowsContext();

    // The program's own ordinary windows (the settings window, pickers) hide other windows like any
    // other; panels above level 99 and the black's own panels never do.
    std::vector<WindowInfo> own;
    std::unordered_set<std::uint32_t> ownIDs;
    for (const OwnWindow& w : ask<std::vector<OwnWindow>>(h.ownWindows, {})) {
        // Noted before the filters below, so a hidden or high-level window still counts as the
        // program's own even though it does not become an occluder.
        if (w.number != 0)
            context.ownWindowNumbers.insert(w.number);
        // Level 99 still passes and 100 does not. Level 25 is dropped although it lies below the
        // limit.
        if (!w.visible || w.level > 99 || w.isStatusItem || w.number == 0 || w.level == statusWindowLevel)
            continue;
        if (h.ownsWindow && h.ownsWindow(w.number))
            continue;
        own.push_back({w.number, ownPid, "Nokto " + w.title, toWindowServer(w.frame, height), w.level});
        ownIDs.insert(w.number);
    }

    const Value list = m_platform.windowList.onScreenWindows();
    const Value::Array* records = list.asArray();
    // A single record that is not an object fails the whole read, because a partial picture would
    // make windows look closed.
    if (!records || std::any_of(records->begin(), records->end(), [](const Value& r) { return !r.asObject(); }))
        return Windows::Snapshot::failed(Windows::acquisitionFailed);

    // Kept beyond this read because the overlay filter, sceneOwnOccluders and the maintenance pass
    // use it while the snapshot is held.
    scene.ownWindowNumbers = context.ownWindowNumbers;
    Windows::Snapshot snapshot = Windows::readSnapshot(context, *records, std::nullopt);
    if (includeOwnWindows || customOf(*this) || !own.empty()) {
        // In Custom mode launcher and system panels above layer 20 stay occluders, as the first read kept
        // them: Custom keeps them lit, so its scene must still see them.
        std::unordered_map<std::uint32_t, WindowInfo> panels;
        if (customOf(*this))
            for (const WindowInfo& w : snapshot.occluders)
                if (w.layer > 20)
                    panels.emplace(w.id, w);
        // The panels had to be saved before this clear. Walking the raw records again then puts
        // windows, own windows and saved panels back in the order of the list.
        snapshot.occluders.clear();
        for (const Value& record : *records) {
            auto o = Windows::occluder(context, record, ownPid, ownIDs, std::nullopt);
            if (!o) {
                // A record refused as an occluder returns if its number belongs to a saved panel.
                // One without a number cannot match and is dropped.
                const auto number = record[WindowKeys::number].asInteger();
                if (auto panel = number ? panels.find(static_cast<std::uint32_t>(*number)) : panels.end();
                    panel != panels.end())
                    snapshot.occluders.push_back(panel->second);
                continue;
            }
            if (ownIDs.count(o->id)) {
                // The entry built from the ownWindows hook, with its own title, frame and level,
                // replaces what the list says, unless its bounds equal a default WindowRect.
                auto mine = std::find_if(own.begin(), own.end(), [&](const WindowInfo& w) { return w.id == o->id; });
                if (mine != own.end() && !(mine->bounds == WindowRect{}))
                    o = *mine;
            }
            snapshot.occluders.push_back(std::move(*o));
        }
    }
    return snapshot;
}

// --- Queries --------------------------------------------------------------------------------------------

bool Controller::isIgnoredWindow(std::uint32_t id) const {
    // Membership in one set is enough. pruneWindowIDCaches clears numbers of closed windows from
    // all three, as a new window that reuses a number would otherwise be ignored too.
    return scene.ignoredHUDWindowIDs.count(id) || scene.pendingHUDCheckIDs.count(id) || scene.screenOverlayIDs.count(id);
}

// Reads the snapshot's `windows`, while sceneVisibleWindows reads its `occluders`. Outside a
// transaction the result is empty, which a caller cannot tell from a desktop without windows.
std::vector<WindowInfo> Controller::sceneWindows() const {
    std::vector<WindowInfo> out;
    if (!scene.geometrySnapshot)
        return out;
    for (const WindowInfo& w : scene.geometrySnapshot->windows)
        if (w.owner != "WindowManager" && w.owner != "universalAccessAuthWarn" && w.owner != "CursorUIViewService" &&
            !isIgnoredWindow(w.id))
            out.push_back(w);
    return out;
}

std::vector<WindowInfo> Controller::sceneVisibleWindows() const {
    std::vector<WindowInfo> out;
    if (!scene.geometrySnapshot)
        return out;
    for (const WindowInfo& w : scene.geometrySnapshot->occluders)
        if (w.owner != "WindowManager" && w.owner != "CursorUIViewService" && !isIgnoredWindow(w.id))
            out.push_back(w);
    return out;
}

// The first pass notes which processes have a large window on layer 0, the second uses that to
// drop their small ones. A window of 100 by 80 is left out if its process also has one of 800 by
// 600 there, and is kept if not.
std::vector<WindowInfo> Controller::sceneSelectableWindows() const {
    const auto visible = sceneVisibleWindows();
    const auto large = [](const WindowInfo& w) { return w.bounds.width >= 120 && w.bounds.height >= 90; };
    std::unordered_set<std::int32_t> withLargeWindow;
    for (const WindowInfo& w : visible)
        if (w.layer == 0 && large(w))
            withLargeWindow.insert(w.pid);
    const auto capture = ask<std::vector<std::int32_t>>(scene.hooks.captureToolPIDs, {});
    const auto pill = ask<std::vector<std::int32_t>>(scene.hooks.pillCursorLeavePIDs, {});
    const auto listed = [](const std::vector<std::int32_t>& pids, std::int32_t pid) {
        return std::find(pids.begin(), pids.end(), pid) != pids.end();
    };
    std::vector<WindowInfo> out;
    for (const WindowInfo& w : visible) {
        if (w.owner == "Dock" || listed(capture, w.pid) || listed(pill, w.pid))
            continue;
        // Less than 24 in either direction rules a window out, even if its process has nothing
        // larger to offer.
        if (w.bounds.width < 24 || w.bounds.height < 24 || w.owner == "WindowManager" ||
            w.owner == "universalAccessAuthWarn")
            continue;
        // A palette of an app with a large window is no choice of its own.
        if (large(w) || !withLargeWindow.count(w.pid))
            out.push_back(w);
    }
    return out;
}

// Matches by process or by number, since scene.ownWindowNumbers is gathered from the panels and
// the ownWindows hook rather than from the window list.
std::vector<WindowInfo> Controller::sceneOwnOccluders() const {
    std::vector<WindowInfo> out;
    if (!scene.geometrySnapshot)
        return out;
    const std::int32_t ownPid = m_platform.workspace.ownPid();
    for (const WindowInfo& w : scene.geometrySnapshot->occluders)
        if (w.pid == ownPid || scene.ownWindowNumbers.count(w.id))
            out.push_back(w);
    return out;
}

// Searches the unfiltered occluders, so ignored windows are found as well. Window numbers can be
// reused, so a caller that remembers a window should compare the pid too.
std::optional<WindowInfo> Controller::sceneWindow(std::uint32_t id) const {
    if (!scene.geometrySnapshot)
        return std::nullopt;
    for (const WindowInfo& w : scene.geometrySnapshot->occluders)
        if (w.id == id)
            return w;
    return std::nullopt;
}

std::vector<Rect> Controller::toScreenRects(const std::vector<WindowRect>& rects) const {
    const double height = firstScreenHeight(m_platform.screens.screens());
    std::vector<Rect> out;
    out.reserve(rects.size());
    for (const WindowRect& r : rects)
        out.push_back(toScreen(r, height));
    return out;
}

void Controller::filterSceneOverlays(const Windows::Snapshot& snapshot) {
    const auto screens = m_platform.screens.screens();
    // Without screens nothing can be said to cover one, so the existing marks stay as they are.
    if (screens.empty())
        return;
    std::vector<Rect> frames;
    for (const ScreenInfo& s : screens)
        frames.push_back(s.frame);
    const std::int32_t ownPid = m_platform.workspace.ownPid();
    std::unordered_set<std::uint32_t> own = scene.ownWindowNumbers;
    std::vector<std::uint32_t> order;
    // The order has to run from front to back, because findScreenOverlays lets its probes pass
    // through everything listed before the window under test. The occluders stand in when there is
    // no stack.
    if (snapshot.stack) {
        for (const WindowStackEntry& e : snapshot.stack->entries) {
            if (e.pid == ownPid)
                own.insert(e.id);
            order.push_back(e.id);
        }
    } else {
        for (const WindowInfo& w : snapshot.occluders) {
            if (w.pid == ownPid)
                own.insert(w.id);
            order.push_back(w.id);
        }
    }
    const auto newly = findScreenOverlays(snapshot.occluders, order, own, ownPid, frames, m_platform.clock.uptime());
    for (const WindowInfo& w : newly) {
        sceneLog("transparent screen overlay ignored: " + w.owner + " #" + std::to_string(w.id) + " layer " +
                 std::to_string(w.layer) + " " + rectText(w.bounds));
        if (!scene.spot.count(w.id))
            continue;
        // A spot on a window that turned out to be a see-through overlay ends without its effect.
        auto closingIt = scene.closing.find(w.id);
        if (closingIt != scene.closing.end()) {
            // The cancel function is moved out and its entry erased before it is called. Should it
            // report the effect as finished, completeSceneEffect finds nothing closing and turns
            // the report away.
            auto cancel = std::move(closingIt->second);
            scene.closing.erase(closingIt);
            if (cancel)
                cancel();
        }
        scene.spot.erase(w.id);
    }
}

// Tells by hit-testing whether a screen-covering window above layer 0 really catches the pointer.
// Five points are probed: two hits make it a solid window, fewer make it an overlay to ignore. The
// result holds just the newly marked windows, so the caller's log does not repeat itself on later
// reads.
std::vector<WindowInfo> Controller::findScreenOverlays(const std::vector<WindowInfo>& occluders,
                                                       const std::vector<std::uint32_t>& givenOrder,
                                                       const std::unordered_set<std::uint32_t>& ownIDs,
                                                       std::int32_t ownPid, const std::vector<Rect>& screens,
                                                       Seconds now) {
    std::vector<WindowInfo> added;
    if (occluders.empty())
        return added;
    std::vector<std::uint32_t> order = givenOrder;
    if (order.empty())
        for (const WindowInfo& w : occluders)
            order.push_back(w.id);
    const double height = firstScreenHeight(m_platform.screens.screens());

    for (const WindowInfo& w : occluders) {
        if (w.pid == ownPid || w.layer < 1)
            continue;
        const Rect frame = toScreen(w.bounds, height);
        if (!coversAnyScreen(frame, screens)) {
            // A window that has shrunk or moved off loses its mark at once, without waiting for a
            // probe.
            scene.screenOverlayIDs.erase(w.id);
            continue;
        }
        auto seen = scene.screenOverlaySeen.find(w.id);
        // A verdict stands for one second while bounds and layer stay the same. One reached at
        // 100.0 is renewed from 101.0 on, or immediately after the window changes; this spares hit
        // tests on rapid reads.
        if (seen != scene.screenOverlaySeen.end() && seen->second.bounds == w.bounds && seen->second.layer == w.layer &&
            now - seen->second.time < 1)
            continue;

        // The program's own windows and those in front of this one may lie over a probe point
        // without saying anything about the window itself, so the probe looks beneath them.
        std::unordered_set<std::uint32_t> passable = ownIDs;
        for (std::uint32_t n : order) {
            if (n == w.id)
                break;
            passable.insert(n);
        }
        int hits = 0;
        bool solid = false;
        bool unanswered = false;
        for (const auto& [fx, fy] : overlaySamples) {
            const Point screenPoint{frame.x + fx * frame.width, frame.y + fy * frame.height};
            const WindowPoint p = toWindowServer(screenPoint, height);
            std::uint32_t below = 0;
            int skips = 0;
            bool hit = false;
            // Each query looks below the window just skipped. The walk ends when nothing is found,
            // when the same number comes back, at the first window that is not passable, or at the
            // sixteenth passable one, so it cannot run forever.
            while (true) {
                const auto found = m_platform.windowList.windowNumberAt(p, below);
                if (!found) {
                    unanswered = true;
                    break;
                }
                if (*found == 0 || *found == below)
                    break;
                if (passable.count(*found)) {
                    if (++skips >= 16)
                        break;
                    below = *found;
                    continue;
                }
                hit = *found == w.id;
                break;
            }
            if (unanswered)
                break;
            if (hit) {
                // A hit at the centre alone leaves the window an overlay. A further hit, say at
                // (0.15, 0.85), makes it solid, and the points after that are not probed.
                if (hits == 1) {
                    solid = true;
                    break;
                }
                hits = 1;
            }
        }
        // A desktop that cannot hit-test gives no verdict: the window keeps counting as a window.
        if (unanswered)
            continue;
        // Written for a full verdict and not for an unanswered probe, so an unanswered window is
        // tried again on the next read instead of a second later.
        scene.screenOverlaySeen[w.id] = {w.bounds, w.layer, now};
        if (solid)
            scene.screenOverlayIDs.erase(w.id);
        else if (scene.screenOverlayIDs.insert(w.id).second)
            added.push_back(w);
    }
    return added;
}

// --- Main tick ------------------------------------------------------------------------------------------

void Controller::scheduleTick(bool fast) {
    scene.fastTick = fast;
    // With the count at 13, slowing down rounds it to 10 and the steps go 15, 20, 25. Without this
    // they would go 18, 23, 28 and miss the multiples of 5 and 40.
    if (!fast)
        scene.tick = (scene.tick / 5) * 5; // slow steps of 5 keep landing on the multiples the body tests
    if (scene.timer)
        scene.timer->invalidate();
    // One step every 0.05 s and five steps every 0.25 s both come to twenty a second, so tests on
    // the count keep their pace at either speed.
    const Seconds interval = fast ? 0.05 : 0.25;
    std::weak_ptr<bool> alive = lifetime();
    scene.timer = m_platform.runLoop.makeTimer(interval, TimerRepeat::repeating, interval * 0.1, [alive, this] {
        if (auto a = alive.lock(); a && *a)
            periodicTick();
    });
}

void Controller::periodicTick() {
    const SceneHooks& h = scene.hooks;
    bool fast = false;
    if (ask(h.overlayShown, false) && !lockedOf(*this))
        fast = !asleepOf(*this);
    // Done before counting, so this tick already counts at its new speed: slowing down at 13
    // rounds to 10 and then adds 5, giving 15.
    if (fast != scene.fastTick)
        scheduleTick(fast);
    scene.tick += scene.fastTick ? 1 : 5;
    run(h.tickBody);
}

// --- Maintenance pass -----------------------------------------------------------------------------------

std::vector<ScreenInfo> Controller::sceneCoveredScreens() const {
    if (scene.hooks.coveredScreens)
        return scene.hooks.coveredScreens();
    return coveredScreens(uncoveredScreenKeys(m_platform.defaults, m_platform.screens), m_platform.defaults,
                          m_platform.screens);
}

bool Controller::windowTouchesScreens(const WindowInfo& window, const std::vector<ScreenInfo>& screens) const {
    const Rect frame = toScreen(window.bounds, firstScreenHeight(m_platform.screens.screens()));
    return std::any_of(screens.begin(), screens.end(), [&](const ScreenInfo& s) { return s.frame.intersects(frame); });
}

void Controller::pruneWindowIDCaches(const std::unordered_set<std::uint32_t>& live) {
    // An empty set is treated as no information, not as no windows; otherwise one empty read would
    // wipe all the caches.
    if (live.empty())
        return;
    const auto keep = [&](std::unordered_set<std::uint32_t>& set) {
        std::erase_if(set, [&](std::uint32_t id) { return !live.count(id); });
    };
    keep(scene.companionAnchorIDs);
    keep(scene.ignoredHUDWindowIDs);
    keep(scene.pendingHUDCheckIDs);
    keep(scene.screenOverlayIDs);
    std::erase_if(scene.screenOverlaySeen, [&](const auto& e) { return !live.count(e.first); });
    std::erase_if(scene.companionOwners,
                  [&](const auto& e) { return !live.count(e.first) || !live.count(e.second); });
    // A pair packs two window numbers, the first in the upper 32 bits and the second in the lower.
    // 0x0000000500000009 holds 5 and 9 and stays only while both are live.
    std::erase_if(scene.companionPairs, [&](std::uint64_t pair) {
        return !live.count(static_cast<std::uint32_t>(pair >> 32)) || !live.count(static_cast<std::uint32_t>(pair));
    });
}

// Also forgets the previous bounds, so the next pass sees no movement, and the report time, so
// that pass starts a new period without writing a line.
void Controller::resetGeometryStats() {
    scene.geometryPreviousBounds.clear();
    scene.geometryFrames = 0;
    scene.geometryTotal = 0;
    scene.geometryWorst = 0;
    scene.geometrySamples = 0;
    scene.geometrySampleTotal = 0;
    scene.geometrySampleWorst = 0;
    scene.geometryReportAt.reset();
}

// Compares the token with the one that stamp returns for the window as the snapshot shows it.
// Without a snapshot, or once the window has left it, the answer is false.
bool Controller::isTokenCurrent(const WindowGeometryRevision::Token& token) {
    const auto window = sceneWindow(token.id);
    if (!window)
        return false;
    return scene.geometryRevision.stamp(window->id, window->pid, window->bounds) == token;
}

// One pass over the held snapshot: detect movement, renew the stamps, refresh the active mode, run
// the side services, lay out if asked and account for the time. Called without a snapshot, it
// opens a transaction that skips its own pass and calls itself inside.
void Controller::maintainScene(bool force, bool recovering) {
    SceneHooks& h = scene.hooks;
    if (!scene.geometrySnapshot) {
        if (ask(h.overlayShown, false))
            sceneTransaction(false, false, false, [&] { maintainScene(force, recovering); });
        return;
    }
    // geometryUpdating is raised until the hooks below have run, so a hook that leads back here is
    // turned away instead of starting a pass on half-updated state.
    if (!ask(h.overlayShown, false) || scene.geometryUpdating)
        return;
    if (!recovering && (ask(h.overlaySeeThrough, false) || asleepOf(*this) || lockedOf(*this)))
        return;

    const Seconds now = m_platform.clock.uptime();
    const WallTime wallNow = m_platform.clock.now();
    scene.sceneMaintained = true;
    scene.geometryUpdating = true;
    const std::int32_t ownPid = m_platform.workspace.ownPid();
    // The snapshot stays held until the transaction ends; copy the occluders since callees may re-enter.
    const std::vector<WindowInfo> occluders = scene.geometrySnapshot->occluders;

    // At twenty steps a second a multiple of 40 comes every two seconds. It is also a multiple of
    // 5, so the slow tick reaches it too.
    if (scene.tick % 40 == 0) {
        std::unordered_set<std::uint32_t> live;
        for (const WindowInfo& w : occluders)
            live.insert(w.id);
        pruneWindowIDCaches(live);
    }

    const auto covered = sceneCoveredScreens();
    const auto isOwn = [&](const WindowInfo& w) { return w.pid == ownPid || scene.ownWindowNumbers.count(w.id) > 0; };
    bool moving = false;
    for (const WindowInfo& w : occluders) {
        auto prev = scene.geometryPreviousBounds.find(w.id);
        // A window counts as moving if the pass before knew it with other bounds; one that has
        // just opened does not.
        if (prev == scene.geometryPreviousBounds.end() || prev->second == w.bounds || w.owner == "Screenshot" ||
            w.layer >= 24 || !windowTouchesScreens(w, covered))
            continue;
        moving = true;
        break;
    }
    if (moving) {
        scene.windowGeometryMovingUntil = now + 0.2;
        // A pass at 50.0 that sees movement sets the deadline to 50.2, and later passes push it
        // on, so it runs out about 0.2 s after the last movement. The maximum keeps a later
        // deadline already set. During a capture overlay it is not extended, and the other
        // deadline still is.
        if (!ask(h.activeCaptureOverlay, false))
            scene.geometryMovingUntil = std::max(scene.geometryMovingUntil, now + 0.2);
        for (const WindowInfo& w : occluders) {
            if (!isOwn(w))
                continue;
            auto prev = scene.geometryPreviousBounds.find(w.id);
            // Unlike the search above, this also counts a window of the program's that the last
            // pass did not know, since its arrival changes the layout too.
            if (prev == scene.geometryPreviousBounds.end() || !(prev->second == w.bounds)) {
                scene.geometryNeedsLayout = true;
                break;
            }
        }
    }

    // Replaced only now, because both comparisons above need the bounds of the pass before.
    scene.geometryPreviousBounds.clear();
    for (const WindowInfo& w : occluders)
        scene.geometryPreviousBounds.emplace(w.id, w.bounds); // the first of a repeated number wins

    {
        std::unordered_set<std::uint32_t> live;
        for (const WindowInfo& w : occluders)
            live.insert(w.id);
        // Stamps of vanished windows go before the rest are renewed, so that the table holds this
        // snapshot's windows and does not grow with closed ones.
        std::erase_if(scene.geometryRevision.current, [&](const auto& e) { return !live.count(e.first); });
        for (const WindowInfo& w : occluders)
            scene.geometryRevision.stamp(w.id, w.pid, w.bounds);
    }

    if (h.revealEdgeAtPointer)
        h.revealEdgeAtPointer(wallNow);

    if (focusExitsLiveOf(*this)) {
        // At most one of the three modes is refreshed: Custom comes before work focus, and work
        // focus before the spotlight.
        if (customOf(*this)) {
            if (h.refreshCustomCovers)
                h.refreshCustomCovers(false, force);
        } else if (workFocusOf(*this)) {
            const auto own = sceneOwnOccluders();
            // The ids are copied first because the loop erases spots and calls cancel functions
            // that may change the map. Each id is then looked up afresh and skipped if it has
            // gone.
            std::vector<std::uint32_t> ids;
            for (const auto& [id, entry] : scene.spot)
                ids.push_back(id);
            for (std::uint32_t id : ids) {
                auto entry = scene.spot.find(id);
                if (entry == scene.spot.end())
                    continue;
                const std::vector<WindowInfo>& pool = entry->second.w.pid == ownPid ? own : occluders;
                auto found = std::find_if(pool.begin(), pool.end(), [&](const WindowInfo& w) { return w.id == id; });
                // The same number under another pid is a different window, so the spot ends just
                // as if its window had closed.
                if (found == pool.end() || found->pid != entry->second.w.pid) {
                    auto closingIt = scene.closing.find(id);
                    std::function<void()> cancel;
                    if (closingIt != scene.closing.end()) {
                        cancel = std::move(closingIt->second);
                        scene.closing.erase(closingIt);
                    }
                    scene.spot.erase(entry);
                    if (cancel)
                        cancel();
                    scene.geometryNeedsLayout = true;
                } else if (!(found->bounds == entry->second.w.bounds)) {
                    entry->second.w = *found;
                    scene.geometryNeedsLayout = true;
                }
            }
            if (!scene.sceneRecovering)
                run(h.applyWorkFocusLighting);
        } else if (modeSwitch(m_platform.defaults, "spotlight")) {
            if (h.followPointer)
                h.followPointer(force);
        }
    }

    run(h.checkKeptWindow);
    run(h.litBesidesVideo);
    run(h.updateDictationLighting);
    run(h.newsUnattendedPeek);
    if (h.restBrowserBars)
        h.restBrowserBars(wallNow);
    run(h.relayOnCoversChange);

    // Lowered before the layout, so applyLitScene may lead to a new pass. The layout mark is
    // likewise cleared before the call, which keeps a request made during it.
    scene.geometryUpdating = false;
    if (scene.geometryNeedsLayout) {
        scene.geometryNeedsLayout = false;
        run(h.applyLitScene);
    }

    // Timing: the pass and the reads are watched against one 60 Hz frame.
    const double elapsed = std::max(0.0, m_platform.clock.uptime() - now);
    scene.geometryFrames += 1;
    scene.geometryTotal += elapsed;
    scene.geometryWorst = std::max(scene.geometryWorst, elapsed);
    const BackingOrderStats stats = ask<BackingOrderStats>(h.backingOrderStats, {});
    const auto zeroCounters = [&] {
        scene.geometryFrames = 0;
        scene.geometryTotal = 0;
        scene.geometryWorst = 0;
        scene.geometrySamples = 0;
        scene.geometrySampleTotal = 0;
        scene.geometrySampleWorst = 0;
    };
    // The first pass of a period only sets the starting point. Counters and backing figures are
    // then measured from here.
    if (!scene.geometryReportAt) {
        scene.geometryBackingStats = stats;
        scene.geometryReportAt = now;
        zeroCounters();
        return;
    }
    const double sinceReport = now - *scene.geometryReportAt;
    if (sinceReport < 10)
        return;
    const long orderedDelta = stats.ordered - scene.geometryBackingStats.ordered;
    // Returning here keeps the counters running, so the next line covers the whole stretch. After
    // 45 quiet seconds, one read of 20 ms brings a line that reports all 45.
    if (!(scene.geometryWorst >= 0.016 || scene.geometrySampleWorst >= 0.016 || orderedDelta > 0 || sinceReport >= 120))
        return;
    char line[512];
    // Times are summed in seconds and shown in milliseconds: 3 passes taking 0.006 s together give
    // a mean of 2.00 ms. The lower bound of 1 on the counts prevents a division by zero when there
    // were no reads.
    std::snprintf(line, sizeof line,
                  "geometry: %ld frames/%.1fs, mean %.2fms, max %.2fms, sample %.2fms (max %.2fms, %ld reads) "
                  "(motion display-paced, requested <=60Hz); backing sampled %ld, ordered %ld, skipped %ld",
                  scene.geometryFrames, sinceReport,
                  scene.geometryTotal * 1000 / double(std::max(scene.geometryFrames, 1L)), scene.geometryWorst * 1000,
                  scene.geometrySampleTotal * 1000 / double(std::max(scene.geometrySamples, 1L)),
                  scene.geometrySampleWorst * 1000, scene.geometrySamples,
                  stats.sampled - scene.geometryBackingStats.sampled, orderedDelta,
                  stats.skipped - scene.geometryBackingStats.skipped);
    sceneLog(line);
    scene.geometryBackingStats = stats;
    scene.geometryReportAt = now;
    zeroCounters();
}

// --- Scene effects --------------------------------------------------------------------------------------

bool Controller::isSceneEffectClosing(const SceneEffectKey& key) const {
    // Spots are tracked here, the other kinds by the hook. Without that hook they count as not
    // closing, and their nonces are dropped when the transaction ends.
    if (key.kind == SceneEffectKind::spot)
        return scene.closing.count(key.id) > 0;
    return scene.hooks.effectClosing && scene.hooks.effectClosing(key.kind, key.id);
}

// Receives the end of a fade. Reports from another session, with an outdated nonce or for an
// effect no longer closing are turned away. An accepted one is queued, then applied through a
// transaction of its own or, if one is open, when that one ends.
void Controller::completeSceneEffect(SceneEffectKind kind, std::uint32_t id, std::uint64_t nonce, int session) {
    const SceneHooks& h = scene.hooks;
    if (!ask(h.overlayShown, false) || session != sessionOf(*this))
        return;
    const SceneEffectKey key{kind, id};
    auto current = scene.sceneEffectNonces.find(key);
    if (current == scene.sceneEffectNonces.end() || current->second != nonce || !isSceneEffectClosing(key))
        return;
    scene.pendingSceneCompletions[key] = {nonce, session};
    if (sceneHeld(*this) && !scene.sceneRecovering)
        return; // the first transaction that ends unheld applies it
    if (!scene.geometrySnapshot)
        withWindowScene([this] { finishSceneEffects(); });
}

void Controller::finishSceneEffects() {
    SceneHooks& h = scene.hooks;
    auto taken = std::move(scene.pendingSceneCompletions);
    // A moved-from map has no promised content, so it is emptied explicitly. Walking the moved-out
    // copy lets the hooks below queue new completions without disturbing the loop.
    scene.pendingSceneCompletions.clear();
    const int session = sessionOf(*this);
    bool changed = false;
    for (const auto& [key, completion] : taken) {
        if (completion.session != session)
            continue;
        auto nonce = scene.sceneEffectNonces.find(key);
        // Tested again although completeSceneEffect did so, because the effect may have been
        // cancelled or restarted while its completion waited in the queue.
        if (nonce == scene.sceneEffectNonces.end() || nonce->second != completion.nonce || !isSceneEffectClosing(key))
            continue;
        scene.sceneEffectNonces.erase(nonce);
        switch (key.kind) {
        case SceneEffectKind::spot:
            scene.closing.erase(key.id); // finished: nothing left to cancel
            scene.spot.erase(key.id);
            changed = true;
            break;
        case SceneEffectKind::custom:
            if (h.finishEffect)
                h.finishEffect(key.kind, key.id);
            break;
        case SceneEffectKind::news:
            if (h.finishEffect)
                h.finishEffect(key.kind, key.id);
            changed = true;
            break;
        }
        scene.geometryNeedsLayout = true;
    }
    // The end of a Custom effect does not lead here. After a spot or news effect the kept window
    // is centred once no spot is left and neither hook reports something lit; an unset hook counts
    // as nothing lit.
    if (changed && scene.spot.empty() && ask(h.newsLitEmpty, true) && ask(h.nothingElseLit, true))
        run(h.centerKeptWindow);
}

// With the nonces gone, late completions find no match. scene.lastEffectNonce is left alone, so
// new effects do not reuse an old number. The cancel functions in scene.closing are not called
// here.
void Controller::clearSceneEffects() {
    scene.sceneEffectNonces.clear();
    scene.pendingSceneCompletions.clear();
}

// Lets one window fade instead of going dark at once. After the refusals it makes the window a
// spot, works out which pieces are visible, registers a nonce and a closing entry, and starts the
// transition, whose end comes back through completeSceneEffect.
void Controller::startSceneEffect(const WindowInfo& window, LitBy endingReason) {
    SceneHooks& h = scene.hooks;
    if (!ask(h.overlayShown, false) || ask(h.overlaySeeThrough, false))
        return;
    if (customOf(*this))
        return;
    const WakeEffect effect = h.effectiveWakeEffect ? h.effectiveWakeEffect() : effectiveWakeEffect();
    if (effect == WakeEffect::instant)
        return;
    if (h.isLitBesides && h.isLitBesides(window, endingReason))
        return;
    const std::uint32_t id = window.id;
    // A window already fading keeps its running effect; a second start does not restart it.
    if (scene.closing.count(id))
        return;
    WindowInfo w = window;
    // The snapshot's bounds are fresher than the caller's copy, but they are taken only if the
    // number still belongs to the same process.
    if (auto found = sceneWindow(id); found && found->pid == window.pid)
        w = *found;
    if (!windowTouchesScreens(w, sceneCoveredScreens()))
        return;

    scene.spot[id] = {w, distantPast}; // stays lit as a spot while it fades
    const Rect frame = toScreen(w.bounds, firstScreenHeight(m_platform.screens.screens()));
    const auto hidden = h.transitionCovers ? h.transitionCovers(w) : std::vector<Rect>{};
    const auto pieces = uncoveredPieces(hidden, frame);
    // A window hidden entirely has nothing to fade, so the spot entered just above is withdrawn
    // again.
    if (pieces.empty()) {
        scene.spot.erase(id);
        return;
    }

    const SceneEffectKey key{SceneEffectKind::spot, id};
    // A fresh number per effect makes a late completion of an earlier fade on the same window
    // recognisable as outdated.
    const std::uint64_t nonce = ++scene.lastEffectNonce;
    scene.sceneEffectNonces[key] = nonce;
    scene.pendingSceneCompletions.erase(key);
    const int session = sessionOf(*this);
    // A placeholder has to be in place before the transition starts. completeSceneEffect accepts
    // only effects found in scene.closing, so one that finishes immediately would otherwise be
    // refused.
    scene.closing[id] = [] {};

    const Seconds duration = h.goingDarkSeconds
                                 ? h.goingDarkSeconds(effect)
                                 : phaseDurations(effect, effectiveEffectSeconds(m_platform.defaults)).first;
    std::weak_ptr<bool> alive = lifetime();
    std::function<void()> done = [alive, this, id, nonce, session] {
        if (auto a = alive.lock(); a && *a)
            completeSceneEffect(SceneEffectKind::spot, id, nonce, session);
    };
    std::function<void()> cancel;
    if (h.runWindowTransition) {
        cancel = h.runWindowTransition(w, pieces, frame, duration, std::move(done));
    } else {
        done();
    }
    // Looked up again because the transition may have finished during the call and had its entry
    // erased. If the entry is still there, the real cancel function replaces the placeholder.
    auto still = scene.closing.find(id);
    if (still != scene.closing.end())
        still->second = cancel ? cancel : [] {};
    else if (cancel)
        cancel(); // the transition already finished and was applied
}

// --- Geometry pulses ------------------------------------------------------------------------------------

GeometryMotionDriver& Controller::geometryMotion() {
    // Set up on first use and then kept. The lambdas hold references to the platform's clock and
    // run loop, so both must outlive the driver.
    if (!scene.geometryMotion.isConfigured()) {
        RunLoop& loop = m_platform.runLoop;
        Clock& clock = m_platform.clock;
        scene.geometryMotion.configure([&clock] { return clock.uptime(); },
                                       [&loop](const ScreenInfo& screen, std::function<void(Seconds)> pulse) {
                                           return std::make_unique<FrameSourceLink>(
                                               loop, maximumFramesPerSecond(screen), std::move(pulse));
                                       });
    }
    return scene.geometryMotion;
}

namespace {
// Not the plain opposite of sceneHeld: with no black shown, both are false.
bool blackSettled(const Controller& c) {
    const SceneHooks& h = c.scene.hooks;
    return ask(h.overlayShown, false) && !ask(h.overlaySeeThrough, false) && !lockedOf(c) && !asleepOf(c);
}
} // namespace

void Controller::touchGeometry(bool force) {
    SceneHooks& h = scene.hooks;
    // Remembered for the pulses, which read it in withWindowSceneForDragTracking. Each touch
    // overwrites it, so an unforced touch also ends the force of an earlier one.
    scene.geometryTouch = force;
    if (!blackSettled(*this)) {
        geometryMotion().stop();
        return;
    }
    if (scene.geometrySnapshot)
        run(h.updateWindowDrag);
    else
        withWindowSceneUnmaintained([&] { run(h.updateWindowDrag); });
    if (h.pointerMotionTick)
        h.pointerMotionTick(m_platform.clock.now());

    const Seconds now = m_platform.clock.uptime();
    // The maintenance pass sets this deadline. The first move after a rest can therefore find it
    // expired and run a pass below, which detects the movement, and a touch in the next 0.2 s then
    // starts the pulses.
    if (now < scene.geometryMovingUntil) {
        const bool highRate = ask(h.beginWindowDragTracking, false);
        std::weak_ptr<bool> alive = lifetime();
        GeometryMotionDriver& driver = geometryMotion();
        const bool started = driver.start(sceneCoveredScreens(), highRate, [alive, this](Seconds) {
            auto a = alive.lock();
            if (!a || !*a)
                return;
            SceneHooks& hooks = scene.hooks;
            // Where this hook is set it takes over the pulse entirely, including the decision when
            // to stop.
            if (hooks.startPointerMotion) {
                hooks.startPointerMotion();
                return;
            }
            // Until the modes drive the pulses themselves: follow the moving windows, stop once they rest.
            if (!blackSettled(*this) || m_platform.clock.uptime() >= scene.geometryMovingUntil) {
                geometryMotion().stop();
                return;
            }
            withWindowSceneForDragTracking();
        }, now);
        // A last pulse 0.02 s ago shows that the running link is keeping up, so this touch leaves
        // the pass to it. If it is 0.3 s old the pulses have stalled, and the touch maintains the
        // scene itself.
        if (!started && driver.link() && driver.lastPulse() && now - *driver.lastPulse() < 0.1)
            return; // the running pulses do the maintenance
    } else {
        geometryMotion().stop();
    }
    if (force || !scene.sceneMaintained || !scene.geometrySnapshot)
        maintainScene(force, false);
}

void Controller::appWindowMoved(std::uint32_t windowNumber) {
    const SceneHooks& h = scene.hooks;
    if (!blackSettled(*this))
        return;
    if (h.ownsWindow && h.ownsWindow(windowNumber))
        return;
    if (ask(h.customPickerShown, false))
        return;
    touchGeometry(false);
}

// --- Re-layout after system events ---------------------------------------------------------------------

void Controller::relayoutBlack(bool reshowCustom) {
    SceneHooks& h = scene.hooks;
    if (!ask(h.overlayShown, false) || lockedOf(*this) || asleepOf(*this))
        return;
    std::vector<Rect> rects;
    // Run as a recovery because a see-through black counts as held and would refuse an ordinary
    // transaction. The cover rectangles are read inside it and used after it has ended.
    const bool ran = sceneTransaction(false, true, true, [&] {
        rects = ask<std::vector<Rect>>(h.customCoverRects, {});
        scene.geometryNeedsLayout = true;
    });
    // The overlay is asked again because the transaction may have dismissed the black.
    if (!ran || !ask(h.overlayShown, false) || !reshowCustom)
        return;
    if (customOf(*this) && h.showCustomCovers) {
        std::vector<Rect> frames;
        for (const ScreenInfo& s : sceneCoveredScreens())
            frames.push_back(s.frame);
        h.showCustomCovers(rects, frames);
    }
    // Comes last, so that the layout and the covers are in place before the black stops being
    // see-through.
    if (h.setSeeThrough)
        h.setSeeThrough(false);
}

namespace {
bool isCapturedKept(const SceneHooks& h, const KeptWindowMove& move) {
    const auto kept = h.keptWindow ? h.keptWindow() : std::nullopt;
    return kept && kept->id == move.kept.id && kept->pid == move.kept.pid;
}

// A move was recorded earlier, so it is acted on only while the black is shown, the session is the
// same and the kept window still has the same number and pid.
bool stillFollowing(const Controller& c, const KeptWindowMove& move) {
    return ask(c.scene.hooks.overlayShown, false) && move.session == sessionOf(c) && isCapturedKept(c.scene.hooks, move);
}
} // namespace

void Controller::sceneAfterKeptWindowMove(const KeptWindowMove& move) {
    if (!stillFollowing(*this, move))
        return;
    if (scene.geometrySnapshot)
        keptWindowMovedBack(move);
    else
        withWindowSceneUnmaintained([&] { keptWindowMovedBack(move); });
}

void Controller::keptWindowMovedBack(const KeptWindowMove& move) {
    SceneHooks& h = scene.hooks;
    // Checked a second time because opening the transaction runs code that may have dismissed the
    // black or changed the kept window.
    if (!stillFollowing(*this, move))
        return;
    const auto current = sceneWindow(move.kept.id);
    if (!current || current->pid != move.kept.pid)
        return;
    // Dereferencing is allowed here because stillFollowing has just confirmed that the hook is set
    // and returns a window.
    const WindowInfo previous = *h.keptWindow();
    if (h.setKeptWindow)
        h.setKeptWindow(*current);
    if (h.dropStaleVideo)
        h.dropStaleVideo(previous);

    const bool videoOnly = effectiveVideoOnly(m_platform.defaults);
    const bool policyUnchanged = ask(h.cropGeneration, 0) == move.cropGeneration &&
                                 ask(h.cropVideoOnly, videoOnly) == videoOnly &&
                                 ask<std::string>(h.cropLayout, effectiveStreamLayout(m_platform.defaults)) ==
                                     effectiveStreamLayout(m_platform.defaults);
    // Old places inside the window stay valid only if the crop generation, the video-only choice
    // and the layout are unchanged and video-only is on. An unset cropVideoOnly or cropLayout hook
    // falls back to the setting and so compares as unchanged.
    const bool keepPlaces = policyUnchanged && videoOnly;
    const WindowRect& was = move.kept.bounds;
    const WindowRect& now = current->bounds;
    const bool sameSize = was.width == now.width && was.height == now.height;

    if (move.restoreVideo) {
        // A pure move passes the old and new bounds on, so the video can be shifted. A resize or
        // changed settings pass an empty value instead.
        if (keepPlaces && move.hadVideo && sameSize)
            move.restoreVideo(std::make_pair(was, now));
        else
            move.restoreVideo(std::nullopt);
    }

    std::optional<WindowRect> chat;
    if (keepPlaces && move.chat && sameSize) {
        // The column moves by the window's own offset: if the window goes from x 100 to x 400, a
        // column at x 900 goes to 1200. It is then clipped to the window.
        const WindowRect moved = move.chat->offsetBy(now.minX() - was.minX(), now.minY() - was.minY());
        // A column that no longer lies inside the window is dropped, not kept as an empty sliver.
        if (auto inside = intersection(moved, now); inside && inside->isFinite() && !inside->isEmpty())
            chat = *inside;
    }
    // Called even without a column, so that an earlier one does not linger.
    if (h.setChat)
        h.setChat(current->id, chat);

    // Stamped before the layout, so the revision already belongs to the new bounds when
    // applyLitScene runs.
    scene.geometryRevision.stamp(current->id, current->pid, current->bounds);
    run(h.applyLitScene);
}

void Controller::recheckVideoWindow(bool success, const std::function<void(bool)>& completion) {
    if (completion)
        completion(success);
    // Runs whatever the outcome, and after the completion, so the search sees anything the
    // completion has changed.
    run(scene.hooks.findKeptVideo);
}

bool Controller::isPointerOnVideoControls(std::int32_t pid, const std::optional<WindowInfo>& window) {
    const SceneHooks& h = scene.hooks;
    const bool pressed = ask(h.leftMouseDown, false);
    if (!storedBoolOrTrue(m_platform.defaults, "videoControlsStayDark"))
        return false;
    const auto control = h.lastVideoControlWindow ? h.lastVideoControlWindow() : std::nullopt;
    // With the button up, the last used control must belong to this process and be recent. With
    // videoControlGraceUntil at 10.0, a call at 11.4 goes on and one at 11.5 does not.
    if (!pressed && (!control || control->second != pid ||
                     m_platform.clock.now() - ask<WallTime>(h.videoControlGraceUntil, distantPast) >= 1.5))
        return false;

    bool answer = false;
    const auto decide = [&] {
        std::optional<WindowInfo> subject = window;
        if (!subject) {
            // Without a given window, the first selectable one of the process stands in for it.
            for (const WindowInfo& w : sceneSelectableWindows())
                if (w.pid == pid) {
                    subject = w;
                    break;
                }
        }
        if (!subject || !h.litWindowAt)
            return;
        const auto hit = h.litWindowAt(m_platform.input.pointerLocation());
        if (!hit || hit->id != subject->id || hit->pid != pid)
            return;
        // A pressed button settles it for the lit window under the pointer. Otherwise that window
        // must also be the one the last control belonged to.
        answer = pressed || (control && control->first == subject->id);
    };
    if (scene.geometrySnapshot)
        decide();
    else
        withWindowSceneUnmaintained(decide);
    return answer;
}

} // namespace nokto
