// The lighting policy's layout: the lit parts of the current scene (the kept window and its video, the
// active window, always-lit, pinned, news and spot windows, their companions, launcher and system panels,
// our own windows, news screens and lit edge regions, or Custom mode's parts), their cutting by the windows
// in front and the widening of a dragged window's hole, handed to the overlay; and the questions asked of
// that layout without laying it out again: the current holes, the lit video under a point and the cover
// rectangles of a window's transition.
#include "hub/Controller.h"

#include "common/Log.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "scene/ScreenCoverage.h"
#include "scene/PanelRule.h"
#include "lighting/SplitLit.h"
#include "common/UncoveredPieces.h"
#include "lighting/VisiblePieces.h"
#include "edges/ScreenEdges.h"
#include "modes/Modes.h"
#include "overlay/BlackOverlay.h"
#include "video/VideoDetection.h"

#include <algorithm>
#include <limits>

namespace nokto {


namespace {

// The window of parts that stand for a screen or an edge region: nothing cuts them.
WindowInfo placeholderWindow() { return WindowInfo{0, 0, "menu bar or Dock", WindowRect{}, 0}; }

// The dock and launcher regions keep a backing below them; the menu strip and a hidden dock do not. Nor do
// the screenshot regions: a screenshot program's panels are ordinary windows, and its drag box must show the
// windows being captured, which a backing just below the dock would hide.
bool edgeRegionBacked(const std::string& key) {
    return (key.starts_with("dock:") && !key.ends_with(":hidden")) || key.starts_with("launcher:");
}

std::vector<Rect> framesOf(const std::vector<ScreenInfo>& screens) {
    std::vector<Rect> out;
    out.reserve(screens.size());
    for (const ScreenInfo& s : screens)
        out.push_back(s.frame);
    return out;
}

bool hasID(const std::vector<LitPart>& parts, std::uint32_t id) {
    return std::any_of(parts.begin(), parts.end(), [&](const LitPart& p) { return p.lit.window.id == id; });
}

// Launcher and system panels; only Custom mode and the watched focus-mode exits light them.
bool isLauncherOrSystemPanel(const WindowInfo& w) {
    // A launcher on layer 0 does not count, as that is where ordinary windows lie, while a system
    // panel there does. A launcher must also measure at least 200 by 60.
    return (isSystemPanelOwner(w.owner) && w.layer >= 0 && w.layer <= 24) ||
           (isLauncherOwner(w.owner) && w.layer >= 1 && w.layer <= 24 && w.bounds.width >= 200 && w.bounds.height >= 60);
}

// Dictation and screenshot panels are lit wherever they open.
bool isDictationOrScreenshotPanel(const WindowInfo& w) {
    // Dictation panels have no layer limit here, while those of Screenshot must lie on layers 0 to
    // 20. Callers test the size apart, with panelLargeEnough.
    return isDictationPanel(w) || (w.owner == "Screenshot" && w.layer >= 0 && w.layer <= 20);
}

bool panelLargeEnough(const WindowInfo& w) { return w.bounds.width >= 120 && w.bounds.height >= 60; }

// A lit part, cut into pieces by `cuts` when there are any.
void addCutLit(std::vector<LitPart>& out, LitBy by, const Lit& lit, const std::optional<std::vector<Rect>>& cuts,
               double H) {
    // No list and an empty list are different: without a list the part is added as it is, while an
    // empty one still goes through splitLit.
    if (!cuts) {
        out.push_back({by, lit});
        return;
    }
    for (Lit& piece : splitLit(lit, *cuts, H))
        out.push_back({by, std::move(piece)});
}

} // namespace

// --- Lit parts -------------------------------------------------------------------------------------------

std::vector<WindowInfo> Controller::foreignWindows(const std::vector<WindowInfo>& windows) const {
    const std::int32_t own = m_platform.workspace.ownPid();
    std::vector<WindowInfo> out;
    for (const WindowInfo& w : windows)
        if (w.pid != own)
            out.push_back(w);
    return out;
}

// The list is built once for a given scene and process id and handed out by reference, from the
// memo or from the static empty list. The three id sets are passed to the memo by address, since
// isVisibleSceneWindow may depend on them.
const std::vector<WindowInfo>& Controller::foreignVisibleWindows() const {
    static const std::vector<WindowInfo> none;
    if (!scene.geometrySnapshot)
        return none;
    const std::int32_t own = m_platform.workspace.ownPid();
    const SceneWindowsMemo::Inputs inputs{scene.geometrySnapshot, own, &scene.ignoredHUDWindowIDs,
                                          &scene.pendingHUDCheckIDs, &scene.screenOverlayIDs};
    if (const std::vector<WindowInfo>* kept = scene.foreignVisibleMemo.find(inputs))
        return *kept;
    std::vector<WindowInfo> out;
    out.reserve(scene.geometrySnapshot->occluders.size());
    for (const WindowInfo& w : scene.geometrySnapshot->occluders)
        if (w.pid != own && isVisibleSceneWindow(w))
            out.push_back(w);
    return scene.foreignVisibleMemo.keep(inputs, std::move(out));
}

// Picks the lit parts whose windows may bring companions with them. Closing windows bring none.
// The kept window does so while the focus exits are live, unless it is a floating player, and a
// pinned window needs live exits too.
std::vector<LitPart> Controller::companionAnchors(const std::vector<LitPart>& parts) {
    const double H = firstScreenHeight(m_platform.screens.screens());
    const bool live = focusExitsLive();
    std::vector<LitPart> out;
    for (const LitPart& p : parts) {
        if (scene.closing.count(p.lit.window.id))
            continue;
        // Parts other than the kept window's must light the window in full. A window of 1280 by
        // 720 whose hole is just its 800 by 450 video therefore brings no companions.
        const bool keep = p.by == LitBy::kept
                              ? live && !lighting.keptReason.ends_with("floating player")
                              : p.lit.hole == toScreen(p.lit.window.bounds, H) && (live || p.by != LitBy::pinned);
        if (keep)
            out.push_back(p);
    }
    return out;
}

// Windows that are closing in Custom mode must not bring companions, so they are taken out before
// the ids are handed on as anchors.
std::set<std::uint32_t> Controller::filterNotCustomClosing(const std::set<std::uint32_t>& numbers) {
    const CustomScene custom = customScene();
    std::set<std::uint32_t> out;
    for (std::uint32_t n : numbers)
        if (!custom.closing.count(n))
            out.insert(n);
    return out;
}

// How the holes of one scene are shaped: a window is backed unless it fills its screen or tile, and the
// parts of a window lit by its stream layout follow the corner rule, the first one cut by its video's masks.
struct Controller::LitShape {
    // These are references, so a shape must not outlive the call that made it; sceneLitParts keeps
    // one on its stack for a single gathering.
    VideoDetection& video;
    const Controller& controller;
    const Defaults& defaults;
    const double H;
    // The scene's windows and the stream layout, read when a hole is first shaped: a scene with nothing lit
    // never needs them.
    mutable std::optional<std::vector<WindowInfo>> windows;
    // Once read, the layout and the windows stay the same for all holes of this shape, even if the
    // setting changes meanwhile.
    mutable std::optional<std::string> streamLayout;

