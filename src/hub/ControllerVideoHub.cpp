// The controller's answers to the centring, the crops and the resting browser bars.
#include "hub/ControllerVideoHub.h"

#include "hub/Controller.h"
#include "blackout/LauncherPanel.h"
#include "lighting/KeptWindowPill.h"
#include "modes/Modes.h"
#include "modes/PointerPanels.h"
#include "video/VideoDetection.h"

namespace nokto {

// The weak pointer does not keep its target alive, so a caller that holds it across a delay must
// lock it and cope with an empty result.
std::weak_ptr<bool> ControllerVideoHub::lifetime() const { return m_c.lifetime(); }
const Platform& ControllerVideoHub::platform() const { return m_c.platform(); }

// --- The black and the modes ---

bool ControllerVideoHub::blackShown() const { return m_c.isBlackShown(); }
int ControllerVideoHub::session() const { return m_c.blackout.session; }
bool ControllerVideoHub::customRunning() const { return m_c.blackout.customRunning; }
// Being switched on is not enough: with `on` true and `away` true the answer is false.
bool ControllerVideoHub::workFocusAtWork() const { return m_c.blackout.workFocus.on && !m_c.blackout.workFocus.away; }
bool ControllerVideoHub::focusExitsLive() { return m_c.focusExitsLive(); }
// Either collection is enough, so news lit on a whole screen counts even when no single entry is
// in `newsLit`.
bool ControllerVideoHub::newsLit() const {
    return !m_c.lighting.newsLit.empty() || !m_c.lighting.newsLitScreens.empty();
}
bool ControllerVideoHub::leftMouseDown() { return m_c.modes().leftMouseDown(); }
// The flip depends on the screen arrangement, so the screens are read anew on each call instead of
// being remembered between calls.
WindowPoint ControllerVideoHub::pointer() const {
    const Platform& platform = m_c.platform();
    return flippedMouseLocation(platform.input.pointerLocation(), platform.screens.screens());
}
ScreenEdges& ControllerVideoHub::screenEdges() { return m_c.screenEdges(); }
bool ControllerVideoHub::pointOnSystemCanvas(Point point) { return m_c.pointOnSystemCanvas(point); }
// The `nokto::` prefix is needed because this method's own name hides the free function of the
// same name. That function works from the scene's visible windows and covered frames, our own
// process id and the first screen's height; which panel it found is dropped and only the hit is
// reported.
bool ControllerVideoHub::launcherPanelAt(Point point) {
    const Platform& platform = m_c.platform();
    return nokto::launcherPanelAt(m_c.sceneVisibleWindows(), m_c.sceneCoveredFrames(), platform.workspace.ownPid(),
                                  point, firstScreenHeight(platform.screens.screens()))
        .has_value();
}
// The tests run in this order because each one relies on the one before: the pointer must be
// non-null before it is asked anything, and the layout must exist before its frame is read. A
// hidden pill gives no frame even if it still has a layout.
std::optional<Rect> ControllerVideoHub::pillFrame() {
    const KeptWindowPill* pill = m_c.keep.pill.get();
    if (!pill || !pill->isVisible() || !pill->currentLayout())
        return std::nullopt;
    return pill->currentLayout()->frame;
}
// This is the controller's own set and not a copy, so later changes to it show through a reference
// the caller keeps.
const std::set<std::uint32_t>& ControllerVideoHub::pillCursorLeaveWindows() {
    return m_c.lighting.pillCursorLeaveWindowIDs;
}
void ControllerVideoHub::noteActivatingProcess(std::int32_t pid, WallTime until) {
    m_c.noteActivatingProcess(pid, until);
}

// --- The window scene ---

SceneState& ControllerVideoHub::scene() { return m_c.scene; }
bool ControllerVideoHub::withWindowScene(const std::function<void()>& body) { return m_c.withWindowScene(body); }
bool ControllerVideoHub::withWindowSceneUnmaintained(const std::function<void()>& body) {
    return m_c.withWindowSceneUnmaintained(body);
}
std::vector<WindowInfo> ControllerVideoHub::sceneWindows() { return m_c.sceneWindows(); }
std::vector<WindowInfo> ControllerVideoHub::sceneSelectableWindows() { return m_c.sceneSelectableWindows(); }
std::vector<Rect> ControllerVideoHub::coveredFrames() { return m_c.sceneCoveredFrames(); }
// The covered screens come from the scene at the time of the call, so the same window can give
// another answer once those change.
bool ControllerVideoHub::touchesCoveredScreen(const WindowInfo& window) {
    return m_c.windowTouchesScreens(window, m_c.sceneCoveredScreens());
}
// The caller chooses the windows to search, while the covered frames still come from the scene. A
// list taken at another moment than the scene would mix two states.
std::optional<WindowInfo> ControllerVideoHub::frontWindowOnCoveredScreen(std::int32_t pid,
                                                                         const std::vector<WindowInfo>& windows) {
    return frontWindowOfProcess(pid, windows, m_c.sceneCoveredFrames(),
                                firstScreenHeight(m_c.platform().screens.screens()));
}

// --- The lit set ---

std::vector<LitPart> ControllerVideoHub::litParts() { return m_c.litParts(); }
bool ControllerVideoHub::isLit(std::uint32_t window) { return m_c.isLit(window); }
std::optional<WindowInfo> ControllerVideoHub::litWindowAt(Point point) { return m_c.litWindowAt(point); }
std::vector<WindowRect> ControllerVideoHub::streamLitParts(const WindowInfo& window,
                                                           const std::optional<WindowRect>& video) {
    return m_c.streamLitParts(window, video);
}
std::vector<WindowInfo> ControllerVideoHub::floatingPlayerWindows() { return m_c.floatingPlayerWindows(); }
const std::vector<WindowInfo>& ControllerVideoHub::alwaysLitWindows() { return m_c.lighting.alwaysLitNow; }
// The reference is writable: an entry added or erased by the caller changes the controller's own
// map at once, with no step to apply it.
std::map<std::uint32_t, WallTime>& ControllerVideoHub::spotGraceUntil() { return m_c.lighting.spotGraceUntil; }
void ControllerVideoHub::lightWindowInUse(const WindowInfo& window, WallTime at, const std::string& who,
                                          double hold) {
    m_c.lightWindowInUse(window, at, who, hold);
}
void ControllerVideoHub::applyLitScene() { m_c.applyLitScene(); }

// --- The kept window and its video ---

std::optional<WindowInfo>& ControllerVideoHub::keptWindow() { return m_c.lighting.kept; }
const std::string& ControllerVideoHub::keptReason() { return m_c.lighting.keptReason; }
// Only the id leaves here, copied out, so the result stays valid after the controller clears or
// replaces `keptDark`.
std::optional<std::uint32_t> ControllerVideoHub::keptDarkWindow() {
    return m_c.lighting.keptDark ? std::optional(m_c.lighting.keptDark->id) : std::nullopt;
}
// Callers can replace or clear the kept video through this reference. A reference taken to the
// value inside must not be used after the optional is cleared.
std::optional<VideoFinder::Found>& ControllerVideoHub::keptVideo() { return m_c.lighting.video; }
bool ControllerVideoHub::keptVideoPageLit() { return m_c.lighting.videoPageLit; }
bool ControllerVideoHub::keptVideoMissing() { return m_c.lighting.videoMissing; }
std::optional<WallTime> ControllerVideoHub::keptMediaStoppedAt() { return m_c.lighting.keptMediaStoppedAt; }
// Nothing is scanned here; the call only puts the search state back to its start. The scan time
// goes to the distant past so that the time since the last scan counts as very long, and the walk
// count starts again at 0. `lighting.video` and `lighting.videoMissing` are untouched, so
// `keptVideo` and `keptVideoMissing` answer as before right after this call.
void ControllerVideoHub::searchKeptVideoAgain() {
    m_c.keep.videoMissing.reset();
    m_c.keep.videoScannedAt = distantPast;
    m_c.keep.videoWalks = 0;
    m_c.keep.geometryNeedsVideoScan = true;
}
const std::map<std::uint32_t, VideoFinder::Found>& ControllerVideoHub::extraVideos() {
    return m_c.lighting.extraVideos;
}
std::map<std::uint32_t, WindowRect>& ControllerVideoHub::chatColumns() { return m_c.lighting.chats; }
const MediaResult& ControllerVideoHub::mediaNow() { return m_c.lighting.mediaNow; }
// Returned by value, so a caller can hold on to the number and later compare it with a new reading
// to notice a change.
int ControllerVideoHub::cropGeneration() { return m_c.app.cropRevision.generation; }
void ControllerVideoHub::sceneAfterKeptWindowMove(const KeptWindowMove& move) { m_c.sceneAfterKeptWindowMove(move); }
void ControllerVideoHub::recheckVideoWindow(bool success, const std::function<void(bool)>& completion) {
    m_c.recheckVideoWindow(success, completion);
}

// --- Browsers ---

bool ControllerVideoHub::isBrowserApp(std::int32_t pid) { return m_c.isBrowserApp(pid); }
const BrowserFocus& ControllerVideoHub::browserFocus() { return m_c.videoState.stillFocus; }
// Writable state that lives in the controller's `videoState`; this class keeps no second copy that
// would have to be brought in line.
BrowserBarState& ControllerVideoHub::browserBars() { return m_c.videoState.bars; }
TaskQueue& ControllerVideoHub::accessibilityQueue() { return m_c.accessibilityQueue(); }
void ControllerVideoHub::prepareAppAccessibility(std::int32_t pid) { m_c.prepareAppAccessibility(pid); }

} // namespace nokto
