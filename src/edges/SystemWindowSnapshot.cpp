// One read of the system's windows: docks and bars at the dock level, the bar along a display's top (the
// menu strip), open menus, launcher panels and the screenshot program's windows. Its capture overlay pauses
// the screenshot regions; a drag that starts near a screenshot region is followed with a box around the
// pointer; windows that appear after the launcher shortcut are reported once.
#include "edges/Edges.h"

#include "common/Log.h"
#include "edges/SystemInterfaceNames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace nokto {

using namespace EdgeGeometry;

// Working state of a single read. classifyWindow fills it record by record and the later steps
// consume it; what must outlast the read is copied into the fields. It refers to the caller's
// screens, so it must not outlive that call.
struct Edges::SnapshotPass {
    const std::vector<EdgeScreen>& screens;
    double now = 0;
    double referenceHeight = 0;
    std::int32_t ownPid = 0;
    std::map<std::int32_t, std::string> names;
    std::vector<SystemWindow> screenshotPanels;
    std::vector<std::string> probeLines;
    std::set<std::uint32_t> aboveNormal;
    bool captureOverlaySeen = false;
    LitRegions screenshots;

    // Y grows upwards here, so maxY is a display's top. With a menu height of 24 on a display from
    // 0 to 1080, a rectangle passes if its bottom is at 1054 or above, its height is at most 30
    // and its top is at most 1108.
    bool isMenuBarRect(const Rect& r) const {
        return std::any_of(screens.begin(), screens.end(), [&](const EdgeScreen& s) {
            const double h = std::min(s.menuHeight, s.frame.height);
            return r.intersects(s.frame) && r.minY() >= s.frame.maxY() - h - 2 && r.height <= h + 6 &&
                   r.maxY() <= s.frame.maxY() + h + 4;
        });
    }
    // Height may fall short by the menu height, taken as at least 44, plus 4: on a display 1080
    // high with a 24 high menu strip, 1032 is enough. Width may fall short by 2.
    bool isScreenSizedRect(const Rect& r) const {
        return std::any_of(screens.begin(), screens.end(), [&](const EdgeScreen& s) {
            return r.intersects(s.frame) && r.width >= s.frame.width - 2 &&
                   r.height >= s.frame.height - std::max(s.menuHeight, 44.0) - 4;
        });
    }
    bool intersectsAnyScreen(const Rect& r) const {
        return std::any_of(screens.begin(), screens.end(), [&](const EdgeScreen& s) { return r.intersects(s.frame); });
    }
};

namespace {

bool isUsableRect(const Rect& r) { return r.isFinite() && r.width > 0 && r.height > 0; }

// All four numbers must be present; one missing rejects the record rather than counting as zero.
std::optional<WindowRect> boundsOf(const Value& record) {
    const Value& b = record[WindowKeys::bounds];
    const auto x = b["x"].asDouble();
    const auto y = b["y"].asDouble();
    const auto w = b["width"].asDouble();
    const auto h = b["height"].asDouble();
    if (!x || !y || !w || !h)
        return std::nullopt;
    return WindowRect{*x, *y, *w, *h};
}

bool pointNearLitRegion(Point p, double margin, const LitRegions& table) {
    return std::any_of(table.begin(), table.end(),
                       [&](const auto& entry) { return containsClosed(grownBy(entry.second.rect, margin), p); });
}

// Keeps a whole number looking like a fraction in the log: 1 becomes "1.0", while 0.5 and 1e-05
// stay as they are.
std::string alphaText(double alpha) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", alpha);
    std::string out = text;
    if (out.find('.') == std::string::npos && out.find('e') == std::string::npos)
        out += ".0";
    return out;
}

} // namespace

// Looks each process up once per read and caches even an empty answer. The app's name stands in
// when it has no bundle id.
std::string Edges::bundleOf(SnapshotPass& pass, std::int32_t pid) {
    auto it = pass.names.find(pid);
    if (it == pass.names.end()) {
        const auto app = m_s.workspace.app(pid);
        it = pass.names.emplace(pid, app ? (app->bundleId.empty() ? app->name : app->bundleId) : std::string()).first;
    }
    return it->second;
}