    const std::vector<WindowInfo>& scene() const {
        if (!windows)
            windows = controller.sceneWindows();
        return *windows;
    }
    const std::string& layout() const {
        if (!streamLayout)
            streamLayout = effectiveStreamLayout(defaults);
        return *streamLayout;
    }
    // The whole scene is passed along because filling a tile is judged with the other windows, not
    // from this one's bounds alone.
    Backing backing(const WindowInfo& w) const {
        return video.windowFillsScreenOrTile(w, scene()) ? Backing::none : Backing::backed;
    }
    Lit whole(const WindowInfo& w) const { return wholeLit(w, backing(w), H); }
    // The order of the rectangles matters. With a video and then a chat column, the video is cut
    // by its masks and the chat goes in whole; the index also reaches makeLit. An empty list adds
    // nothing.
    void addStreamParts(std::vector<LitPart>& out, LitBy by, const WindowInfo& w, const std::vector<WindowRect>& rects,
                        const std::optional<std::vector<Rect>>& cuts, HoleKind kind) const {
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const Lit lit = makeLit(toScreen(rects[i], H), w, backing(w), static_cast<int>(i), kind, H);
            if (i == 0)
                addCutLit(out, by, lit, cuts, H);
            else
                out.push_back({by, lit});
        }
    }
};

std::vector<LitPart> Controller::litParts() {
    // Custom mode's scene is gathered only while it runs.
    std::vector<LitPart> parts = blackout.customRunning ? customModeLitParts(customScene()) : sceneLitParts();
    return withRestingBars(std::move(parts));
}

// Done at the very end, so Custom mode and the ordinary scene get the same treatment and every
// caller of litParts sees it.
std::vector<LitPart> Controller::withRestingBars(std::vector<LitPart> parts) {
    for (LitPart& p : parts)
        p = videoDetection().restBarsPart(p);
    return parts;
}

// --- Custom mode's lit parts -------------------------------------------------------------------------------

std::vector<LitPart> Controller::customModeLitParts(const CustomScene& custom) {
    // The order counts: companions are found from the parts already gathered, and both later steps
    // skip windows that are lit by then.
    const double H = firstScreenHeight(m_platform.screens.screens());
    std::vector<LitPart> out = customPartsCutByVideo(H);
    addCustomCompanions(out, custom, H);
    addCustomPanels(out, H);
    return out;
}

// Goes through the plain parts of customLitParts and refines those of kept and pinned windows;
// news, spot, family and edge parts pass unchanged.
std::vector<LitPart> Controller::customPartsCutByVideo(double H) {
    const std::string layout = effectiveStreamLayout(m_platform.defaults);
    std::vector<LitPart> out;
    std::set<std::uint32_t> seen;
    for (const LitPart& part : customLitParts()) {
        if (part.by != LitBy::kept && part.by != LitBy::pinned) {
            out.push_back(part);
            continue;
        }
        // Parts are counted per window id across kept and pinned together. If a window appears as
        // both, just the one that comes first in the list is treated as its first part.
        const bool first = seen.insert(part.lit.window.id).second;
        addCustomWindowPart(out, part, first, layout, H);
    }
    return out;
}

