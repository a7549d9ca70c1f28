// Window-scene transactions: one window-list read per outermost transaction, reused by the nested ones, with
// the maintenance pass run once per read and the deferred layout applied while the read is still held. Also
// the back-off after a failed read (the black is dismissed, automatic black-outs wait, the failure notice is
// published) and the reading of the scene itself, with the program's own windows among the occluders.
#include "hub/Controller.h"

#include "activity/ActivityMonitor.h"
#include "common/Localization.h"
#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "modes/Modes.h"
#include "overlay/BlackOverlay.h"
#include "settings/AppWindows.h"
#include "status/StatusItem.h"

#include <algorithm>

namespace nokto {

namespace {

constexpr int statusWindowLevel = 25;
constexpr const char* failureNotice =
    "The desktop could not supply window positions just now. Nothing is paused: Nokto tries again the next "
    "time you step away.";

} // namespace

void Controller::sceneLog(const std::string& text) { logLine(text); }

bool Controller::sceneHeld() const {
    return blackOverlay().isShown() &&
           (blackout.screenLocked || blackout.displaysAsleep || blackOverlay().seeThrough());
}

Windows::Context Controller::windowsContext() const {
    Windows::Context context;
    context.ownPid = m_platform.workspace.ownPid();
    context.screens = &m_platform.screens;
    context.workspace = &m_platform.workspace;
    for (PanelId panel : m_platform.panels.visiblePanels())
        if (std::uint32_t n = m_platform.panels.windowNumber(panel))
            context.ownWindowNumbers.insert(n);
    return context;
}

// Returns true only if the read succeeded and the body, if any, ran. For the outermost call the
// order is fixed: read, overlay filter, maintenance, body, end. A nested call runs just its body
// against the held snapshot, so its `includeOwnWindows` and `maintain` have no effect.
bool Controller::sceneTransaction(bool includeOwnWindows, bool maintain, bool recovering,
                                  const std::function<void()>& body) {
    const bool deferred = scene.sceneDeferMaintain;
    // Cleared before any return, so a deferral is used up by the next transaction even if that one
    // is refused or nested.
    scene.sceneDeferMaintain = false;
    if (sceneHeld() && !recovering && !scene.sceneRecovering)
        return false;

    if (scene.geometrySnapshot) {
        // Nested: the outer transaction's picture holds.
        if (scene.geometrySnapshot->succeeded()) {
            if (body)
                body();
            return true;
        }
        if (blackOverlay().isShown())
            sceneFailed(scene.geometrySnapshot->failureReason);
        return false;
    }

    const Seconds started = m_platform.clock.uptime();
    std::shared_ptr<const Windows::Snapshot> snapshot = acquireWindowScene(includeOwnWindows);
    const double elapsed = std::max(0.0, m_platform.clock.uptime() - started);
    scene.geometrySamples += 1;
    scene.geometrySampleTotal += elapsed;
    scene.geometrySampleWorst = std::max(scene.geometrySampleWorst, elapsed);

    // A failure with no black shown is only logged; under a black it goes to sceneFailed, which
    // dismisses and starts the back-off.
    if (!snapshot->succeeded()) {
        if (blackOverlay().isShown())
            sceneFailed(snapshot->failureReason);
        else
            sceneLog("initial window scene unavailable: " + snapshot->failureReason);
        return false;
    }

    SceneSuspension& suspension = scene.sceneSuspension;
    // A good read alone does not end the count of failures; it must come at least 60 s after
    // `until`. A third failure in a row at uptime 1000 sets `until` to 1030, so a read at 1089
    // keeps the count and one at 1090 clears it.
    if (suspension.failures > 0 && m_platform.clock.uptime() - suspension.until >= 60) {
        suspension = SceneSuspension{};
        scene.sceneFailureMessage.reset();
        appWindows().publishProtectionFailure(std::nullopt);
    }

    // From here until endSceneTransaction further transactions are nested and reuse this picture.
    // The filter comes next because the scene queries made by maintenance and the body depend on
    // its verdicts.
    scene.geometrySnapshot = std::move(snapshot);
    filterSceneOverlays(*scene.geometrySnapshot);
    scene.sceneMaintained = false;
    scene.sceneBatching = true;
    scene.sceneRecovering = recovering;
    if (maintain && !deferred && blackOverlay().isShown())
        maintainScene(false, recovering);
    if (recovering)
        finishSceneEffects();
    if (body)
        body();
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

bool Controller::withWindowSceneForDragTracking() {
    return sceneTransaction(false, false, false, [this] {
        modes().updateWindowDrag();
        geometryMotion().setHighRate(modes().beginWindowDragTracking());
        // A forced touch maintains at full strength only while the user is at work here.
        const double sinceNews = m_platform.clock.uptime() - activity().lastNews();
        const double sinceKeys = keyboardActivity().seconds;
        // Full strength needs a touch and either sign of work under a second old: news 5 s ago
        // with keys 0.4 s ago is enough.
        maintainScene(scene.geometryTouch && std::min(sinceNews, sinceKeys) < 1, false);
    });
}

std::function<void()> Controller::runSceneTransactionForNewWindow(std::shared_ptr<bool> handled,
                                                                  std::function<void()> body) {
    std::weak_ptr<bool> alive = lifetime();
    // The state is tested when the returned function runs, not when it is made: by then the
    // controller may be gone, `handled` may have been set elsewhere, or the black may have ended.
    return [alive, this, handled = std::move(handled), body = std::move(body)] {
        auto a = alive.lock();
        if (!a || !*a || (handled && *handled))
            return;
        if (blackOverlay().isShown() && focusExitsLive())
            withWindowScene(body);
    };
}

void Controller::endSceneTransaction() {
    if (!(sceneHeld() && !scene.sceneRecovering))
        finishSceneEffects();

    // Nonces of finished effects go first, because the loop below looks them up: a completion
    // survives only while its window is still closing under the same nonce, so one left from an
    // earlier effect is dropped.
    for (auto it = scene.sceneEffectNonces.begin(); it != scene.sceneEffectNonces.end();)
        it = isSceneEffectClosing(it->first) ? std::next(it) : scene.sceneEffectNonces.erase(it);
    for (auto it = scene.pendingSceneCompletions.begin(); it != scene.pendingSceneCompletions.end();) {
        auto nonce = scene.sceneEffectNonces.find(it->first);
        const bool keep = nonce != scene.sceneEffectNonces.end() && nonce->second == it->second.nonce &&
                          isSceneEffectClosing(it->first);
        it = keep ? std::next(it) : scene.pendingSceneCompletions.erase(it);
    }

    scene.sceneBatching = false;
    const bool needs = scene.geometryNeedsLayout;
    // Copied and cleared before the layout, so a request made during applyLitScene is kept for the
    // next transaction instead of being wiped.
    scene.geometryNeedsLayout = false;
    if (needs && blackOverlay().isShown())
        applyLitScene(); // runs against the still-held snapshot
    scene.geometrySnapshot.reset();
    scene.sceneMaintained = false;
    scene.sceneRecovering = false;
}

void Controller::sceneFailed(const std::string& reason) {
    cancelEntryRetry();
    if (blackOverlay().isShown())
        dismiss("window information unavailable",
                blackout.pendingModeRestoration ? SavedWorkFocus::keep : SavedWorkFocus::clear, WakeStyle::instant);

    static constexpr double backOff[] = {2, 10, 30, 60};
    SceneSuspension& s = scene.sceneSuspension;
    const Seconds uptime = m_platform.clock.uptime();
    // Indexed with the count before it goes up: the first four failures wait 2, 10, 30 and 60 s,
    // and the clamp keeps later ones at 60.
    const double wait = backOff[std::clamp(s.failures, 0, 3)];
    s.failures += 1;
    s.lastFailure = uptime;
    s.until = uptime + wait;
    sceneLog("window scene failure: " + reason + ". Automatic black-outs wait " +
             std::to_string(static_cast<long long>(wait)) + " s (failure " + std::to_string(s.failures) +
             " in a row); not paused.");

    if (settings::enabled.read(m_platform.defaults)) {
        scene.sceneFailureMessage = localized(failureNotice, uiLanguageCode());
        appWindows().publishProtectionFailure(scene.sceneFailureMessage);
        statusItem().refreshStatusIcon();
    }
}

void Controller::cancelEntryRetry() {
    scene.entryRetryGeneration += 1;
    if (scene.entryRetryTimer)
        scene.entryRetryTimer->invalidate();
    scene.entryRetryTimer.reset();
    entryChainEnded();
}

// Drops the same state that sceneTransaction drops after its 60 s, but at once.
void Controller::resetSceneSuspension() {
    scene.sceneSuspension = SceneSuspension{};
    scene.sceneFailureMessage.reset();
    appWindows().publishProtectionFailure(std::nullopt);
}

bool Controller::pointOnSystemCanvas(Point point) {
    // Without a held snapshot the function opens a transaction and calls itself inside it; the
    // inner call finds the snapshot, so this goes one level deep.
    if (!scene.geometrySnapshot) {
        bool result = true; // a skipped or failed read keeps the safe answer
        withWindowScene([&] { result = pointOnSystemCanvas(point); });
        return result;
    }
    const WindowPoint p = toWindowServer(point, firstScreenHeight(m_platform.screens.screens()));
    const auto& frames = scene.geometrySnapshot->systemCanvasFrames;
    return std::any_of(frames.begin(), frames.end(), [&](const WindowRect& f) { return f.contains(p); });
}

// A failed listing is returned as a snapshot whose succeeded() is false, not as null, since
// sceneTransaction dereferences the result at once.
std::shared_ptr<const Windows::Snapshot> Controller::acquireWindowScene(bool includeOwnWindows) {
    const double height = firstScreenHeight(m_platform.screens.screens());
    const std::int32_t ownPid = m_platform.workspace.ownPid();
    Windows::Context context = windowsContext();

    // The program's own ordinary windows (the settings window, pickers) hide other windows like any
    // other; panels above level 99 and the black's own panels never do.
    std::vector<WindowInfo> own;
    std::unordered_set<std::uint32_t> ownIDs;
    for (const OwnWindow& w : appWindows().ownWindows()) {
        // The number is noted before the tests below, so hidden windows and high panels also count
        // as the program's own; they are just not made occluders.
        if (w.number != 0)
            context.ownWindowNumbers.insert(w.number);
        if (!w.visible || w.level > 99 || w.isStatusItem || w.number == 0 || w.level == statusWindowLevel)
            continue;
        if (blackOverlay().ownsWindow(w.number))
            continue;
        own.push_back({w.number, ownPid, "Nokto " + w.title, toWindowServer(w.frame, height), w.level});
        ownIDs.insert(w.number);
    }

    const Value list = m_platform.windowList.onScreenWindows();
    const Value::Array* records = list.asArray();
    // One record that is not an object fails the whole read, so no layout is built on a partial
    // list.
    if (!records || std::any_of(records->begin(), records->end(), [](const Value& r) { return !r.asObject(); }))
        return std::make_shared<const Windows::Snapshot>(Windows::Snapshot::failed(Windows::acquisitionFailed));
    noteListedWindows(list);

    // Stored for filterSceneOverlays and sceneOwnOccluders, which use it later in the same
    // transaction. A failed read returns above and leaves the earlier set.
    scene.ownWindowNumbers = context.ownWindowNumbers;
    std::shared_ptr<const Windows::Snapshot> read = scene.windowsReadMemo.read(context, list);
    if (!(includeOwnWindows || blackout.customRunning || !own.empty()))
        return read;
    // The read stays the memo's: the occluders with our own windows go into a copy of it.
    auto snapshot = std::make_shared<Windows::Snapshot>(*read);
    // In Custom mode launcher and system panels above layer 20 stay occluders, as the first read kept
    // them: Custom keeps them lit, so its scene must still see them.
    std::unordered_map<std::uint32_t, WindowInfo> panels;
    if (blackout.customRunning)
        for (const WindowInfo& w : snapshot->occluders)
            if (w.layer > 20)
                panels.emplace(w.id, w);
    // The list is rebuilt record by record, so the program's own windows land at their place in
    // the listed order instead of being added at one end.
    snapshot->occluders.clear();
    for (const Value& record : *records) {
        auto o = Windows::occluder(context, record, ownPid, ownIDs, std::nullopt);
        if (!o) {
            const auto number = record[WindowKeys::number].asInteger();
            // A record that gives no occluder is still kept if it is one of the saved panels; one
            // without a number goes to `end()` and is dropped.
            if (auto panel = number ? panels.find(static_cast<std::uint32_t>(*number)) : panels.end();
                panel != panels.end())
                snapshot->occluders.push_back(panel->second);
            continue;
        }
        if (ownIDs.count(o->id)) {
            auto mine = std::find_if(own.begin(), own.end(), [&](const WindowInfo& w) { return w.id == o->id; });
            // The entry built above from the program's own frame, title and level replaces the
            // listed one, unless its frame is a default rectangle.
            if (mine != own.end() && !(mine->bounds == WindowRect{}))
                o = *mine;
        }
        snapshot->occluders.push_back(std::move(*o));
    }
    return snapshot;
}

} // namespace nokto
