// The screen edges' narrow view of the hub, answered from the controller's state.
#include "hub/ControllerEdgesHub.h"

#include "hub/Controller.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "common/Log.h"
#include "overlay/BlackOverlay.h"
#include "overlay/CustomCovers.h"
#include "overlay/Overlay.h"

#include <algorithm>

namespace nokto {

// Asks the controller rather than the overlay, so the edges get the same answer as the
// controller's own handlers, which test isBlackShown() too.
bool ControllerEdgesHub::isBlackShown() const { return m_controller.isBlackShown(); }
bool ControllerEdgesHub::focusExitsLive() { return m_controller.focusExitsLive(); }

// One of the three is enough: a see-through black, Work Focus marked away, or the custom mode
// marked away.
bool ControllerEdgesHub::bandsHeldUp() const {
    return m_controller.blackOverlay().seeThrough() || m_controller.blackout.workFocus.away ||
           m_controller.blackout.customAway;
}

// Returned by value, so the caller may keep the list after the scene has changed.
std::vector<ScreenInfo> ControllerEdgesHub::coveredScreens() const { return m_controller.sceneCoveredScreens(); }

// Resting: no input for the media-awake minutes when they are set, else for the idle delay.
bool ControllerEdgesHub::rested() {
    const Defaults& d = m_controller.platform().defaults;
    const std::int64_t minutes = settings::mediaAwakeMinutes.read(d);
    // A media setting of 10 gives 600 seconds; 0 or a negative number falls back to idleSeconds,
    // which is already in seconds.
    const double threshold = minutes >= 1 ? double(minutes) * 60 : double(settings::idleSeconds.read(d));
    // The limit itself counts as rest: with a threshold of 600, input exactly 600 seconds ago
    // gives true.
    return m_controller.secondsSinceInput() >= threshold;
}

// The presence of a geometry snapshot is what counts as a scene here; firstWindowFrameOf picks its
// source of windows by this answer.
bool ControllerEdgesHub::hasWindowScene() const { return m_controller.scene.geometrySnapshot != nullptr; }

// Runs with the same three flags that ControllerFocusHub::lightTypingWindow passes to the
// transaction.
void ControllerEdgesHub::inWindowScene(const std::function<void()>& body) {
    m_controller.sceneTransaction(false, true, false, body);
}

std::optional<Value::Array> ControllerEdgesHub::sceneSystemRecords() const {
    // Without a snapshot the answer is empty instead of an empty array, so a caller can tell "no
    // scene" from "a scene without records".
    if (!m_controller.scene.geometrySnapshot)
        return std::nullopt;
    return m_controller.scene.geometrySnapshot->systemRecords;
}

bool ControllerEdgesHub::pointOnSystemCanvas(Point point) { return m_controller.pointOnSystemCanvas(point); }

// Takes the first match in list order, from the scene's windows while a scene exists and from the
// platform's window list otherwise. Both paths convert the bounds with the height of the first
// screen.
std::optional<Rect> ControllerEdgesHub::firstWindowFrameOf(std::int32_t pid) {
    const double height = firstScreenHeight(m_controller.platform().screens.screens());
    if (hasWindowScene()) {
        for (const WindowInfo& w : m_controller.sceneVisibleWindows())
            if (w.pid == pid)
                return toScreen(w.bounds, height);
        // The scene's answer is final: a process without a visible window there is not looked up
        // in the platform's list, which could disagree with the snapshot.
        return std::nullopt;
    }
    const Value list = m_controller.platform().windowList.onScreenWindows();
    const Value::Array* records = list.asArray();
    if (!records)
        return std::nullopt;
    for (const Value& r : *records) {
        // The id is widened to 64 bits for the comparison, and a record without a whole-number
        // owner never matches.
        if (r[WindowKeys::ownerPid].asInteger() != std::int64_t(pid))
            continue;
        const Value& b = r[WindowKeys::bounds];
        const auto x = b["x"].asDouble(), y = b["y"].asDouble(), w = b["width"].asDouble(), h = b["height"].asDouble();
        // Tests that the four numbers are present, not that they differ from zero, so a window at
        // x = 0 counts. A record lacking one is passed over and the search goes on to the next
        // window of the same process.
        if (x && y && w && h)
            return toScreen(WindowRect{*x, *y, *w, *h}, height);
    }
    return std::nullopt;
}

void ControllerEdgesHub::applyLitScene() { m_controller.applyLitScene(); }

// Follow on hover lights the window under the pointer on its way to the dock or a launcher; such a spot,
// lit less than 0.6 s ago and past its grace, goes again.
bool ControllerEdgesHub::dropFreshlyHoveredSpots(WallTime now) {
    Controller& c = m_controller;
    // Work Focus and follow on click do not light by hover, so their spots are left alone.
    if (c.blackout.workFocus.on || followOnClick(c.platform().defaults))
        return false;
    bool dropped = false;
    for (auto it = c.scene.spot.begin(); it != c.scene.spot.end();) {
        const SpotEntry& entry = it->second;
        const auto grace = c.lighting.spotGraceUntil.find(it->first);
        // A spot without a grace entry gets a time in the far past, which makes the grace test
        // below pass at once.
        const WallTime graceEnd = grace == c.lighting.spotGraceUntil.end() ? distantPast : grace->second;
        const bool alwaysLit = std::any_of(c.lighting.alwaysLitNow.begin(), c.lighting.alwaysLitNow.end(),
                                           [&](const WindowInfo& w) { return w.id == it->first; });
        // Keeps the spot unless its age is from 0 up to 0.6 s, its grace is over and it is not
        // always lit. Lit at 100.0 with no grace, it goes at 100.5 and stays at 100.7; a grace
        // until 100.8 keeps it at 100.5 as well. A time of 99.0, after the clock was set back,
        // gives an age of -1 and keeps it.
        if (!(now - entry.at >= 0 && now - entry.at < 0.6) || !(now >= graceEnd) || alwaysLit) {
            ++it;
            continue;
        }
        if (auto closing = c.scene.closing.find(it->first); closing != c.scene.closing.end()) {
            // The callback is moved out and its entry erased before it runs, so it does not find
            // itself in the map and cannot be run from there again. An empty callback is only
            // erased.
            auto close = std::move(closing->second);
            c.scene.closing.erase(closing);
            if (close)
                close();
        }
        // Logged before the erase because entry refers to the map element that the erase destroys.
        logLine("edge: cleared freshly hovered spot " + entry.w.owner + " #" + std::to_string(it->first) +
                " during Dock/launcher reveal");
        // Erasing invalidates the iterator, so the loop goes on from the one that erase returns
        // and does not step again.
        it = c.scene.spot.erase(it);
        dropped = true;
    }
    // True when at least one spot went. The lit scene is not laid out again here; that takes a
    // call of applyLitScene.
    return dropped;
}

// Sets the time to the far past, so the last real key reads as long ago.
void ControllerEdgesHub::forgetLastRealKey() { m_controller.blackout.lastRealKey = distantPast; }
Seconds ControllerEdgesHub::lastRealKey() const { return m_controller.blackout.lastRealKey; }
WallTime ControllerEdgesHub::lastLauncherPress() const { return m_controller.lighting.lastLauncherPress; }
void ControllerEdgesHub::setLastLauncherPress(WallTime at) { m_controller.lighting.lastLauncherPress = at; }

// Replaces the earlier bands instead of merging: a display or frame missing from the new values
// loses its lowered level, and empty arguments clear them all. The overlay and the custom covers
// are tested separately, since either may be absent.
void ControllerEdgesHub::setLoweredBands(const std::map<std::uint32_t, BandLevel>& levels,
                                         const std::map<std::uint32_t, std::vector<Rect>>& suppressedHoles,
                                         const std::vector<std::pair<Rect, BandLevel>>& coverLevels) {
    if (Overlay* overlay = m_controller.overlay) {
        overlay->loweredLevels.clear();
        // The overlay looks a band up by display number, while the covers below are given the
        // screen's frame with each level.
        for (const auto& [display, band] : levels)
            overlay->loweredLevels[display] = OverlayLoweredLevel{band.level, band.menuHeight};
        overlay->suppressedEdgeHoles = suppressedHoles;
    }
    if (CustomCovers* covers = m_controller.customCovers) {
        covers->screenLevels.clear();
        for (const auto& [frame, band] : coverLevels)
            covers->screenLevels.push_back({frame, band.level, band.menuHeight});
    }
}

std::optional<Seconds> ControllerEdgesHub::captureStart() const { return m_controller.blackout.captureStart; }
void ControllerEdgesHub::setCaptureStart(std::optional<Seconds> start) { m_controller.blackout.captureStart = start; }
Seconds ControllerEdgesHub::captureUntil() const { return m_controller.blackout.captureUntil; }
void ControllerEdgesHub::setCaptureUntil(Seconds until) { m_controller.blackout.captureUntil = until; }

// The launch code's local drag monitor consults the covered frames only while this flag is true;
// scopedFrames returns them without that test.
bool ControllerEdgesHub::inputScoped() const { return m_controller.blackout.scoped; }
std::vector<Rect> ControllerEdgesHub::scopedFrames() const { return m_controller.blackout.coveredFrames; }
void ControllerEdgesHub::noteCoveredInput(Seconds at) { m_controller.blackout.coveredInput = at; }

EdgesHub::FrontOnCovered ControllerEdgesHub::frontOnCovered() const {
    // The braces fill the answer by position, time first and then the flag, so this order has to
    // follow the struct's fields.
    return {m_controller.blackout.frontOnCovered.at, m_controller.blackout.frontOnCovered.on};
}

// Both halves are written together, so a later read gets a flag with the time that belongs to it.
void ControllerEdgesHub::setFrontOnCovered(FrontOnCovered answer) {
    m_controller.blackout.frontOnCovered.at = answer.at;
    m_controller.blackout.frontOnCovered.on = answer.on;
}

// Launch seeds this with the front program unless that is this program itself, so it can still be
// empty.
std::optional<std::int32_t> ControllerEdgesHub::lastFrontApp() const { return m_controller.status.lastFrontApp; }

// The program's own windows are panels the hub does not list by number: none is known here, so a key
// typed while the program is active counts as covered input.
std::optional<Rect> ControllerEdgesHub::ownWindowFrame(std::optional<std::uint32_t>) const { return std::nullopt; }

bool ControllerEdgesHub::ownAppActive() const {
    const Platform& p = m_controller.platform();
    const auto front = p.workspace.frontmostApp();
    // With no frontmost program the answer is false.
    return front && front->pid == p.workspace.ownPid();
}

} // namespace nokto