// A later part of the same window, such as a chat column, keeps radius 0 and gets no cuts. With
// the "whole" layout the first part is still rounded but not cut.
void Controller::addCustomWindowPart(std::vector<LitPart>& out, const LitPart& part, bool first,
                                     const std::string& layout, double H) {
    const LightingState& L = lighting;
    const std::uint32_t id = part.lit.window.id;
    // Only a window's first part is rounded and cut by its video; a lit video page stays square and whole.
    const bool videoPage = part.by == LitBy::kept && L.kept && L.kept->id == id && L.videoPageLit;
    double radius = 0;
    std::optional<std::vector<Rect>> cuts;
    if (first && !videoPage) {
        radius = litCornerRadius(part.lit.hole, toScreen(part.lit.window.bounds, H), 0, HoleKind::window);
        if (layout != "whole")
            cuts = customVideoMasks(part);
    }
    // Rebuilt from the old part, so its hole, window and backing stay and just the radius changes
    // before the cuts are made.
    const Lit lit{part.lit.hole, part.lit.window, part.lit.backed, radius, std::nullopt};
    addCutLit(out, part.by, lit, cuts, H);
}

// A kept part looks to the kept window's video and does not fall back to the extra ones; any other
// part looks up its own window there. Without a known video there are no cuts at all, which
// addCutLit tells apart from an empty list.
std::optional<std::vector<Rect>> Controller::customVideoMasks(const LitPart& part) {
    const LightingState& L = lighting;
    const std::uint32_t id = part.lit.window.id;
    const VideoFinder::Found* found = nullptr;
    if (part.by == LitBy::kept && L.kept && L.kept->id == id) {
        if (L.video)
            found = &*L.video;
    } else if (auto it = L.extraVideos.find(id); it != L.extraVideos.end()) {
        found = &it->second;
    }
    if (!found)
        return std::nullopt;
    return toScreenRects(found->overlayMasks);
}

// Edge parts carry a placeholder window with id 0, so they are left out of the anchors. The same
// id set then keeps windows that are already lit from being added twice.
void Controller::addCustomCompanions(std::vector<LitPart>& out, const CustomScene& custom, double H) {
    std::set<std::uint32_t> ids;
    for (const LitPart& p : out)
        if (p.by != LitBy::edge)
            ids.insert(p.lit.window.id);
    for (const WindowInfo& c :
         modes().addCompanionWindows(filterNotCustomClosing(ids), foreignWindows(sceneVisibleWindows()))) {
        const auto action = custom.actions.find(c.id);
        // A companion the user's scene lets vanish stays out, even when its main window is lit.
        if (ids.count(c.id) || (action != custom.actions.end() && action->second == CustomAction::vanish))
            continue;
        out.push_back({LitBy::family, Lit{toScreen(c.bounds, H), c, false, 0, std::nullopt}});
    }
}

void Controller::addCustomPanels(std::vector<LitPart>& out, double H) {
    // Panels stay lit in Custom mode whether or not its exits are watched.
    const auto covered = sceneCoveredScreens();
    const auto frames = framesOf(covered);
    const std::int32_t own = m_platform.workspace.ownPid();
    // Looks at the list as it grows, so a panel already lit as a companion is not added again. A
    // window that covers a whole screen is passed over, since lighting it would undo the black
    // there.
    for (const WindowInfo& w : sceneVisibleWindows()) {
        if (hasID(out, w.id) || w.pid == own || coversWholeScreen(toScreen(w.bounds, H), frames))
            continue;
        const bool panel = isLauncherOrSystemPanel(w) || isDictationOrScreenshotPanel(w);
        if (panel && panelLargeEnough(w) && windowTouchesScreens(w, covered))
            out.push_back({LitBy::family, Lit{toScreen(w.bounds, H), w, false, 0, std::nullopt}});
    }
}

// --- The lit parts outside Custom mode -----------------------------------------------------------------------

std::vector<LitPart> Controller::sceneLitParts() {
    // Both optional fields start empty; the windows and the stream layout are filled in by the
    // first hole that needs them.
    const LitShape shape{videoDetection(), *this, m_platform.defaults, firstScreenHeight(m_platform.screens.screens()),
                         std::nullopt, std::nullopt};
    std::vector<LitPart> parts;
    // The order of these steps matters. Companions are anchored on the kept, active and listed
    // parts, and panels and our own windows are skipped if an earlier step has lit them.
    addKeptWindowParts(parts, shape);
    if (lighting.active)
        parts.push_back({LitBy::active, shape.whole(*lighting.active)});
    addListedWindowParts(parts, shape);
    addCompanionParts(parts, shape);
    // Read once, so the panels and the news screens below are decided on the same answer.
    const bool live = focusExitsLive();
    const auto covered = sceneCoveredScreens();
    addPanelParts(parts, shape, covered, live);
    addOwnWindowParts(parts, shape);
    // Screens lit whole for news, outside the focus modes.
    if (!live && !blackout.workFocus.on)
        addNewsScreenParts(parts, framesOf(covered));
    addEdgeRegionParts(parts);
    return parts;
}

