// Dictation while the screens are black: the key press that starts it does not wake the screens, and the
// window of the app that uses the microphone stays lit for as long as dictation lasts. A microphone held
// open longer than anyone dictates (a call, a recorder left running) does not count.
#include "hub/Controller.h"

#include "activity/ActivityMonitor.h"
#include "common/Log.h"
#include "common/SettingsTable.h"
#include "common/UncoveredPieces.h"
#include "common/WakeEffect.h"
#include "modes/Modes.h"
#include "overlay/BlackOverlay.h"
#include "video/VideoDetection.h"

#include <algorithm>

namespace nokto {

void Controller::startDictationGrace(Seconds now) {
    if (activity().micAccount().heldOpen || !isBlackShown() || focusExitsLive() ||
        !settings::keepActiveWhileDictating.read(m_platform.defaults))
        return;
    // The maximum lets a new press lengthen the grace but never shorten it: with graceUntil 100.0,
    // a press at 99.0 gives 100.5, while one at 98.0 leaves 100.0.
    blackout.graceUntil = std::max(blackout.graceUntil, now + 1.5);
}

bool Controller::dictationLitSeconds() {
    // Answers yes or no, despite its name: whether the last microphone use is younger than the
    // window, which is 1.5 seconds while focus exits are live and the setting otherwise.
    const double window = focusExitsLive()
                              ? 1.5
                              : static_cast<double>(settings::dictationLitSeconds.read(m_platform.defaults));
    return m_platform.clock.now() - activity().micAccount().lastMicUse < window;
}

// Picks the window to light for the microphone's user, or none. Apps known to be recording decide
// first; the last active window is asked for when no recorder is known.
std::optional<WindowInfo> Controller::micKeepsCallsLit() {
    const Defaults& d = m_platform.defaults;
    bool counts = dictationLitSeconds();
    if (!counts)
        counts = !activity().micAccount().heldOpen && activity().micInputRecently();
    if (!settings::keepActiveWhileDictating.read(d) || !counts)
        return std::nullopt;

    const std::set<std::int32_t> recorders = activity().recordingApps();
    // With recorders 10 and 11 and only 10 playing, 11 may be dictating, so the search goes on.
    // The check for an empty set matters because all_of is true for one.
    if (!settings::keepCallsLit.read(d) && !recorders.empty()) {
        std::set<std::int32_t> players = activity().playingApps();
        players.insert(lighting.mediaNow.appPIDs.begin(), lighting.mediaNow.appPIDs.end());
        // Everyone on the microphone is in a call, and calls are not kept lit.
        if (std::all_of(recorders.begin(), recorders.end(), [&](std::int32_t pid) { return players.count(pid) > 0; }))
            return std::nullopt;
    }
    const auto covered = sceneCoveredScreens();
    const auto isKept = [&](const WindowInfo& w) { return lighting.kept && lighting.kept->id == w.id; };
    // The kept window is already lit on its own account, so it is not lit a second time as the
    // active one.
    const auto qualifies = [&](const WindowInfo& w) {
        return !isKept(w) && !isKeepRefused(w) && windowTouchesScreens(w, covered);
    };
    if (!recorders.empty()) {
        for (const WindowInfo& w : sceneWindows())
            if (recorders.count(w.pid) && qualifies(w))
                return w;
        return std::nullopt;
    }
    std::optional<std::uint32_t> lastActive = modes().lastActiveWindow();
    if (!lastActive)
        lastActive = keep.lastActiveWindow;
    if (lastActive)
        if (const auto w = sceneWindow(*lastActive); w && qualifies(*w))
            return w;
    return std::nullopt;
}

void Controller::updateDictationLighting() {
    // Runs itself again inside a window scene; that second run must find a snapshot, or it would
    // end up here once more.
    if (!scene.geometrySnapshot && isBlackShown()) {
        withWindowScene([this] { updateDictationLighting(); });
        return;
    }
    LightingState& L = lighting;
    const std::optional<WindowInfo> next = micKeepsCallsLit();
    const std::optional<WindowInfo> old = L.active;
    if (!next && !old)
        return;
    // Changed bounds on the same window pass this test, so the scene is laid out again without a
    // new reveal.
    if (next && old && next->id == old->id && next->bounds == old->bounds)
        return;

    if (next && (!old || old->id != next->id)) {
        bool closeWasPending = false;
        if (auto closing = scene.closing.find(next->id); closing != scene.closing.end()) {
            // The entry leaves the map before its cancel runs, so the iterator is not used after a
            // call that might change the map.
            auto cancel = std::move(closing->second);
            scene.closing.erase(closing);
            closeWasPending = true;
            if (cancel)
                cancel();
        }
        // Asked before the spot entry is erased, so the answer describes the scene as it was.
        const bool alreadyLit = isLit(next->id);
        scene.spot.erase(next->id);
        if (closeWasPending || !alreadyLit) {
            const double H = firstScreenHeight(m_platform.screens.screens());
            revealWindow(*next, toScreen(next->bounds, H));
        }
    }
    if (next && !old)
        logLine("dictating: also lighting " + next->owner);
    else if (!next && old)
        logLine("dictation over: " + old->owner + " goes black");

    L.active = next;
    if (old && (!next || next->id != old->id))
        startSceneEffect(*old, LitBy::active);
    if (!L.active) {
        // The kept window is centred when nothing else claims the screen: no spot, no news, and
        // Work Focus off or away.
        if (scene.spot.empty() && L.newsLit.empty() && (!blackout.workFocus.on || blackout.workFocus.away))
            videoDetection().centerKeptWindow();
    } else {
        videoDetection().moveCenteredBack();
    }
    applyLitScene();
}

} // namespace nokto
