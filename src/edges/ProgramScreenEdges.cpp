// The hub's side of the screen edges: the pointer step over the black, the lowered bands of the covered
// displays, the launcher shortcut, the screenshot hold and the keys typed while black.
#include "edges/ProgramScreenEdges.h"

#include "common/Log.h"
#include "edges/ScreenshotKeys.h"
#include "edges/SystemInterfaceNames.h"

#include <algorithm>

namespace nokto {

namespace {

constexpr double captureLimit = 30;

bool anyKeyStartsWith(const LitRegions& lit, std::initializer_list<const char*> prefixes) {
    return std::any_of(lit.begin(), lit.end(), [&](const auto& entry) {
        return std::any_of(prefixes.begin(), prefixes.end(), [&](const char* p) { return entry.first.starts_with(p); });
    });
}

bool isScreenshotApp(const RunningApp& app) {
    return SystemInterfaceNames::isScreenshotTool(app.name) || SystemInterfaceNames::isScreenshotTool(app.bundleId);
}

} // namespace

ProgramScreenEdges::ProgramScreenEdges(const Platform& platform)
    : m_platform(platform),
      m_edges({platform.clock, platform.screens, platform.windowList, platform.workspace, platform.input, m_dockSettings}) {}

// The callback registered in connect() captures this, so the subscription must end before the
// object does.
ProgramScreenEdges::~ProgramScreenEdges() {
    if (m_spaceObserver)
        m_platform.workspace.unsubscribe(*m_spaceObserver);
}

// The shortcut reaches the edges through the key handlers; a switch to another workspace makes the last
// snapshot of the system's windows stale.
void ProgramScreenEdges::connect() {
    if (m_spaceObserver)
        return;
    m_spaceObserver = m_platform.workspace.onEvent([this](WorkspaceEvent event, const std::optional<RunningApp>&) {
        if (event == WorkspaceEvent::activeSpaceChanged)
            m_edges.activeSpaceChanged();
    });
}

// --- Pointer ------------------------------------------------------------------------------------------------

void ProgramScreenEdges::revealEdgeAtPointer(WallTime now) {
    if (!m_hub)
        return;
    EdgesHub& hub = *m_hub;
    // An outermost scene transaction reads its own snapshot, so the step inside it finds a scene open.
    if (!hub.hasWindowScene() && hub.isBlackShown()) {
        // The inner check keeps the recursion to one level: if no scene opened, the step is
        // dropped, where an unconditional call would land here again and ask for another scene
        // without end.
        hub.inWindowScene([this, now] {
            if (m_hub->hasWindowScene())
                revealEdgeAtPointer(now);
        });
        return;
    }
    const std::vector<EdgeScreen> covered = Edges::edgeScreens(hub.coveredScreens());
    // Without live focus exits only a running screenshot hold refreshes the edges, with rested
    // passed as true and the bands left alone. Once the hold is over, whatever is still lit or in
    // use is reset and laid out again.
    if (!hub.focusExitsLive()) {
        if (captureRunning(m_platform.clock.uptime())) {
            if (m_edges.refreshAtPointer(covered, now, hub.sceneSystemRecords(), true))
                hub.applyLitScene();
        } else if (edgeRevealed() || m_edges.systemUIInUse()) {
            reset();
            hub.applyLitScene();
        }
        return;
    }
    const bool rested = hub.rested();
    bool edgeChanged = m_edges.refreshAtPointer(covered, now, hub.sceneSystemRecords(), rested);
    const Point pointer = m_platform.input.pointerLocation();
    const bool onCanvas = hub.pointOnSystemCanvas(pointer);
    if (m_edges.launcherOrMenuActive() || onCanvas)
        hub.forgetLastRealKey();
    // The call stands left of the || so that it runs even when edgeChanged is already true;
    // swapped, freshly hovered spots would not be dropped after an edge change.
    if (anyKeyStartsWith(m_edges.fields.state.lit, {"dock:", "launcher:"}) ||
        anyKeyStartsWith(m_edges.fields.screenshotLit, {"dock:", "launcher:"}) || onCanvas)
        edgeChanged = hub.dropFreshlyHoveredSpots(now) || edgeChanged;
    // Computed before the test below, so the bands reach the hub even when edgeChanged alone
    // already calls for a new layout.
    const bool bandsChanged = recomputeBands(now);
    if (bandsChanged || edgeChanged)
        hub.applyLitScene();
}

bool ProgramScreenEdges::updateDockHold(Point pointer) { return m_edges.updateDockHold(pointer); }
bool ProgramScreenEdges::refreshState(WallTime now, Point pointer) { return m_edges.refreshEdgesState(now, pointer); }

void ProgramScreenEdges::reset() { m_edges.reset(); }

std::vector<LitEdgeRegion> ProgramScreenEdges::litRegions() {
    std::vector<LitEdgeRegion> out;
    for (const auto& [key, region] : m_edges.fields.state.lit)
        out.push_back({key, region.rect});
    for (const auto& [key, region] : m_edges.fields.screenshotLit)
        out.push_back({key, region.rect});
    return out;
}

bool ProgramScreenEdges::edgeRevealed() {
    return !m_edges.fields.state.lit.empty() || !m_edges.fields.screenshotLit.empty();
}

// --- Lowered bands ------------------------------------------------------------------------------------------

// In a plain Away black-out, see-through, or a mode's away black no band is lowered.
bool ProgramScreenEdges::bandsAllowed() {
    return m_hub && m_hub->isBlackShown() && m_hub->focusExitsLive() && !m_hub->bandsHeldUp();
}

// Asks watchSystemUI for a band on each covered screen, derives holes and levels from the bands
// found and hands them to the hub. When bands are not allowed the maps stay empty and are still
// handed over, so no earlier level lingers there. The result tells whether bands or holes differ
// from the last call.
bool ProgramScreenEdges::recomputeBands(WallTime now) {
    if (!m_hub)
        return false;
    std::map<std::uint32_t, LoweredScreenBand> bands;
    std::vector<ScreenInfo> covered;
    if (bandsAllowed()) {
        covered = m_hub->coveredScreens();
        const Point pointer = m_platform.input.pointerLocation();
        const bool rested = m_hub->rested();
        for (const ScreenInfo& screen : covered)
            if (auto band = m_edges.watchSystemUI(Edges::screen(screen), rested, now, pointer))
                bands[screen.displayNumber] = *band;
    }
    LitRegions lit = m_edges.fields.state.lit;
    // insert keeps entries already present, so for a key in both maps the state.lit region wins.
    lit.insert(m_edges.fields.screenshotLit.begin(), m_edges.fields.screenshotLit.end());
    std::map<std::uint32_t, std::vector<Rect>> holes;
    std::map<std::uint32_t, BandLevel> levels;
    std::vector<std::pair<Rect, BandLevel>> coverLevels;
    for (const ScreenInfo& screen : covered) {
        const auto band = bands.find(screen.displayNumber);
        if (band == bands.end())
            continue;
        const LoweredScreenBand& b = band->second;
        holes[screen.displayNumber] =
            EdgeGeometry::suppressedHoles(Edges::screen(screen).id, b.coversDock, b.coversLauncher, b.coversMenu, lit);
        levels[screen.displayNumber] = BandLevel{b.level, b.menuHeight};
        coverLevels.push_back({screen.frame, BandLevel{b.level, b.menuHeight}});
    }
    EdgeState& f = m_edges.fields;
    const bool changed = !(bands == f.lastLoweredBands) || !(holes == f.lastSuppressedHoles);
    f.lastLoweredBands = bands;
    f.lastSuppressedHoles = holes;
    m_hub->setLoweredBands(levels, holes, coverLevels);
    return changed;
}

// --- Launcher shortcut and typing ---------------------------------------------------------------------------

bool ProgramScreenEdges::noteCommandSpace(std::uint16_t keyCode, std::uint32_t modifiers, bool isRepeat) {
    // True means the chord was recognised while the black is shown with live exits, even for a
    // repeat or a press that commandSpaceSeen drops as too soon.
    if (!isCommandSpace(keyCode, modifiers) || !m_hub || !m_hub->isBlackShown() || !m_hub->focusExitsLive())
        return false;
    if (!isRepeat)
        commandSpaceSeen();
    return true;
}

void ProgramScreenEdges::commandSpaceSeen() {
    const WallTime now = m_platform.clock.now();
    if (!m_hub || !m_hub->isBlackShown() || !m_hub->focusExitsLive())
        return;
    const WallTime last = m_hub->lastLauncherPress();
    // A press reported again within 0.25 s is dropped: after one at 100.0, 100.1 is ignored and
    // 100.25 counts. The first test matters when the wall clock was set back: the difference is
    // then negative, and without it presses would be ignored until the clock caught up.
    if (last <= now && now - last < 0.25)
        return;
    m_hub->setLastLauncherPress(now);
    m_edges.beginSearchPanelProbe(now);
    handleLauncherShortcut();
}

// The launcher opens where the program cannot see it yet: the band of its screen is lowered at once.
void ProgramScreenEdges::handleLauncherShortcut() {
    recomputeBands(m_platform.clock.now());
    m_hub->applyLitScene();
}

bool ProgramScreenEdges::launcherOrMenuActive() { return m_edges.launcherOrMenuActive(); }

bool ProgramScreenEdges::typedWithinASecond() {
    // The launcher watch is measured in wall time and the last key in uptime, so each must be
    // compared with its own clock.
    if (m_edges.fields.state.menuNavigationActive || m_edges.fields.launcherWatch.isActive(m_platform.clock.now()))
        return false;
    return m_hub && m_platform.clock.uptime() - m_hub->lastRealKey() < 1;
}

void ProgramScreenEdges::handleScreenshotKeys(std::uint16_t keyCode, std::uint32_t modifiers, bool isRepeat) {
    if (!m_hub || !m_hub->isBlackShown() || !m_hub->focusExitsLive())
        return;
    if (isScreenshotChord(keyCode, modifiers)) {
        if (!isRepeat)
            screenshotKeysHold();
        return;
    }
    // Other keys belong to a launcher or a menu while one is in use; otherwise the hub's key step lights the
    // window typed into, through the modes.
}

// Notes covered input when the front window's centre lies on a scoped frame. There are three
// cases: a given window of this program, another program in front, or this program active. An
// unknown frame counts as covered in the last two, but not for a given window.
void ProgramScreenEdges::frontAppOnCoveredScreen(std::optional<std::uint32_t> window) {
    if (!m_hub || !m_hub->inputScoped())
        return;
    EdgesHub& hub = *m_hub;
    const Seconds now = m_platform.clock.uptime();
    const std::vector<Rect> frames = hub.scopedFrames();
    auto onCovered = [&](const Rect& frame) {
        const Point centre{frame.midX(), frame.midY()};
        return std::any_of(frames.begin(), frames.end(), [&](const Rect& f) { return EdgeGeometry::containsClosed(f, centre); });
    };
    if (window) {
        const auto frame = hub.ownWindowFrame(window);
        if (frame && onCovered(*frame))
            hub.noteCoveredInput(now);
        return;
    }
    if (!hub.ownAppActive()) {
        EdgesHub::FrontOnCovered answer = hub.frontOnCovered();
        // The stored answer is reused for half a second, which spares a window lookup on each
        // call: one from 10.0 still serves at 10.5 and is replaced at 10.6.
        if (now - answer.at > 0.5) {
            std::optional<std::int32_t> pid;
            if (const auto front = m_platform.workspace.frontmostApp())
                pid = front->pid;
            else
                pid = hub.lastFrontApp();
            bool on = true;
            if (pid)
                if (const auto frame = hub.firstWindowFrameOf(*pid))
                    on = onCovered(*frame);
            answer = {now, on};
            hub.setFrontOnCovered(answer);
        }
        if (answer.on)
            hub.noteCoveredInput(now);
        return;
    }
    const auto own = hub.ownWindowFrame(std::nullopt);
    if (!own || onCovered(*own))
        hub.noteCoveredInput(now);
}

// --- Screenshot hold ----------------------------------------------------------------------------------------

bool ProgramScreenEdges::captureRunning(Seconds now) const {
    // Needs m_hub to be set. Both limits apply: with a start at 100 and an end pushed to 140, the
    // hold still runs at 129 and is over at 130.
    const auto start = m_hub->captureStart();
    return start && now < m_hub->captureUntil() && now - *start < captureLimit;
}

void ProgramScreenEdges::screenshotKeysHold() {
    if (!m_hub)
        return;
    const Seconds now = m_platform.clock.uptime();
    const bool shown = m_hub->isBlackShown();
    // A hold cut off by captureLimit can still have captureUntil ahead, and setScreenshotToolOpen
    // would then keep the old start. Setting it here gives the new press a fresh limit.
    if (shown && !captureRunning(now))
        m_hub->setCaptureStart(now);
    setScreenshotToolOpen(2);
    if (shown)
        logLine("screenshot keys: the black stays");
}

void ProgramScreenEdges::setScreenshotToolOpen(Seconds seconds) {
    if (!m_hub)
        return;
    const Seconds now = m_platform.clock.uptime();
    // The start moves here only once the previous end has passed and no tool is open, so repeated
    // extensions do not push back the 30-second ceiling.
    if (now >= m_hub->captureUntil() && !m_edges.fields.captureToolOpen)
        m_hub->setCaptureStart(now);
    // The later end wins: after the keys set 102 at uptime 100, a tool update at 100.5 asking for
    // 101.1 leaves 102 in place.
    m_hub->setCaptureUntil(std::max(m_hub->captureUntil(), now + seconds));
}

std::vector<std::int32_t> ProgramScreenEdges::captureToolProcesses() {
    std::vector<std::int32_t> pids;
    m_platform.workspace.forEachRunningApp([&](const RunningApp& app) {
        if (isScreenshotApp(app))
            pids.push_back(app.pid);
    });
    return pids;
}

// Clears any hold and records whether a tool is already open. With captureToolOpen true, later
// updateScreenshotTool calls still extend captureUntil but set no start, so captureRunning stays
// false until the screenshot keys set one or the tool closes and opens again.
void ProgramScreenEdges::noteScreenshotToolAtBlackOut() {
    if (!m_hub)
        return;
    const bool open = !captureToolProcesses().empty();
    m_hub->setCaptureStart(std::nullopt);
    m_hub->setCaptureUntil(distantPast);
    m_edges.fields.captureToolOpen = open;
    if (open)
        logLine("screenshot tool already open at the black-out: no hold, a touch lifts the black");
}

void ProgramScreenEdges::updateScreenshotTool() {
    if (!m_hub)
        return;
    EdgeState& f = m_edges.fields;
    // Closing clears the flag but does not cut the hold, which runs on to captureUntil: 0.6 s
    // after the last update, unless a longer one was asked for.
    if (captureToolProcesses().empty()) {
        if (f.captureToolOpen) {
            f.captureToolOpen = false;
            logLine("screenshot tool closed: a touch lifts the black again");
        }
        return;
    }
    // A newly seen tool gets its own 30 seconds, even inside a hold the keys began. The flag is
    // raised only further down, so this test and the log line run once per opening.
    if (!f.captureToolOpen)
        m_hub->setCaptureStart(m_platform.clock.uptime());
    setScreenshotToolOpen(0.6);
    if (!f.captureToolOpen) {
        f.captureToolOpen = true;
        logLine("screenshot tool open: the black stays");
    }
}

} // namespace nokto