// Adds nothing while there is no kept window. Otherwise the window is lit by the stream layout,
// which gives a single area or the video with further parts beside it.
void Controller::addKeptWindowParts(std::vector<LitPart>& parts, const LitShape& shape) {
    const LightingState& L = lighting;
    // A kept window held dark, or whose video is still looked for, stays out for now.
    if (!L.kept || (L.keptDark && L.keptDark->id == L.kept->id) || L.keptPendingVideoID == L.kept->id)
        return;
    std::optional<std::vector<Rect>> cuts;
    // A lit video page is not cut, and neither is a window under the "whole" layout.
    if (!L.videoPageLit && L.video && shape.layout() != "whole")
        cuts = toScreenRects(L.video->overlayMasks);
    // Without a found video this passes no rectangle at all, which is not the same as the empty
    // rectangle addPinnedMediaParts passes for sound without a picture.
    const auto rects = streamLitParts(*L.kept, L.video ? std::optional<WindowRect>(L.video->frame) : std::nullopt);
    shape.addStreamParts(parts, LitBy::kept, *L.kept, rects, cuts, L.videoPageLit ? HoleKind::videoPage : HoleKind::window);
}

// A window can be in more than one of these lists and then appears more than once, each time with
// its own reason. Pinned windows come first, then news, then spot.
std::vector<std::pair<LitBy, WindowInfo>> Controller::listedLitWindows() const {
    std::vector<std::pair<LitBy, WindowInfo>> listed;
    for (const WindowInfo& w : lighting.alwaysLitNow)
        listed.push_back({LitBy::pinned, w});
    for (const WindowInfo& w : lighting.newsLit)
        listed.push_back({LitBy::news, w});
    for (const auto& [id, entry] : scene.spot)
        listed.push_back({LitBy::spot, entry.w});
    return listed;
}

// Each listed window is dropped if the kept or active part already stands for it, lit by its video
// if it is a pinned media window, and lit whole otherwise.
void Controller::addListedWindowParts(std::vector<LitPart>& parts, const LitShape& shape) {
    const auto listed = listedLitWindows();
    std::set<std::uint32_t> mediaIDs;
    for (const WindowInfo& w : mediaVideoWindows())
        mediaIDs.insert(w.id);
    const bool trusted = m_platform.accessibility.isEnabled();
    for (const auto& [by, w] : listed) {
        const bool media = mediaIDs.count(w.id) > 0;
        if (litAsKeptOrActive(by, w, media))
            continue;
        // When no rule for media fits, addPinnedMediaParts adds nothing and returns false, and the
        // window falls through to the whole hole below.
        if (by == LitBy::pinned && media && addPinnedMediaParts(parts, w, trusted, shape))
            continue;
        parts.push_back({by, shape.whole(w)});
    }
}

// True means the window needs no part of its own. A kept window that is also pinned is skipped if
// it has media but lit whole if it has none.
bool Controller::litAsKeptOrActive(LitBy by, const WindowInfo& w, bool media) const {
    const LightingState& L = lighting;
    // The kept window's own parts stand for it, unless it is also a news or spot window or pinned without media.
    if (L.kept && L.kept->id == w.id && !(by == LitBy::news || by == LitBy::spot || (by == LitBy::pinned && !media)))
        return true;
    // This also applies to the exceptions above: a news window that is the active one adds nothing
    // more.
    return L.active && L.active->id == w.id;
}

// Returns true when it has dealt with the window, even if the stream layout gave no rectangles. A
// known video is used first; then comes browser sound without a picture, which counts only while
// accessibility is enabled.
bool Controller::addPinnedMediaParts(std::vector<LitPart>& parts, const WindowInfo& w, bool trusted,
                                     const LitShape& shape) {
    const LightingState& L = lighting;
    const auto extra = L.extraVideos.find(w.id);
    const auto reason = L.mediaNow.reasons.find(w.pid);
    // Browser audio with no video found lights nothing of the window when only the video stays lit.
    const bool audioOnly =
        trusted && extra == L.extraVideos.end() &&
        (isBrowserApp(w.pid) || (reason != L.mediaNow.reasons.end() && reason->second == "browser audio"));
    if (extra != L.extraVideos.end()) {
        std::optional<std::vector<Rect>> cuts;
        if (shape.layout() != "whole")
            cuts = toScreenRects(extra->second.overlayMasks);
        shape.addStreamParts(parts, LitBy::pinned, w, streamLitParts(w, extra->second.frame), cuts, HoleKind::window);
        return true;
    }
    if (audioOnly) {
        // The empty rectangle tells streamLitParts that a video is expected but has not been
        // found, so the result depends on the stream layout.
        shape.addStreamParts(parts, LitBy::pinned, w, streamLitParts(w, WindowRect{}), std::nullopt, HoleKind::window);
        return true;
    }
    return false;
}

// Two id sets are needed: the anchors are the parts allowed to bring companions, while ids holds
// all that is lit, so a lit window that is no anchor is still not added again.
void Controller::addCompanionParts(std::vector<LitPart>& parts, const LitShape& shape) {
    std::set<std::uint32_t> anchors;
    for (const LitPart& p : companionAnchors(parts))
        anchors.insert(p.lit.window.id);
    std::set<std::uint32_t> ids;
    for (const LitPart& p : parts)
        ids.insert(p.lit.window.id);
    for (const WindowInfo& c : modes().addCompanionWindows(anchors, foreignVisibleWindows()))
        if (!ids.count(c.id))
            parts.push_back({LitBy::family, shape.whole(c)});
}

