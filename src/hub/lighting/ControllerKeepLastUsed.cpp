// Keep last used: the window the user last worked in stays lit while its app is busy, until the app calms
// down, the user has been away for the unattended cap, another window is used or media takes over.
#include "hub/Controller.h"

#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "scene/ScreenCoverage.h"
#include "common/UncoveredPieces.h"
#include "lighting/UnattendedCap.h"
#include "activity/ActivityMonitor.h"
#include "overlay/BlackOverlay.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

// The reason text doubles as state: keepLastUsed writes it and later recognises its own window by
// this prefix. Changing the wording in one place only would leave the window lit with no one to
// darken it.
bool lastUsedReason(const std::string& reason) { return reason.rfind("last used", 0) == 0; }

} // namespace

// Without a media time limit the idle delay serves as the cap, but never less than two minutes: a
// delay of 45 s gives 120, one of 300 s gives 300.
double unattendedCap(const Defaults& d) {
    const std::int64_t minutes = settings::mediaAwakeMinutes.read(d);
    if (minutes >= 1)
        return double(minutes) * 60;
    return double(std::max<std::int64_t>(settings::idleSeconds.read(d), 120));
}

// Decides which window should be lit as last used at this moment, without changing the lighting.
// An empty result also tells keepLastUsed to darken the window it kept before.
std::optional<WindowInfo> Controller::lastUsedCandidate() {
    const Defaults& d = m_platform.defaults;
    const LightingState& L = lighting;
    if (!settings::keepLastUsed.read(d) || blackout.workFocus.on || blackout.customRunning)
        return std::nullopt;
    const double idle = secondsSinceInput();
    const std::int64_t minutes = settings::mediaAwakeMinutes.read(d);
    if (minutes >= 1 && idle >= double(minutes) * 60)
        return std::nullopt;
    if (idle >= unattendedCap(d) || settings::agentMode.read(d) || !keep.lastActiveWindow)
        return std::nullopt;
    const auto w = sceneWindow(*keep.lastActiveWindow);
    if (!w || isKeepRefused(*w))
        return std::nullopt;
    // If news already lights a window of the same app, that app is not lit a second time. The
    // comparison is by process, so any of its windows counts.
    if (std::any_of(L.newsLit.begin(), L.newsLit.end(), [&](const WindowInfo& n) { return n.pid == w->pid; }))
        return std::nullopt;
    // An app being activated from news is held back until its stored time has passed.
    const auto activating = L.newsActivatingPIDs.find(w->pid);
    if (activating != L.newsActivatingPIDs.end() && activating->second > m_platform.clock.now())
        return std::nullopt;
    if (!windowTouchesScreens(*w, sceneCoveredScreens()))
        return std::nullopt;
    // A window already kept stays through short pauses; a new one must be busy now.
    const bool busy = L.kept && L.kept->id == w->id
                          ? activity().recentlyBusy(w->pid)
                          : activity().appBusy(w->pid) == true;
    if (!busy)
        return std::nullopt;
    return w;
}