void Edges::refreshLauncherIdentities(double now) {
    // After a scan at 100.0, a call at 100.3 keeps the known processes and one at 100.5 scans
    // again. A clock set back also forces a scan, which would otherwise wait until the old time
    // came round.
    if (!(now < fields.launcherIdentityAt || now - fields.launcherIdentityAt >= 0.5))
        return;
    fields.launcherPIDs.clear();
    m_s.workspace.forEachRunningApp([&](const RunningApp& app) {
        if (SystemInterfaceNames::isLauncher(app.name) || SystemInterfaceNames::isLauncher(app.bundleId))
            fields.launcherPIDs.insert(app.pid);
    });
    fields.launcherIdentityAt = now;
}

// Supplied records are classified even when no read is due; without them the window list is
// fetched only when the snapshot clock allows it or the screens changed. An early return leaves
// the previous snapshot in place.
void Edges::readSystemWindows(const std::vector<EdgeScreen>& screens, double now,
                              const std::optional<Value::Array>& records) {
    const bool force = !(screens == fields.snapshotScreens);
    const bool due = fields.snapshotClock.shouldRead(now, force);
    if (!due && !records)
        return;
    Value::Array fresh;
    if (!records) {
        const Value list = m_s.windowList.onScreenWindows();
        if (const Value::Array* array = list.asArray())
            fresh = *array;
    }
    const Value::Array& list = records ? *records : fresh;

    fields.snapshotSystemWindows.clear();
    fields.snapshotMenus.clear();
    fields.snapshotMenuBarScreens.clear();
    // Must precede the loop, since classifyWindow tests each window's process against this set.
    refreshLauncherIdentities(now);
    SnapshotPass pass{screens};
    pass.now = now;
    pass.referenceHeight = screens.empty() ? 0 : screens.front().frame.maxY();
    pass.ownPid = m_s.workspace.ownPid();
    for (const Value& record : list)
        classifyWindow(pass, record);

    // The steps from here need the whole list: an overlay may come after the panels it suppresses,
    // so panels become lit regions only once every record has been seen.
    followCaptureOverlay(pass.captureOverlaySeen);
    fields.screenshotPanelSeen.clear();
    if (!pass.captureOverlaySeen)
        for (const SystemWindow& panel : pass.screenshotPanels)
            pass.screenshots["screenshot:" + std::to_string(panel.id)] = LitRegion{panel.rect, now};
    // Runs after the panels are entered, because it measures the pointer against them, and before
    // the table is stored, because it may add the drag box.
    followScreenshotDrag(pass, now);
    fields.screenshotLit = pass.screenshots;
    fields.aboveNormalIDs = pass.aboveNormal;
    reportProbe(pass, now);
    collectLaunchers(pass, now);
    fields.launcherWatch.setVisible(!fields.snapshotLaunchers.empty(), now);
    fields.snapshotScreens = screens;
}