// Dictation and screenshot panels are lit at all times, launcher and system panels just while the
// exits are live. The ids are gathered once before the walk, so windows lit by earlier steps are
// left alone.
void Controller::addPanelParts(std::vector<LitPart>& parts, const LitShape& shape,
                               const std::vector<ScreenInfo>& covered, bool exitsLive) {
    const auto frames = framesOf(covered);
    const std::int32_t own = m_platform.workspace.ownPid();
    std::set<std::uint32_t> ids;
    for (const LitPart& p : parts)
        ids.insert(p.lit.window.id);
    // Walked in place: the held scene never changes.
    const std::shared_ptr<const Windows::Snapshot> held = scene.geometrySnapshot;
    if (!held)
        return;
    // The local shared pointer keeps this snapshot alive for the whole walk, even if the scene
    // lets go of it meanwhile.
    for (const WindowInfo& w : held->occluders) {
        // The panel test first: it rules out nearly every window without any geometry.
        const bool panel = (exitsLive && isLauncherOrSystemPanel(w)) || isDictationOrScreenshotPanel(w);
        if (!panel || !panelLargeEnough(w) || !isVisibleSceneWindow(w) || ids.count(w.id) || w.pid == own ||
            coversWholeScreen(toScreen(w.bounds, shape.H), frames))
            continue;
        if (windowTouchesScreens(w, covered))
            parts.push_back({LitBy::family, shape.whole(w)});
    }
}

// Our own windows are lit whole as spot parts, unless an earlier step has already lit them.
void Controller::addOwnWindowParts(std::vector<LitPart>& parts, const LitShape& shape) {
    for (const WindowInfo& o : sceneOwnOccluders())
        if (!hasID(parts, o.id))
            parts.push_back({LitBy::spot, shape.whole(o)});
}

// Frames are compared exactly. A screen noted for news that has since changed its size or place,
// or is not covered now, gets no part.
void Controller::addNewsScreenParts(std::vector<LitPart>& parts, const std::vector<Rect>& frames) {
    for (const Rect& s : lighting.newsLitScreens)
        if (std::find(frames.begin(), frames.end(), s) != frames.end())
            parts.push_back({LitBy::edge, Lit{s, placeholderWindow(), false, 0, std::nullopt}});
}

void Controller::addEdgeRegionParts(std::vector<LitPart>& parts) {
    for (const LitEdgeRegion& r : screenEdges().litRegions())
        parts.push_back({LitBy::edge, Lit{r.rect, placeholderWindow(), edgeRegionBacked(r.key), 0, std::nullopt}});
}

// --- Applying the lit scene ------------------------------------------------------------------------------