// Compares the candidate with the window kept now and switches, lights or darkens accordingly. It
// goes on with the setting off while a window is still kept for this reason, because the candidate
// is then empty and the window is let go.
void Controller::keepLastUsed() {
    LightingState& L = lighting;
    const Defaults& d = m_platform.defaults;
    if (!settings::keepLastUsed.read(d) && !lastUsedReason(L.keptReason))
        return;
    // Without a snapshot the method calls itself again inside a window scene and leaves the work
    // to that call.
    if (!scene.geometrySnapshot && blackOverlay().isShown()) {
        withWindowSceneUnmaintained([this] { keepLastUsed(); });
        return;
    }
    if (!L.mediaNow.appPIDs.empty())
        return; // media owns the kept window
    // A window kept for another reason belongs to other code and is not replaced here.
    if (L.kept && !lastUsedReason(L.keptReason))
        return;
    const auto candidate = lastUsedCandidate();
    if (!L.kept && !candidate)
        return;
    if (L.kept && candidate && L.kept->id == candidate->id)
        return;
    const std::optional<WindowInfo> previous = lastUsedReason(L.keptReason) ? L.kept : std::nullopt;

    if (candidate) {
        const std::uint32_t id = candidate->id;
        // The candidate may still be fading out from an earlier darkening. Its cancel function is
        // moved out and the entry erased before the call, so the call cannot invalidate an
        // iterator still in use.
        const auto closing = scene.closing.find(id);
        const bool hadClosing = closing != scene.closing.end();
        if (hadClosing) {
            auto cancel = std::move(closing->second);
            scene.closing.erase(closing);
            if (cancel)
                cancel();
        }
        // Read before the spot and the news entries are removed, so that removing them cannot
        // change the answer.
        const bool wasLit = isLit(id);
        scene.spot.erase(id);
        // A fade-out begun by news is stopped in the same way, and the window leaves the news list
        // because it is now lit as the kept one.
        if (L.newsClosing.erase(id)) {
            if (const auto cancel = L.newsClosingCancel.find(id); cancel != L.newsClosingCancel.end()) {
                auto run = std::move(cancel->second);
                L.newsClosingCancel.erase(cancel);
                if (run)
                    run();
            }
            std::erase_if(L.newsLit, [&](const WindowInfo& w) { return w.id == id; });
        }
        // Only a window that was lit and not closing needs no transition. One caught while fading
        // out gets it even if it still counts as lit.
        if (!(wasLit && !hadClosing)) {
            const auto screens = m_platform.screens.screens();
            const Rect frame = toScreen(candidate->bounds, screens.empty() ? 0 : screens.front().frame.height);
            // L.kept is still the old one here, so the holes are those from before the switch. The
            // effect runs just over the pieces of the frame they do not already open.
            std::vector<Rect> holes;
            for (const LitPart& p : currentLit())
                holes.push_back(p.lit.hole);
            const auto pieces = uncoveredPieces(holes, frame);
            const WakeEffect effect = effectiveWakeEffect();
            if (effect != WakeEffect::instant)
                blackOverlay().runWindowTransition(effect, *candidate, pieces, frame, /*darkening*/ false,
                                                   phaseDurations(effect, settings::effectSeconds.read(d)).second, [] {});
        }
        sceneLog(candidate->owner + " is working (" +
                 std::to_string(std::lround(activity().latestCPU(candidate->pid))) + "%): lit");
    } else if (secondsSinceInput() >= unattendedCap(d)) {
        // L.kept is set in this branch and the next: with neither a kept window nor a candidate
        // the method has already returned.
        sceneLog(L.kept->owner + " busy unattended cap (" + std::to_string(std::lround(unattendedCap(d))) +
                 "s) reached: dark");
    } else {
        sceneLog(L.kept->owner + " went idle: dark");
    }
    // The old window is copied before it is overwritten, because dropStaleVideo has to know which
    // one was replaced.
    const auto old = L.kept;
    L.kept = candidate;
    dropStaleVideo(old);
    L.keptReason = candidate ? "last used, busy" : "none";
    // The darkening of the former window starts once the new state is in place and before the lit
    // scene is applied.
    if (previous && (!candidate || previous->id != candidate->id))
        startSceneEffect(*previous, LitBy::kept);
    applyLitScene();
}

// Takes the first selectable window under the point as the one in use. The search stops at that
// hit, so if it is refused below, no window behind it is tried.
void Controller::lastUsedWindow(Point point) {
    const auto screens = m_platform.screens.screens();
    const double h = screens.empty() ? 0 : screens.front().frame.height;
    std::optional<WindowInfo> hit;
    for (const WindowInfo& w : sceneSelectableWindows())
        if (toScreen(w.bounds, h).contains(point)) {
            hit = w;
            break;
        }
    if (!hit || hit->pid == m_platform.workspace.ownPid() || !windowTouchesScreens(*hit, screens))
        return;
    // Both values are compared, so the same window used again costs no lighting pass.
    if (keep.lastActiveWindow == hit->id && keep.lastActivePid == hit->pid)
        return;
    keep.lastActivePid = hit->pid;
    keep.lastActiveWindow = hit->id;
    const LightingState& L = lighting;
    // The new window is stored before these calls, since keepLastUsed looks it up through
    // lastUsedCandidate. They run only when another window is lit as active or kept as last used.
    if (L.active && L.active->id != hit->id)
        sceneLightingPass(m_platform.clock.now());
    if (L.kept && L.kept->id != hit->id && lastUsedReason(L.keptReason))
        keepLastUsed();
}

} // namespace nokto