void Edges::classifyWindow(SnapshotPass& pass, const Value& record) {
    const auto layerValue = record[WindowKeys::layer].asInteger();
    const auto number = record[WindowKeys::number].asInteger();
    const auto pidValue = record[WindowKeys::ownerPid].asInteger();
    // The upper bound is the largest 32-bit value, so the narrowing of the window number below
    // loses nothing.
    if (!layerValue || !number || !pidValue || *number < 1 || *number > 0xFFFFFFFFll)
        return;
    const int layer = int(*layerValue);
    const std::uint32_t id = std::uint32_t(*number);
    const std::int32_t pid = std::int32_t(*pidValue);
    const std::string owner = record[WindowKeys::ownerName].asString().value_or("");
    const bool launcherWindow = fields.launcherPIDs.count(pid) > 0 || SystemInterfaceNames::isLauncher(owner);
    const bool screenshotTool = SystemInterfaceNames::isScreenshotTool(owner);
    // The launchers and the screenshot programs draw at any layer; of the rest, only what lies above normal.
    if (layer <= 0 && !launcherWindow && !screenshotTool)
        return;
    const std::optional<WindowRect> bounds = boundsOf(record);
    if (!bounds)
        return;
    const Rect rect = toScreen(*bounds, pass.referenceHeight);
    const std::optional<double> alphaValue = record[WindowKeys::alpha].asDouble();
    const double alpha = alphaValue.value_or(1.0);

    // Recorded before the opacity tests, so nearly transparent windows count too. Inserting into
    // the known set comes last in the condition: a window is marked as known only while the probe
    // runs, and is then reported once.
    if (layer >= 1 && pid != pass.ownPid) {
        pass.aboveNormal.insert(id);
        if (fields.probeUntil && pass.now <= *fields.probeUntil && fields.probeKnown.insert(id).second) {
            const std::string bundle = bundleOf(pass, pid);
            pass.probeLines.push_back((bundle.empty() ? "?" : bundle) + " pid " + std::to_string(pid) + " #" +
                                      std::to_string(id) + " layer " + std::to_string(layer) + " alpha " +
                                      alphaText(alpha) + " " + std::to_string(long(rect.width)) + "x" +
                                      std::to_string(long(rect.height)));
        }
    }
    // A screenshot program's screen-sized window is its capture overlay.
    if (pid != pass.ownPid && screenshotTool && (layer >= EdgeLevels::captureOverlay || pass.isScreenSizedRect(rect)) &&
        (!alphaValue || *alphaValue > 0.01)) {
        pass.captureOverlaySeen = true;
        return;
    }
    if (pid == pass.ownPid || (alphaValue && *alphaValue <= 0.1))
        return;

    if (layer == EdgeLevels::mainMenu && !screenshotTool && pass.isMenuBarRect(rect))
        for (const EdgeScreen& s : pass.screens)
            if (rect.intersects(s.frame))
                fields.snapshotMenuBarScreens.insert(s.id);
    // A launcher is recorded at whatever layer it draws, and its kind wins over the dock's when it
    // sits at the dock level.
    if (layer == EdgeLevels::dock || launcherWindow) {
        fields.snapshotSystemWindows.push_back({id, pid, bundleOf(pass, pid), layer, alpha, rect,
                                                launcherWindow ? SystemWindowKind::launcher : SystemWindowKind::dock});
    }
    if (screenshotTool) {
        // Size limits separate panels from small marks and large windows: 300 by 80 is kept, 30 by
        // 30 and 800 by 600 are not. Returning afterwards keeps the program's windows out of the
        // menus.
        if (isUsableRect(rect) && !pass.isScreenSizedRect(rect) && !pass.isMenuBarRect(rect) && rect.width >= 48 &&
            rect.width <= 680 && rect.height >= 40 && rect.height <= 540 && pass.intersectsAnyScreen(rect))
            pass.screenshotPanels.push_back({id, rect});
        return;
    }
    if (launcherWindow)
        return;
    // Status-level windows count as open menus unless they lie in the menu strip or fill a
    // display; pop-up level windows need no such test.
    if (layer == EdgeLevels::popUpMenu ||
        (layer == EdgeLevels::status && !pass.isMenuBarRect(rect) && !pass.isScreenSizedRect(rect)))
        fields.snapshotMenus.push_back({id, rect});
}

void Edges::followCaptureOverlay(bool seen) {
    if (seen == fields.activeCaptureOverlay)
        return;
    logLine(seen ? "edge: screenshot capture overlay active (pausing 60 Hz polling and drag-target reveal)"
                 : "edge: screenshot capture overlay ended");
    fields.activeCaptureOverlay = seen;
}

bool Edges::leftButtonDown() const { return m_s.input.isLeftButtonDown(); }