void Controller::applyLitScene() {
    // Gathers the lit parts, finds the windows in front of them, splits the holes, widens a
    // dragged window's hole and hands the result to the overlay. Without a held scene it runs
    // itself again inside one, but just while the black is shown.
    if (!scene.geometrySnapshot) {
        if (blackOverlay().isShown())
            withWindowScene([this] { applyLitScene(); });
        return;
    }
    if (!blackOverlay().isShown())
        return;
    // While the scene is still changing, the call just leaves a mark, so several changes can end
    // in one layout.
    if (scene.geometryUpdating || scene.sceneBatching) {
        scene.geometryNeedsLayout = true;
        return;
    }
    LightingState& L = lighting;
    const double H = firstScreenHeight(m_platform.screens.screens());
    // Must come before litParts, which reads the lit edge regions.
    screenEdges().updateLoweredBands(m_platform.clock.now());

    const std::vector<LitPart> parts = litParts();
    std::vector<Lit> lits;
    lits.reserve(parts.size());
    for (const LitPart& p : parts)
        lits.push_back(p.lit);
    const std::vector<WindowInfo> visible = sceneVisibleWindows();
    // The cuts are worked out on the whole holes; splitting comes later, when the result has been
    // logged and stored.
    const CutMap cuts = frontCuts(lits, visible, H);

    // Compares how many cuts each window has, not where they are. A window in front that slides
    // along and still makes two cuts writes no new line in the log.
    const auto counts = [](const CutMap& m) {
        std::map<std::uint32_t, std::size_t> out;
        for (const auto& [id, rects] : m)
            out[id] = rects.size();
        return out;
    };
    if (counts(cuts) != counts(L.cutBy)) {
        std::vector<std::string> entries;
        for (const auto& [id, rects] : cuts)
            entries.push_back(std::to_string(id) + ": " + std::to_string(rects.size()));
        std::sort(entries.begin(), entries.end());
        std::string text;
        for (const std::string& e : entries)
            text += (text.empty() ? "" : ", ") + e;
        sceneLog("holes cut by windows in front: " + (entries.empty() ? std::string("none") : text));
    }
    // Kept for later: relayOnCoversChange compares with it, and currentLit falls back on it when
    // no scene is held.
    L.cutBy = cuts;

    lits.clear();
    for (const LitPart& p : splitByCuts(parts, cuts, H))
        lits.push_back(p.lit);

    const auto covered = sceneCoveredScreens();
    // A dragged window alone on its screen lights the whole screen; beside other lit windows its hole
    // grows by 140 pt so the drag does not run into the black.
    if (L.windowDragMoveActive && L.windowDragTargetID && !cuts.count(*L.windowDragTargetID)) {
        // A dragged window with something in front of it is left as it is, since the condition
        // above asks for a target without cuts.
        const std::uint32_t T = *L.windowDragTargetID;
        // Needs a backed hole on layer 0, so a window that fills its screen or tile is not
        // widened.
        const auto dragged = std::find_if(lits.begin(), lits.end(), [&](const Lit& l) {
            return l.window.id == T && l.window.layer == 0 && l.backed;
        });
        if (dragged != lits.end()) {
            // Copied, because the list it points into is replaced further down.
            const Lit L0 = *dragged;
            std::vector<Lit> others;
            std::vector<Rect> blockers;
            for (const Lit& l : lits)
                if (l.window.id != T) {
                    others.push_back(l);
                    blockers.push_back(l.hole);
                }
            // Windows of other processes on layers 1 to 23 that are not lit. The widened hole must
            // not uncover them, so they block it just as the other lit holes do.
            std::vector<Rect> floaters;
            const std::int32_t own = m_platform.workspace.ownPid();
            for (const WindowInfo& w : visible)
                if (w.layer >= 1 && w.layer <= 23 && w.pid != own &&
                    std::none_of(lits.begin(), lits.end(), [&](const Lit& l) { return l.window.id == w.id; }))
                    floaters.push_back(toScreen(w.bounds, H));
            blockers.insert(blockers.end(), floaters.begin(), floaters.end());
            std::vector<Rect> pieces;
            for (const ScreenInfo& screen : covered) {
                const Rect S = screen.frame;
                // Placeholder parts with id 0 and lit windows above layer 0 do not count as
                // company. The test is made for each covered screen, so one that the dragged
                // window has not reached yet is lit whole too if nothing else stands on it.
                const bool alone =
                    std::none_of(others.begin(), others.end(),
                                 [&](const Lit& l) { return l.window.id != 0 && l.window.layer == 0 && l.hole.intersects(S); }) &&
                    std::none_of(floaters.begin(), floaters.end(), [&](const Rect& f) { return f.intersects(S); });
                if (alone) {
                    pieces.push_back(S);
                } else if (L0.hole.intersects(S)) {
                    // Grown by 140 on each side and clipped to the screen. On a screen from x 0 to
                    // 1440, a hole from 500 to 1400 becomes 360 to 1440. The blockers are then
                    // taken out, which can leave several pieces.
                    const auto G = intersection(L0.hole.insetBy(-140, -140), S);
                    if (G && !G->isEmpty())
                        for (const Rect& p : uncoveredPieces(blockers, *G))
                            pieces.push_back(p);
                }
            }
            // With no pieces the holes stay as they were split above.
            if (!pieces.empty()) {
                Rect U = pieces.front();
                for (const Rect& p : pieces)
                    U = unionRect(U, p);
                // All pieces share one window entry whose bounds are the smallest rectangle around
                // them, turned back into window coordinates.
                const WindowInfo W{T, L0.window.pid, L0.window.owner, toWindowServer(U, H), 0};
                // The window's old holes are dropped here, as the new pieces take their place.
                lits = std::move(others);
                for (const Rect& p : pieces)
                    lits.push_back(Lit{p, W, true, 0, std::nullopt});
            }
        }
    }

    // Also gets the stacking order from the same snapshot the holes were worked out from, so the
    // two agree.
    blackOverlay().update(covered, lits, scene.geometrySnapshot->stack);
    if (blackout.customRunning)
        blackOverlay().showCustomCovers(customCoverRects(), framesOf(covered));
}

// --- Hit tests and cover rectangles ----------------------------------------------------------------------

std::vector<LitPart> Controller::currentLit() {
    // Gives the parts as they are split now, without touching the overlay or the stored cuts. The
    // widening of a dragged window is not included.
    const double H = firstScreenHeight(m_platform.screens.screens());
    const std::vector<LitPart> parts = litParts();
    // Without a scene there are no windows to work out cuts from, so those of the last layout are
    // used.
    if (!scene.geometrySnapshot && !lighting.cutBy.empty())
        return splitByCuts(parts, lighting.cutBy, H);
    std::vector<Lit> lits;
    for (const LitPart& p : parts)
        lits.push_back(p.lit);
    return splitByCuts(parts, frontCuts(lits, sceneVisibleWindows(), H), H);
}

// The point must pass each test in turn: on a covered screen, in the first window found there, in
// that same window's lit video, and in one of its holes. Any failure gives nothing.
std::optional<WindowInfo> Controller::litWindowAt(Point point) {
    // Without a lit video there is nothing to find: the scene is not walked.
    const auto videos = videoDetection().litVideoRects();
    if (videos.empty() || !settings::videoControlsStayDark.read(m_platform.defaults))
        return std::nullopt;
    const double H = firstScreenHeight(m_platform.screens.screens());
    std::optional<WindowInfo> hit;
    // Just the first window in scene order that holds the point counts. If it is not the player,
    // the answer is nothing, even when a lit video lies behind it.
    for (const WindowInfo& w : sceneVisibleWindows())
        if (toScreen(w.bounds, H).contains(point)) {
            hit = w;
            break;
        }
    const auto covered = sceneCoveredScreens();
    const bool onCovered =
        std::any_of(covered.begin(), covered.end(), [&](const ScreenInfo& s) { return s.frame.contains(point); });
    if (!onCovered || !hit)
        return std::nullopt;
    const auto pair = std::find_if(videos.begin(), videos.end(), [&](const auto& v) {
        return v.first.id == hit->id && v.second.contains(point);
    });
    // The id alone is not enough: the process must match as well, or the video belongs to a window
    // that is no longer this one.
    if (pair == videos.end() || pair->first.pid != hit->pid)
        return std::nullopt;
    // Being inside the video is not the same as being lit, as masks and windows in front can cut
    // the hole at this point.
    const auto parts = currentLit();
    const bool inHole = std::any_of(parts.begin(), parts.end(), [&](const LitPart& p) {
        return p.lit.window.id == hit->id && p.lit.window.pid == hit->pid && p.lit.hole.contains(point);
    });
    if (!inHole)
        return std::nullopt;
    // A window can have several video rectangles. The entry returned is the first for that window,
    // not necessarily the one that holds the point.
    const auto first =
        std::find_if(videos.begin(), videos.end(), [&](const auto& v) { return v.first.id == hit->id; });
    return first->first;
}

