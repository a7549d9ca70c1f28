// The screen-edge state: screens as the edge code sees them, the dock preferences, the "edge: pointer"
// line, the pointer step over the black with the dock and menu sliding, the click tests, the launcher
// shortcut's probe, and the band of one covered screen.
#include "edges/Edges.h"

#include "common/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace nokto {

using namespace EdgeGeometry;

namespace {

// Callers end the prefix with a colon, so that screen 1 does not match the keys of screen 12.
bool anyKeyStartsWith(const LitRegions& lit, const std::string& prefix) {
    return std::any_of(lit.begin(), lit.end(), [&](const auto& entry) { return entry.first.starts_with(prefix); });
}

// Whether the point lies within `distance` of the screen's side on the dock edge.
bool nearDockEdge(DockEdge edge, const Rect& f, Point p, double distance, bool strict) {
    // The test is one-sided: a point beyond the edge counts as near too, and so does any point
    // along its length. slideDock therefore ties the pointer to the screen before asking.
    switch (edge) {
    case DockEdge::left:
        return strict ? p.x < f.minX() + distance : p.x <= f.minX() + distance;
    case DockEdge::right:
        return strict ? p.x > f.maxX() - distance : p.x >= f.maxX() - distance;
    case DockEdge::bottom:
        break;
    }
    return strict ? p.y < f.minY() + distance : p.y <= f.minY() + distance;
}

// The dock strip of a frame grown 6 pt across the edge and kept on the frame.
Rect grownStrip(DockEdge edge, const Rect& frame) {
    Rect strip = edgeStrip(edge, frame);
    // For a bottom dock on a frame at the origin the strip covers y 0 to 2, grows to -6 to 8 and
    // is clipped to 0 to 8. The result is a band 8 pt deep on the frame's inner side.
    strip = edge == DockEdge::bottom ? strip.insetBy(0, -6) : strip.insetBy(-6, 0);
    return clipped(strip, frame);
}

std::string decimal(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

} // namespace

// --- Screens ------------------------------------------------------------------------------------------------

EdgeScreen Edges::screen(const ScreenInfo& info) {
    EdgeScreen s;
    s.displayNumber = info.displayNumber;
    // Region keys and slide targets are matched by this id, so it must differ between screens. A
    // display without a number takes its id from its frame, which means that the id changes when
    // the frame does.
    s.id = info.displayNumber != 0 ? std::to_string(info.displayNumber)
                                   : "frame:(" + decimal(info.frame.x) + ", " + decimal(info.frame.y) + ", " +
                                         decimal(info.frame.width) + ", " + decimal(info.frame.height) + ")";
    s.frame = info.frame;
    s.menuHeight = menuBarHeight(info.frame, info.visibleFrame);
    return s;
}

std::vector<EdgeScreen> Edges::edgeScreens(const std::vector<ScreenInfo>& screens) {
    std::vector<EdgeScreen> out;
    out.reserve(screens.size());
    for (const ScreenInfo& info : screens)
        out.push_back(screen(info));
    return out;
}

std::vector<EdgeScreen> Edges::allScreens() const { return edgeScreens(m_s.screens.screens()); }

double Edges::referenceHeight() const {
    const auto screens = m_s.screens.screens();
    return screens.empty() ? 0 : screens.front().frame.maxY();
}

// --- Dock preferences ---------------------------------------------------------------------------------------

void Edges::readDockPreferences(double now) {
    // Settings are read again after 2 s at the earliest, or at once if the clock has gone
    // backwards. The initial time lies in the distant past, so the first call does read.
    if (now >= fields.dockPreferencesAt && now - fields.dockPreferencesAt < 2)
        return;
    applyDockPreferences(m_s.dockSettings.read());
    fields.dockPreferencesAt = now;
}

void Edges::applyDockPreferences(const Value& p) {
    // With an empty value the defaults below give a dock that does not hide, an edge taken from
    // its panels, no growth and a reach of 40.
    const bool autohide = p["autohide"].asBool().value_or(false);
    const std::optional<std::string> orientation = p["orientation"].asString();
    // Without a stated orientation the dock's edge is the one its own window sits on (its strut's side).
    DockEdge edge = orientation ? DockEdge::bottom : dockEdgeOfPanels();
    if (orientation == "left")
        edge = DockEdge::left;
    else if (orientation == "right")
        edge = DockEdge::right;
    const bool magnification = p["magnification"].asBool().value_or(false);
    const double tileSize = p["tilesize"].isNumber() ? *p["tilesize"].asDouble() : 48;
    // Growth is how far a magnified icon rises above its normal size. Tiles of 48 growing to 96
    // give 48, and so a reach of 88; without a stated large size 128 is assumed, which gives 80
    // and 120. With magnification off the reach stays 40.
    double growth = 0;
    if (p["largesize"].isNumber())
        growth = magnification ? std::max(*p["largesize"].asDouble() - tileSize, 0.0) : 0;
    else if (magnification && 128 - tileSize >= 0)
        growth = 128 - tileSize;
    fields.dockEdge = edge;
    // An empty optional stands for a dock that does not hide. The rest of the class tests this
    // field instead of a separate flag, and slideDock dereferences it on that understanding.
    fields.hiddenDockEdge = autohide ? std::optional<DockEdge>(edge) : std::nullopt;
    fields.dockReach = growth + 40;
    fields.hiddenMenuBar = p["hideMenuBar"].asBool().value_or(false);
}

DockEdge Edges::dockEdgeOfPanels() const {
    const std::vector<EdgeScreen> all = allScreens();
    // This works from the last snapshot, which is why refreshAtPointer and updateDockHold read the
    // system windows before the dock preferences. The first panel that meets a screen decides.
    for (const SystemWindow& panel : currentDockPanels(all)) {
        for (const EdgeScreen& s : all) {
            if (!panel.rect.intersects(s.frame))
                continue;
            const Rect& r = panel.rect;
            const Rect& f = s.frame;
            // The shape matters as well as the position: a tall dock on the left or right may
            // reach down to the bottom edge, and must not be taken for a bottom dock.
            if (r.minY() <= f.minY() + 2 && r.width >= r.height)
                return DockEdge::bottom;
            if (r.minX() <= f.minX() + 2)
                return DockEdge::left;
            if (r.maxX() >= f.maxX() - 2)
                return DockEdge::right;
            return DockEdge::bottom;
        }
    }
    return DockEdge::bottom;
}

// --- The "edge: pointer" line -------------------------------------------------------------------------------

void Edges::logEdgeState(const std::vector<EdgeScreen>& screens, const std::vector<SystemWindow>& dockPanels, Point p) {
    std::string where = "off the edges";
    for (const EdgeScreen& s : allScreens()) {
        const Rect& f = s.frame;
        if (containsClosed(grownBy(f, 1), p) &&
            (p.y >= f.maxY() - 2 || p.y <= f.minY() + 2 || p.x <= f.minX() + 2 || p.x >= f.maxX() - 2)) {
            where = "at an edge of screen " + s.id;
            break;
        }
    }
    (void)screens;
    auto joined = [](const std::vector<SystemWindow>& windows) {
        std::string out;
        for (const SystemWindow& w : windows)
            out += (out.empty() ? "" : " + ") + rectText(w.rect);
        return out.empty() ? std::string("none") : out;
    };
    const std::size_t canvases = dockCanvases(fields.snapshotSystemWindows, allScreens(), EdgeLevels::dock).size();
    std::string holes;
    for (const auto& [key, region] : fields.state.lit) {
        // The kind is the part before the first colon, so menu-popup:1:77 is logged as menu-popup.
        const std::size_t colon = key.find(':');
        holes += (holes.empty() ? "" : ", ") + key.substr(0, colon) + " " + rectText(region.rect);
    }
    const std::string line = "edge: pointer " + where + "; Dock: " + joined(dockPanels) + " (screen-sized canvases " +
                             std::to_string(canvases) + ", AX sample none, auto-hide " +
                             (fields.hiddenDockEdge ? "true" : "false") + ", reach " +
                             std::to_string(static_cast<long long>(fields.dockReach)) + "); launcher: " +
                             joined(fields.snapshotLaunchers) + "; holes: " + (holes.empty() ? "none" : holes);
    // The line is written only when its text differs from the last one. Rectangles are logged in
    // whole points, so shifts that leave those numbers alone add nothing to the log.
    if (line == fields.lastEdgeLog)
        return;
    fields.lastEdgeLog = line;
    logLine(line);
}

// --- Pointer ------------------------------------------------------------------------------------------------

std::vector<SystemWindow> Edges::currentDockPanels(const std::vector<EdgeScreen>& all) const {
    // This is the plain snapshot without the 0.3 s hold. Callers that need panels to survive a gap
    // pass the result through DockHold.
    return DockPanels::panels(fields.snapshotSystemWindows, all, EdgeLevels::dock);
}

bool Edges::refreshAtPointer(const std::vector<EdgeScreen>& covered, double now,
                             const std::optional<Value::Array>& systemRecords, bool rested) {
    const Point p = m_s.input.pointerLocation();
    const std::vector<EdgeScreen> all = allScreens();
    // Kept for updateDockHold and refreshEdgesState, which are given just a point and rely on the
    // screens of the latest pointer step.
    fields.coveredScreens = covered;
    // Far means that the pointer is in no covered screen's outer 160 pt. On a 1920 by 1080 screen
    // the point (960, 540) is far and (100, 540) is not; a pointer away from the covered screens
    // is far as well.
    const bool far = std::none_of(covered.begin(), covered.end(), [&](const EdgeScreen& s) {
        return containsClosed(grownBy(s.frame, 1), p) && !containsClosed(s.frame.insetBy(160, 160), p);
    });
    const LitRegions before = fields.screenshotLit;
    const bool launcherActive = fields.launcherWatch.isActive(now);
    // Records that were handed in are taken before the early return, so that what they change is
    // noticed. Without them the window read waits until after it, and an idle pointer in the
    // middle of a screen costs no read.
    if (systemRecords)
        readSystemWindows(all, now, systemRecords);
    const bool unchanged = fields.screenshotLit == before;
    // The id is checked along with the deadline: an expired slide whose screen is still set needs
    // one more full step, in which slideDock can clear it.
    const bool dockStill = fields.dockSlidingUntil <= now && !fields.dockSlidingScreenID;
    const bool menuStill = fields.menuSlidingUntil <= now && !fields.menuSlidingScreenID;
    // The step may be skipped only if nothing is left to run out. A lit region, for example, has
    // to go on to the update below even with the pointer far away, or its linger would not end.
    if (far && unchanged && fields.state.lit.empty() && fields.screenshotLit.empty() && !fields.state.interactionActive &&
        !launcherActive && dockStill && rested == fields.lastRested && menuStill &&
        (rested || !menuBarHidden() || fields.snapshotMenuBarScreens.empty()))
        return false;

    if (!systemRecords)
        readSystemWindows(all, now, std::nullopt);
    readDockPreferences(now);
    const std::vector<SystemWindow> panels = currentDockPanels(all);
    const bool canvases = !dockCanvases(fields.snapshotSystemWindows, all, EdgeLevels::dock).empty();
    const std::vector<SystemWindow> held = fields.dockHold.update(panels, canvases, now);
    fields.lastRested = rested;

    // Looked up among all screens, not just the covered ones, so that a pointer on an uncovered
    // neighbour is not credited to a covered screen at their common edge.
    const std::optional<std::string> pointerScreen = screenIDAt(all, p);
    EdgeReveal::Input in;
    in.screens = covered;
    in.dockPanels = held;
    in.menus = fields.snapshotMenus;
    in.hiddenDockEdge = fields.hiddenDockEdge;
    in.now = now;
    in.pointerScreenID = pointerScreen;
    in.launchers = fields.snapshotLaunchers;
    in.point = p;
    in.reach = fields.dockReach;
    in.dockEdge = fields.dockEdge;
    in.rested = rested;
    // This comes before the slides, because slideDock and slideMenu prolong themselves from the
    // regions lit here.
    const bool regionsChanged = fields.state.update(in);

    if (rested || !fields.hiddenDockEdge) {
        fields.dockSlidingScreenID.reset();
        fields.dockSlidingUntil = distantPast;
    }
    if (rested) {
        fields.menuSlidingScreenID.reset();
        fields.menuSlidingUntil = distantPast;
    } else {
        if (fields.hiddenDockEdge)
            slideDock(covered, all, pointerScreen, p, now);
        if (menuBarHidden()) {
            slideMenu(covered, pointerScreen, p, now);
        } else {
            fields.menuSlidingScreenID.reset();
            fields.menuSlidingUntil = distantPast;
        }
    }
    logEdgeState(covered, held, p);
    return regionsChanged || !(fields.screenshotLit == before);
}

void Edges::slideDock(const std::vector<EdgeScreen>& covered, const std::vector<EdgeScreen>& all,
                      const std::optional<std::string>& pointerScreen, Point p, double now) {
    const DockEdge edge = *fields.hiddenDockEdge;
    const EdgeScreen* target = nullptr;
    bool near = false;
    for (const EdgeScreen& c : covered) {
        if (!pointerScreen || c.id != *pointerScreen || !dockEdgeIsOuter(c, edge, all))
            continue;
        // Within 16 pt of the edge a slide starts or is renewed. Between 16 and 120 pt it is
        // neither renewed nor cancelled and runs out by itself; farther away it ends at once. The
        // zone in between keeps the slide from flickering when the pointer wavers.
        if (!target && nearDockEdge(edge, c.frame, p, 16, false))
            target = &c;
        near = near || nearDockEdge(edge, c.frame, p, 120, false);
    }
    // With the pointer off the edge, a dock region that is still lit keeps the slide going. The
    // deadline is then renewed in each step until the region goes out.
    if (!target)
        for (const EdgeScreen& c : covered)
            if (anyKeyStartsWith(fields.state.lit, "dock:" + c.id + ":")) {
                target = &c;
                break;
            }
    if (target) {
        fields.dockSlidingScreenID = target->id;
        fields.dockSlidingUntil = now + 0.8;
    } else if (!near) {
        fields.dockSlidingScreenID.reset();
        fields.dockSlidingUntil = distantPast;
    }
}

void Edges::slideMenu(const std::vector<EdgeScreen>& covered, const std::optional<std::string>& pointerScreen, Point p,
                      double now) {
    const EdgeScreen* target = nullptr;
    bool inBand = false;
    for (const EdgeScreen& c : covered) {
        if (!pointerScreen || c.id != *pointerScreen)
            continue;
        const double top = c.frame.maxY();
        if (!target && p.y >= top - 6 && p.y <= top + 1)
            target = &c;
        // The zone that spares a running slide is at least 56 pt deep: a menu height of 30 gives
        // 46 and is raised to 56, while 50 gives 66. A new slide needs the top 6 pt.
        inBand = inBand || (p.y >= top - std::max(c.menuHeight + 16, 56.0) && p.y <= top + 1);
    }
    // Besides lit strips and popups, a menu bar that the snapshot lists for a covered screen also
    // counts as a reason to go on.
    if (!target)
        for (const EdgeScreen& c : covered)
            if (fields.state.lit.count("menu:" + c.id) || anyKeyStartsWith(fields.state.lit, "menu-popup:" + c.id + ":") ||
                fields.snapshotMenuBarScreens.count(c.id)) {
                target = &c;
                break;
            }
    if (target) {
        fields.menuSlidingScreenID = target->id;
        fields.menuSlidingUntil = now + 0.8;
    } else if (!inBand) {
        fields.menuSlidingScreenID.reset();
        fields.menuSlidingUntil = distantPast;
    }
}

bool Edges::launcherRevealOnScreen(const std::vector<EdgeScreen>& screens, double now, Point point) const {
    // Once launcher windows are known they alone decide, and the shortcut watch is not asked. The
    // point has to be within 8 pt of one or on the screen that holds its centre.
    if (!fields.snapshotLaunchers.empty()) {
        const std::optional<std::string> under = screenIDAt(screens, point);
        for (const SystemWindow& l : fields.snapshotLaunchers) {
            if (containsClosed(grownBy(l.rect, 8), point))
                return true;
            if (under && under == screenIDAt(screens, {l.rect.midX(), l.rect.midY()}))
                return true;
        }
        return false;
    }
    if (!fields.launcherWatch.isActive(now))
        return false;
    // The id is checked for a value first, since two empty optionals compare equal and a point on
    // no screen would match an unknown opening screen.
    return fields.launcherOpeningScreenID && fields.launcherOpeningScreenID == screenIDAt(screens, point);
}

// Tells whether a point belongs to the interface at the edges, by playing through a pointer step
// there. The snapshot and the preferences are refreshed for real; the hold and the reveal are
// worked on as copies, so that asking does not start, renew or end a dwell or linger.
bool Edges::updateDockHold(Point point) {
    const double now = m_s.clock.now();
    const std::vector<EdgeScreen> all = allScreens();
    readSystemWindows(all, now, std::nullopt);
    for (const auto& [key, region] : fields.screenshotLit)
        if (containsClosed(grownBy(region.rect, 16), point))
            return true;
    if (launcherRevealOnScreen(all, now, point))
        return true;
    readDockPreferences(now);
    const bool canvases = !dockCanvases(fields.snapshotSystemWindows, all, EdgeLevels::dock).empty();
    DockHold hold = fields.dockHold;
    EdgeReveal copy = fields.state;
    // The launchers are left out on purpose of this input: EdgeReveal turns menu navigation on for
    // any launcher, and hitTest would then accept each point on the desktop.
    // launcherRevealOnScreen has answered for them above.
    EdgeReveal::Input in;
    in.screens = fields.coveredScreens;
    in.dockPanels = hold.update(currentDockPanels(all), canvases, now);
    in.menus = fields.snapshotMenus;
    in.hiddenDockEdge = fields.hiddenDockEdge;
    in.now = now;
    in.pointerScreenID = screenIDAt(all, point);
    in.point = point;
    in.reach = fields.dockReach;
    in.dockEdge = fields.dockEdge;
    in.rested = fields.lastRested;
    copy.update(in);
    return hitTest(copy.menuNavigationActive, copy.hitRegions, point);
}

// Tells whether a point lies where a hidden menu bar or dock is coming in or already stands. It
// works on the last snapshot and does not read the windows itself, though it may refresh the
// preferences.
bool Edges::refreshEdgesState(double now, Point point) {
    const std::vector<EdgeScreen> all = allScreens();
    if (launcherRevealOnScreen(all, now, point))
        return true;
    readDockPreferences(now);
    // While rested, just the launcher test above can answer yes.
    if (fields.lastRested)
        return false;
    const std::optional<std::string> under = screenIDAt(all, point);
    const EdgeScreen* c = nullptr;
    for (const EdgeScreen& s : fields.coveredScreens)
        if (under && s.id == *under)
            c = &s;
    if (c && menuBarHidden()) {
        const double top = c->frame.maxY();
        if (point.y >= top - 6 && point.y <= top + 1)
            return true;
        const bool sliding = fields.menuSlidingUntil > now && fields.menuSlidingScreenID == c->id;
        // As long as the bar is sliding in or shown, its whole height counts with 4 pt below it:
        // with the top at 1080 and a height of 30, y from 1046 up to 1081.
        if ((sliding || fields.snapshotMenuBarScreens.count(c->id)) && point.y >= top - c->menuHeight - 4 &&
            point.y <= top + 1)
            return true;
    }
    if (!fields.hiddenDockEdge)
        return false;
    const DockEdge edge = *fields.hiddenDockEdge;
    if (c && dockEdgeIsOuter(*c, edge, all) && containsClosed(grownStrip(edge, c->frame), point))
        return true;
    // Without a canvas or a running slide the panels of a hidden dock are ignored, even if the
    // snapshot still lists them.
    if (!dockCanvases(fields.snapshotSystemWindows, all, EdgeLevels::dock).empty() || fields.dockSlidingUntil > now) {
        for (const SystemWindow& panel : currentDockPanels(all)) {
            for (const EdgeScreen& s : all) {
                if (!panel.rect.intersects(s.frame))
                    continue;
                const Rect wide = widenTowardInterior(panel.rect, fields.dockEdge, fields.dockReach, s.frame);
                if (containsClosed(clipped(wide, s.frame), point))
                    return true;
                // A panel is judged against the first screen it meets and no other.
                break;
            }
        }
    }
    return false;
}

void Edges::reset() {
    // Dock preferences, probe fields and the last log lines are left as they are. Emptying the
    // snapshot clock makes its next shouldRead accept, even within 1/30 s of the last read.
    EdgeState& f = fields;
    f.state = EdgeReveal{};
    f.snapshotClock.readAt.reset();
    f.launcherWatch = LauncherWatch{};
    f.launcherOpeningScreenID.reset();
    f.dockHold = DockHold{};
    f.screenshotLit.clear();
    f.screenshotPanelSeen.clear();
    f.screenshotHoveredAt = distantPast;
    f.draggingScreenshot = false;
    f.activeCaptureOverlay = false;
    f.dockSlidingScreenID.reset();
    f.dockSlidingUntil = distantPast;
    f.menuSlidingScreenID.reset();
    f.menuSlidingUntil = distantPast;
    f.lastRested = false;
    f.launcherPIDs.clear();
    f.launcherIdentityAt = distantPast;
    f.snapshotSystemWindows.clear();
    f.snapshotLaunchers.clear();
    f.snapshotMenus.clear();
    f.snapshotMenuBarScreens.clear();
    f.coveredScreens.clear();
}

// --- Launcher shortcut and activity -------------------------------------------------------------------------

void Edges::beginSearchPanelProbe(double now) {
    logLine("edge: Command-Space seen; looking for the search panel (launcher)");
    fields.launcherWatch.shortcutAt = now;
    const std::vector<EdgeScreen> all = allScreens();
    // launcherLevel goes by this screen until launcher windows turn up. A pointer on no screen
    // falls back to the first one.
    fields.launcherOpeningScreenID = screenIDAt(all, m_s.input.pointerLocation());
    if (!fields.launcherOpeningScreenID && !all.empty())
        fields.launcherOpeningScreenID = all.front().id;
    fields.probeUntil = now + LauncherWatch::shortcutWindow;
    fields.probeKnown = fields.aboveNormalIDs;
    fields.probeFound = 0;
    fields.lastSearchLog.clear();
    fields.launcherIdentityAt = distantPast;
    fields.snapshotClock.readAt.reset();
}

bool Edges::launcherOrMenuActive() const {
    return fields.state.menuNavigationActive || fields.launcherWatch.isActive(m_s.clock.now());
}

bool Edges::systemUIInUse() const {
    const double now = m_s.clock.now();
    if (fields.state.interactionActive || fields.launcherWatch.isActive(now))
        return true;
    // A dock on its way in counts as used before any region is lit, but not while rested.
    return !fields.lastRested && now < fields.dockSlidingUntil;
}

// --- Lowered band -------------------------------------------------------------------------------------------

std::optional<LoweredScreenBand> Edges::watchSystemUI(const EdgeScreen& s, bool rested, double now, Point pointer) {
    const std::vector<EdgeScreen> all = allScreens();
    const std::optional<std::string> pointerScreen = screenIDAt(all, pointer);
    const int dockLevel = EdgeLevels::dock;
    const int menuLevel = EdgeLevels::mainMenu;
    // The opening screen is passed on only while the watch is active; otherwise an abandoned
    // shortcut would keep that screen's black lowered.
    const std::optional<std::string> launcherScreen =
        fields.launcherWatch.isActive(now) ? fields.launcherOpeningScreenID : std::nullopt;
    const std::optional<int> launcher =
        launcherLevel(s, fields.snapshotLaunchers, fields.snapshotSystemWindows, launcherScreen, dockLevel);
    readDockPreferences(now);

    const bool dockLit = anyKeyStartsWith(fields.state.lit, "dock:" + s.id + ":");
    // A lit dock lowers the band in any case. The pointer at the strip, a slide and a canvas count
    // only for a hidden dock and not while rested.
    bool coversDock = dockLit;
    if (fields.hiddenDockEdge && !rested) {
        const DockEdge edge = *fields.hiddenDockEdge;
        const Rect strip = grownStrip(edge, s.frame);
        const bool atStrip = pointerScreen == s.id && dockEdgeIsOuter(s, edge, all) && !strip.isEmpty() &&
                             containsClosed(strip, pointer);
        const bool sliding = fields.dockSlidingUntil > now && fields.dockSlidingScreenID == s.id;
        // Only this screen is passed, so a canvas on another display does not lower the black
        // here.
        const bool canvases = !dockCanvases(fields.snapshotSystemWindows, {s}, dockLevel).empty();
        coversDock = dockLit || atStrip || sliding || canvases;
    }

    const bool menuLit = fields.state.lit.count("menu:" + s.id) || anyKeyStartsWith(fields.state.lit, "menu-popup:" + s.id + ":");
    bool coversMenu = menuLit;
    if (!menuLit && menuBarHidden() && !rested) {
        const bool atTop = pointerScreen == s.id && pointer.y >= s.frame.maxY() - 6 && pointer.y <= s.frame.maxY() + 1;
        const bool sliding = fields.menuSlidingUntil > now && fields.menuSlidingScreenID == s.id;
        coversMenu = atTop || sliding || fields.snapshotMenuBarScreens.count(s.id) > 0;
    }

    if (!launcher && !coversDock && !coversMenu)
        return std::nullopt;
    LoweredScreenBand band;
    // The three cases below take the minimum, and at least one applies after the return above, so
    // this start value does not get out. Dock and menu together give min(19, 23), that is 19; a
    // launcher at 22 with the menu gives 22. The lowest level wins because the black must lie
    // beneath each element it is to free.
    band.level = std::numeric_limits<int>::max();
    if (coversDock)
        band.level = std::min(band.level, std::max(dockLevel - 1, 1));
    if (launcher)
        band.level = std::min(band.level, *launcher);
    if (coversMenu)
        band.level = std::min(band.level, std::max(menuLevel - 1, 1));
    // With the menu in use no strip stays at the usual level, so its height is 0. Otherwise the
    // strip keeps the menu bar covered while the rest of the black goes down.
    band.menuHeight = coversMenu ? 0 : s.menuHeight;
    band.coversDock = coversDock;
    band.coversLauncher = launcher.has_value();
    band.coversMenu = coversMenu;
    return band;
}

} // namespace nokto