// While the button is up, remembers when the pointer was last near a region; once it is down and
// moving, decides whether the drag began there. The decision holds until release or an overlay, so
// the box keeps following after the panel itself has gone.
void Edges::followScreenshotDrag(SnapshotPass& pass, double now) {
    const Point p = m_s.input.pointerLocation();
    const bool overlay = pass.captureOverlaySeen;
    if (!leftButtonDown() || overlay) {
        if (fields.draggingScreenshot) {
            fields.draggingScreenshot = false;
            // Forgets the earlier hover, so the next drag needs a new one or must itself be near a
            // region.
            fields.screenshotHoveredAt = distantPast;
        }
        if (!overlay && pointNearLitRegion(p, 24, pass.screenshots))
            fields.screenshotHoveredAt = now;
    } else {
        const auto dragAge = m_s.input.secondsSinceLastEvent(InputEventType::leftMouseDragged);
        if (dragAge && *dragAge < 0.3 && !fields.draggingScreenshot && !pass.screenshots.empty()) {
            // Covers a fast drag that has left the panel before this read: a hover at 10.0 still
            // counts at 10.6. A hover time in the future, after the clock was set back, does not.
            const bool hoveredJustNow = now >= fields.screenshotHoveredAt && now - fields.screenshotHoveredAt <= 0.6;
            fields.draggingScreenshot = hoveredJustNow || pointNearLitRegion(p, 36, pass.screenshots);
        }
    }
    if (overlay || !fields.draggingScreenshot)
        return;
    // Centred on the pointer: at (500, 400) it spans 360 to 640 across and 300 to 500 up. Across
    // two displays it yields one region for each.
    const Rect box{p.x - 140, p.y - 100, 280, 200};
    for (const EdgeScreen& s : pass.screens)
        if (box.intersects(s.frame))
            pass.screenshots["screenshot:drag:" + s.id] = LitRegion{clipped(box, s.frame), now};
}

void Edges::reportProbe(SnapshotPass& pass, double now) {
    if (!pass.probeLines.empty()) {
        fields.probeFound += int(pass.probeLines.size());
        std::string joined;
        for (const std::string& line : pass.probeLines)
            joined += (joined.empty() ? "" : "; ") + line;
        logLine("edge: new window after Command-Space: " + joined);
    }
    // The second test ends the probe when the clock has gone back to before its start, which would
    // otherwise keep it open too long.
    if (fields.probeUntil && (now > *fields.probeUntil || now < *fields.probeUntil - LauncherWatch::shortcutWindow)) {
        logLine("edge: Command-Space probe ended; " + std::to_string(fields.probeFound) +
                " new window(s) above layer 0");
        fields.probeUntil.reset();
    }
}

// Picks the usable search panels from the windows just classified, so it must follow the loop. The
// log names every launcher window, rejected ones included, then the chosen ones.
void Edges::collectLaunchers(SnapshotPass& pass, double now) {
    fields.snapshotLaunchers.clear();
    std::string windows, chosen;
    for (const SystemUIWindow& w : fields.snapshotSystemWindows) {
        if (w.kind != SystemWindowKind::launcher)
            continue;
        windows += (windows.empty() ? "" : ", ") + (w.bundleID.empty() ? std::string("?") : w.bundleID) + " #" +
                   std::to_string(w.id) + " layer " + std::to_string(w.layer) + " " +
                   std::to_string(long(w.rect.width)) + "x" + std::to_string(long(w.rect.height));
        // Written as a negated comparison so that an opacity that is not a number is rejected too.
        if (!(w.alpha > 0.1) || !isUsableRect(w.rect) || pass.isScreenSizedRect(w.rect) ||
            !pass.intersectsAnyScreen(w.rect) || pass.isMenuBarRect(w.rect))
            continue;
        fields.snapshotLaunchers.push_back({w.id, w.rect});
        chosen += std::string(chosen.empty() ? "" : ", ") + "\"#" + std::to_string(w.id) + " " +
                  std::to_string(long(w.rect.width)) + "x" + std::to_string(long(w.rect.height)) + "\"";
    }
    if (!fields.launcherWatch.isActive(now))
        return;
    const std::string line = "edge: search windows: " + windows + "; used as the search panel: [" + chosen + "]";
    // Reads repeat while the watch is active; an unchanged result is logged once.
    if (line == fields.lastSearchLog)
        return;
    fields.lastSearchLog = line;
    logLine(line);
}

} // namespace nokto