// Collects the rectangles a window's transition must leave out. Without an exception these are all
// lit holes. With one, the window's own holes of that kind are left out of the list, and the areas
// of windows in front of it are added.
std::vector<Rect> Controller::transitionCovers(std::optional<LitBy> except, std::uint32_t window) {
    const double H = firstScreenHeight(m_platform.screens.screens());
    std::vector<Rect> rects;
    for (const LitPart& p : currentLit())
        if (!(except && p.by == *except && p.lit.window.id == window))
            rects.push_back(p.lit.hole);
    if (!except)
        return rects;
    // Uses the parts of litParts before they are split, because the cuts have to be worked out
    // against the full holes.
    std::vector<Lit> own;
    for (const LitPart& p : litParts())
        if (p.lit.window.id == window)
            own.push_back(p.lit);
    // A window that is not lit at the moment is stood for by its full bounds, so the windows in
    // front of it are still found.
    if (own.empty())
        if (auto w = sceneWindow(window))
            own.push_back(Lit{toScreen(w->bounds, H), *w, true, 0, std::nullopt});
    const CutMap front = frontCuts(own, sceneVisibleWindows(), H);
    if (auto it = front.find(window); it != front.end())
        rects.insert(rects.end(), it->second.begin(), it->second.end());
    return rects;
}

// Lays the scene out again when the windows in front have changed the cuts. Unlike the log test in
// applyLitScene this compares the rectangles themselves, so a moved cut counts even if the number
// stays the same.
void Controller::relayOnCoversChange() {
    if (!scene.geometrySnapshot) {
        if (blackOverlay().isShown())
            withWindowScene([this] { relayOnCoversChange(); });
        return;
    }
    if (!blackOverlay().isShown())
        return;
    std::vector<Lit> lits;
    for (const LitPart& p : litParts())
        lits.push_back(p.lit);
    if (frontCuts(lits, sceneVisibleWindows(), firstScreenHeight(m_platform.screens.screens())) != lighting.cutBy)
        applyLitScene();
}

// --- Custom mode -----------------------------------------------------------------------------------------

CustomScene Controller::customScene() {
    // Built afresh on each call. The three flags are set first, and fillCustomScene gets the scene
    // with them already in it.
    CustomScene custom;
    custom.running = blackout.customRunning;
    custom.away = blackout.customAway;
    custom.restDark = modes().customRestDark();
    modes().fillCustomScene(custom);
    return custom;
}

// Finds what to cover for windows set to vanish: their visible pieces, clipped to each screen,
// with the lit edge regions taken out. Windows without an action, with another one, or being
// revealed now are left out.
std::vector<Rect> Controller::customCoverRects() {
    const CustomScene custom = customScene();
    const auto screens = m_platform.screens.screens();
    const double H = firstScreenHeight(screens);
    const auto edges = screenEdges().litRegions();
    std::vector<Rect> covers;
    for (const WindowInfo& w : custom.windows) {
        const auto action = custom.actions.find(w.id);
        if (action == custom.actions.end() || action->second != CustomAction::vanish)
            continue;
        if (std::any_of(custom.revealed.begin(), custom.revealed.end(), [&](const auto& r) { return r.first == w.id; }))
            continue;
        for (const WindowRect& piece : visiblePieces(w, custom.windows)) {
            const Rect onScreen = toScreen(piece, H);
            for (const ScreenInfo& s : screens) {
                // A piece that lies across two screens is clipped to each in turn and gives a
                // rectangle on both.
                const auto i = intersection(onScreen, s.frame);
                if (!i || !isFiniteRect(*i))
                    continue;
                // Starts with one rectangle and cuts one region after another out of whatever
                // remains. A strip from 0 to 100 with a region from 40 to 60 leaves 0 to 40 and 60
                // to 100, and the next region is cut out of both.
                std::vector<Rect> left{*i};
                for (const LitEdgeRegion& e : edges) {
                    if (left.empty())
                        break;
                    if (!isFiniteRect(e.rect))
                        continue;
                    std::vector<Rect> next;
                    for (const Rect& p : left)
                        for (const Rect& q : cutOut(p, e.rect))
                            next.push_back(q);
                    left = std::move(next);
                }
                covers.insert(covers.end(), left.begin(), left.end());
            }
        }
    }
    // Cutting can leave thin slivers; those under 1 in width or height are dropped.
    std::erase_if(covers, [](const Rect& r) { return r.width < 1 || r.height < 1; });
    return covers;
}

// The result is rough: holes are square, and customPartsCutByVideo adds corners and video cuts
// later. A window may appear more than once, since it can be set to keep and also be playing
// media.
std::vector<LitPart> Controller::customLitParts() {
    LightingState& L = lighting;
    const CustomScene custom = customScene();
    const auto screens = m_platform.screens.screens();
    const double H = firstScreenHeight(screens);
    const auto actionOf = [&](std::uint32_t id) -> std::optional<CustomAction> {
        const auto it = custom.actions.find(id);
        return it == custom.actions.end() ? std::nullopt : std::optional<CustomAction>(it->second);
    };
    const auto vanishes = [&](std::uint32_t id) { return actionOf(id) == CustomAction::vanish; };
    const auto plain = [](const Rect& r, const WindowInfo& w, bool backed) {
        return Lit{r, w, backed, 0, std::nullopt};
    };

    // Revealed pieces belong to the result in both cases below, so they are gathered first.
    std::vector<LitPart> reveals;
    for (const auto& [id, reveal] : custom.revealed)
        for (const Rect& piece : reveal.pieces)
            reveals.push_back({LitBy::spot, plain(piece, reveal.window, false)});

    // Neither away nor resting dark: each screen is lit whole, and none of the rules for single
    // windows below apply.
    if (!custom.away && !custom.restDark) {
        std::vector<LitPart> out;
        for (const ScreenInfo& s : screens)
            out.push_back({LitBy::edge, plain(s.frame, placeholderWindow(), false)});
        out.insert(out.end(), reveals.begin(), reveals.end());
        return out;
    }

    std::vector<LitPart> parts;
    const std::int64_t awake = settings::mediaAwakeMinutes.read(m_platform.defaults);
    const double sinceInput = secondsSinceInput();
    // A setting below 1 turns the limit off. With 10 minutes it is reached at 600 seconds without
    // input, exactly 600 included.
    const bool nobodyThere = awake >= 1 && sinceInput >= static_cast<double>(awake) * 60;
    // Past the limit, windows set to keep and media windows go dark. News, our own windows, edge
    // regions and the covers below are not affected.
    if (!nobodyThere) {
        for (const WindowInfo& w : custom.windows)
            if (actionOf(w.id) == CustomAction::keep)
                parts.push_back({LitBy::pinned, plain(toScreen(w.bounds, H), w, false)});
        // The kept window counts here just when media is the reason for keeping it, and a vanish
        // action wins over that.
        if (L.kept && !vanishes(L.kept->id) && L.keptReason.starts_with("media"))
            for (const WindowRect& r :
                 streamLitParts(*L.kept, L.video ? std::optional<WindowRect>(L.video->frame) : std::nullopt))
                parts.push_back({LitBy::kept, plain(toScreen(r, H), *L.kept, false)});
        // Floating players take the place of the other media windows: the full list is asked for
        // when there is none.
        std::vector<WindowInfo> media = floatingPlayerWindows();
        if (media.empty())
            media = allMediaWindows();
        std::set<std::uint32_t> videoIDs;
        for (const WindowInfo& w : mediaVideoWindows())
            videoIDs.insert(w.id);
        for (const WindowInfo& m : media) {
            if (vanishes(m.id))
                continue;
            // Three cases lead to different layouts: no value when no video is expected, the empty
            // rectangle for browser sound whose video has not been found, and the known frame.
            // Unlike addPinnedMediaParts this does not ask whether accessibility is enabled.
            std::optional<WindowRect> video;
            const auto extra = L.extraVideos.find(m.id);
            if (videoIDs.count(m.id) && extra == L.extraVideos.end()) {
                const auto reason = L.mediaNow.reasons.find(m.pid);
                const bool browser = isBrowserApp(m.pid);
                if (browser || (reason != L.mediaNow.reasons.end() && reason->second == "browser audio"))
                    video = WindowRect{};
            } else if (extra != L.extraVideos.end()) {
                video = extra->second.frame;
            }
            for (const WindowRect& r : streamLitParts(m, video))
                parts.push_back({LitBy::pinned, plain(toScreen(r, H), m, false)});
        }
    }
    for (const WindowInfo& w : L.newsLit)
        if (!vanishes(w.id))
            parts.push_back({LitBy::news, plain(toScreen(w.bounds, H), w, false)});
    // Our own windows are backed and stay lit whatever action the scene holds for them.
    for (const WindowInfo& o : sceneOwnOccluders())
        parts.push_back({LitBy::spot, plain(toScreen(o.bounds, H), o, true)});
    for (const LitEdgeRegion& r : screenEdges().litRegions())
        parts.push_back({LitBy::edge, plain(r.rect, placeholderWindow(), edgeRegionBacked(r.key))});
    // The places of vanishing windows are also opened in the black; applyLitScene hands the same
    // rectangles to showCustomCovers.
    for (const Rect& c : customCoverRects())
        parts.push_back({LitBy::edge, plain(c, placeholderWindow(), false)});

    reveals.insert(reveals.end(), parts.begin(), parts.end());
    return reveals;
}

} // namespace nokto
