// The state snapshot: how each written value is derived from the raw state, and its file form.
#include "hub/StateSnapshot.h"

#include "hub/StateSnapshotSources.h"
#include "common/Timestamps.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

namespace nokto {

namespace {

using json = nlohmann::json;

// Anything that is not finite or is too large becomes 0, so the output holds a valid integer for
// every input. The bound sits just under the largest 64-bit value, about 9.22e18, which leaves the
// cast below in range.
std::int64_t roundedCoordinate(double value) {
    // Beyond ±2^63 the conversion is undefined; such values never come from real windows.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        return 0;
    // Rounding comes before the cast because the cast alone would cut towards zero: 99.6 becomes
    // 100 and not 99. Halves go away from zero, so 10.5 gives 11 and -10.5 gives -11.
    return static_cast<std::int64_t>(std::round(value));
}

// The values are matched to the fields by position, so their order here must follow the
// declaration of `BarTrimInfo`.
StateSnapshot::BarTrimInfo barTrimInfo(const StateSnapshotSources::BarTrim& entry) {
    return {roundedCoordinate(entry.left), roundedCoordinate(entry.right),    roundedCoordinate(entry.top),
            roundedCoordinate(entry.bottom), entry.locked, roundedCoordinate(entry.rawWidth),
            roundedCoordinate(entry.rawHeight)};
}

// The first switch that is on wins, so the order of the tests is the rule: with both
// `spotlightSwitch` and `focusModeSwitch` on, the mode reads "Follow". `customRunning` and
// `workFocusAway` have no say here and are written as separate values.
std::string configMode(const StateSnapshotSources::Config& config) {
    if (config.workFocusOn)
        return "Work Focus";
    if (config.spotlightSwitch)
        return "Follow";
    if (config.focusModeSwitch)
        return "Custom";
    return "Away";
}

json toJSON(const StateSnapshot::RectInfo& r) {
    return {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}};
}

json toJSON(const StateSnapshot::ConfigInfo& c) {
    return {{"mode", c.mode},
            {"followTrigger", c.followTrigger},
            {"idleSeconds", c.idleSeconds},
            {"mediaAwakeMinutes", c.mediaAwakeMinutes},
            {"agentMode", c.agentMode},
            {"allMedia", c.allMedia},
            {"videoOnly", c.videoOnly},
            {"streamLayout", c.streamLayout},
            {"videoControlsStayDark", c.videoControlsStayDark},
            {"restBrowserBars", c.restBrowserBars},
            {"wakeEffect", c.wakeEffect},
            {"frameRate", c.frameRate},
            {"focusLive", c.focusLive},
            {"focusWhyOff", c.focusWhyOff},
            {"customRunning", c.customRunning},
            {"workFocusOn", c.workFocusOn},
            {"workFocusAway", c.workFocusAway}};
}

json toJSON(const StateSnapshot::MediaInfo& m) {
    // Starting from an explicit object makes an empty map come out as {} and not as null.
    json reasons = json::object();
    for (const auto& [pid, why] : m.reasons)
        reasons[pid] = why;
    return {{"pids", m.pids},           {"reasons", std::move(reasons)}, {"awakeHeld", m.awakeHeld},
            {"stayAwakeHeld", m.stayAwakeHeld}, {"micUsers", m.micUsers}, {"dictating", m.dictating}};
}

json toJSON(const StateSnapshot::KeptInfo& k) {
    json out = {{"id", k.id},         {"pid", k.pid},       {"owner", k.owner},
                {"bounds", toJSON(k.bounds)}, {"reason", k.reason}, {"pendingVideo", k.pendingVideo}};
    // An absent value leaves its key out instead of writing null, so a reader must test for the
    // key.
    if (k.darkWhy)
        out["darkWhy"] = *k.darkWhy;
    if (k.mediaStoppedSecondsAgo)
        out["mediaStoppedSecondsAgo"] = *k.mediaStoppedSecondsAgo;
    return out;
}

json toJSON(const StateSnapshot::BarTrimInfo& b) {
    return {{"left", b.left},     {"right", b.right},         {"top", b.top},          {"bottom", b.bottom},
            {"locked", b.locked}, {"rawWidth", b.rawWidth}, {"rawHeight", b.rawHeight}};
}

json toJSON(const StateSnapshot::VideoInfo& v) {
    json out = {{"step", v.step},
                {"label", v.label},
                {"frame", toJSON(v.frame)},
                {"overlayMaskCount", v.overlayMaskCount},
                {"videoNotFound", v.videoNotFound},
                {"videoPageLit", v.videoPageLit},
                {"missedWalks", v.missedWalks}};
    if (v.rawFrame)
        out["rawFrame"] = toJSON(*v.rawFrame);
    if (v.barTrim)
        out["barTrim"] = toJSON(*v.barTrim);
    if (v.missedSeconds)
        out["missedSeconds"] = *v.missedSeconds;
    return out;
}

json toJSON(const StateSnapshot::SpotEntryInfo& s) {
    json out = {{"id", s.id},         {"pid", s.pid},           {"owner", s.owner},
                {"bounds", toJSON(s.bounds)}, {"ageSeconds", s.ageSeconds}, {"closing", s.closing}};
    // The key is there only while some grace is left, because `StateSnapshot::from` sets the value
    // only when it is above zero.
    if (s.graceRemainingSeconds)
        out["graceRemainingSeconds"] = *s.graceRemainingSeconds;
    return out;
}

json toJSON(const StateSnapshot::WindowSummary& w) {
    json out = {{"id", w.id}, {"pid", w.pid}, {"owner", w.owner}, {"bounds", toJSON(w.bounds)}};
    if (w.extraVideoFrame)
        out["extraVideoFrame"] = toJSON(*w.extraVideoFrame);
    if (w.extraVideoStep)
        out["extraVideoStep"] = *w.extraVideoStep;
    return out;
}

json toJSON(const StateSnapshot::DarkMediaInfo& d) { return {{"id", d.id}, {"pid", d.pid}, {"why", d.why}}; }

json toJSON(const StateSnapshot::EdgeInfo& e) {
    return {{"interactionActive", e.interactionActive},
            {"menuNavigationActive", e.menuNavigationActive},
            {"activeCaptureOverlay", e.activeCaptureOverlay},
            {"systemCanvasActive", e.systemCanvasActive},
            {"litKeys", e.litKeys}};
}

json toJSON(const StateSnapshot::GeometryInfo& g) {
    return {{"overlayShown", g.overlayShown},
            {"seeThrough", g.seeThrough},
            {"screenLocked", g.screenLocked},
            {"displaysAsleep", g.displaysAsleep},
            {"pointerRested", g.pointerRested},
            {"captureToolOpen", g.captureToolOpen},
            {"captureHolding", g.captureHolding},
            {"windowDragMoveActive", g.windowDragMoveActive},
            {"geometryMotionRunning", g.geometryMotionRunning},
            {"highRateGeometryDrag", g.highRateGeometryDrag},
            {"idleSeconds", g.idleSeconds},
            {"scopeIdleSeconds", g.scopeIdleSeconds}};
}

json toJSON(const StateSnapshot::LitPartInfo& l) {
    return {{"by", l.by},   {"id", l.id},   {"pid", l.pid}, {"owner", l.owner}, {"hole", toJSON(l.hole)},
            {"backed", l.backed}};
}

// Writes the records in the order given. The `toJSON` overloads sit in an unnamed namespace and
// are found only if declared before this point, so one for a new record type must stand above this
// template.
template <typename Record>
json arrayOf(const std::vector<Record>& records) {
    // An explicit array keeps an empty list as [] where a default value would be written as null.
    json out = json::array();
    for (const Record& record : records)
        out.push_back(toJSON(record));
    return out;
}

// One template serves both coordinate kinds. Each number is rounded on its own, so the edges can
// shift by one: x 0.5 and width 100.5 give 1 and 101, a right edge of 102 where the exact one is
// 101.
template <class Coordinates>
StateSnapshot::RectInfo roundedRect(const BasicRect<Coordinates>& rect) {
    return {roundedCoordinate(rect.x), roundedCoordinate(rect.y), roundedCoordinate(rect.width),
            roundedCoordinate(rect.height)};
}

} // namespace

StateSnapshot::RectInfo rectInfo(const Rect& rect) { return roundedRect(rect); }
StateSnapshot::RectInfo rectInfo(const WindowRect& rect) { return roundedRect(rect); }

// Works only from the sources passed in and reads no clock itself, so equal sources give equal
// snapshots. Wall-clock ages are measured from `now`, while the capture and news times are
// measured against `uptime`; the two scales must not be mixed.
StateSnapshot StateSnapshot::from(const StateSnapshotSources& s) {
    const WallTime now = s.now;
    StateSnapshot out;
    out.generatedAt = isoTimestamp(now);
    out.pid = s.pid;
    out.session = s.session;
    out.version = s.version;
    out.build = s.build;

    const auto& c = s.config;
    // Filled by position: the order must follow the fields of `ConfigInfo`. Many neighbours are
    // plain switches, so swapping two of them would still compile and write each under the other's
    // name.
    out.config = {configMode(c),     c.followOnClick ? "click" : "hover",
                  c.idleSeconds,     c.mediaAwakeMinutes,
                  c.agentMode,       c.allMedia,
                  c.videoOnly,       c.streamLayout,
                  c.videoControlsStayDark, c.restBrowserBars,
                  c.wakeEffect,      c.frameRate,
                  c.focusLive,       c.focusWhyOff,
                  c.customRunning,   c.workFocusOn,
                  c.workFocusAway};

    out.media.pids.assign(s.media.appPIDs.begin(), s.media.appPIDs.end());
    // The process ids become text here because they end up as the keys of a JSON object, which can
    // only be strings.
    for (const auto& [pid, why] : s.media.reasons)
        out.media.reasons[std::to_string(pid)] = why;
    out.media.awakeHeld = s.media.awakeHeld;
    out.media.stayAwakeHeld = s.media.stayAwakeHeld;
    out.media.micUsers = s.media.micUsers;
    out.media.dictating = s.media.dictating;

    if (s.kept) {
        const auto& k = *s.kept;
        // The last value is true only if the awaited video belongs to this very window; a search
        // pending for another id gives false.
        KeptInfo kept{k.window.id, k.window.pid, k.window.owner, rectInfo(k.window.bounds), k.reason,
                      k.pendingVideoID == k.window.id};
        // The dark record carries its own window id. With window 12 kept and a record for window
        // 9, the reason is left out and not pinned on the wrong window.
        if (k.dark && k.dark->id == k.window.id)
            kept.darkWhy = k.dark->why;
        // The age is held at 0 or more, since a wall clock can be set back: stopped at 100 gives
        // 30 when now is 130, and 0 when now is 98.
        if (k.mediaStoppedAt)
            kept.mediaStoppedSecondsAgo = std::max(0.0, now - *k.mediaStoppedAt);
        out.kept = std::move(kept);
    }

    if (s.video) {
        const auto& v = *s.video;
        VideoInfo video;
        video.step = v.step;
        video.label = v.label;
        video.frame = rectInfo(v.frame);
        if (v.rawFrame)
            video.rawFrame = rectInfo(*v.rawFrame);
        // The trim belongs to the kept window, so it is written only when there is one, even if a
        // video and a trim are both present.
        if (s.kept && s.keptBarTrim)
            video.barTrim = barTrimInfo(*s.keptBarTrim);
        video.overlayMaskCount = v.overlayMaskCount;
        video.videoNotFound = s.videoNotFound;
        video.videoPageLit = s.videoPageLit;
        // Without a missing record the count is 0 and `missedSeconds` stays unset. A count of 0
        // together with `missedSeconds` therefore means that a miss is on record but no walk has
        // been counted yet.
        video.missedWalks = s.videoMissing ? s.videoMissing->walks : 0;
        if (s.videoMissing)
            video.missedSeconds = std::max(0.0, now - s.videoMissing->since);
        out.video = std::move(video);
    }

    // Sorted in a copy because the sources are const. Ordering by window id keeps the output from
    // changing merely because the spots arrive in another order.
    std::vector<StateSnapshotSources::Spot> spots = s.spots;
    std::stable_sort(spots.begin(), spots.end(),
                     [](const auto& a, const auto& b) { return a.window.id < b.window.id; });
    for (const auto& spot : spots) {
        SpotEntryInfo entry{spot.window.id, spot.window.pid, spot.window.owner, rectInfo(spot.window.bounds),
                            now - spot.litAt};
        if (const auto grace = s.spotGraceUntil.find(spot.window.id); grace != s.spotGraceUntil.end()) {
            // A grace that has just run out counts as none: ending at 105 with now at 100 leaves
            // 5, ending at 100 leaves the value unset.
            if (const double remaining = grace->second - now; remaining > 0)
                entry.graceRemainingSeconds = remaining;
        }
        entry.closing = s.closing.contains(spot.window.id);
        out.spots.push_back(std::move(entry));
    }

    for (const WindowInfo& window : s.alwaysLitNow) {
        WindowSummary summary{window.id, window.pid, window.owner, rectInfo(window.bounds)};
        // The frame and the step are set together or not at all, so a reader who finds one can
        // rely on the other. A window without an extra video is still listed.
        if (const auto extra = s.extraVideos.find(window.id); extra != s.extraVideos.end()) {
            summary.extraVideoFrame = rectInfo(extra->second.frame);
            summary.extraVideoStep = extra->second.step;
        }
        out.alwaysLit.push_back(std::move(summary));
    }

    for (const auto& [id, dark] : s.darkMediaWindows)
        out.darkMedia.push_back({id, dark.pid, dark.why});

    // Source and output use different names for the same state here: `systemUIInUse` is written as
    // `interactionActive`, `launcherOrMenuActive` as `menuNavigationActive`.
    out.edges.interactionActive = s.edges.systemUIInUse;
    out.edges.menuNavigationActive = s.edges.launcherOrMenuActive;
    out.edges.activeCaptureOverlay = s.edges.activeCaptureOverlay;
    out.edges.systemCanvasActive = s.edges.pointOnSystemCanvas;
    // The set merges both sources, drops doubles and sorts: b, a from the first and a, c from the
    // second come out as a, b, c.
    std::set<std::string> litKeys(s.edges.revealLitKeys.begin(), s.edges.revealLitKeys.end());
    litKeys.insert(s.edges.screenshotLitKeys.begin(), s.edges.screenshotLitKeys.end());
    out.edges.litKeys.assign(litKeys.begin(), litKeys.end());

    const auto& g = s.geometry;
    // A positive media time takes the place of the idle time and is turned from minutes into
    // seconds: 5 minutes give 300, while 0 minutes with 90 idle seconds give 90. Reaching the
    // limit exactly already counts as rested below.
    const double limit = c.mediaAwakeMinutes > 0 ? static_cast<double>(c.mediaAwakeMinutes) * 60.0
                                                 : static_cast<double>(c.idleSeconds);
    // Both times are tested for presence before they are read. The hold ends at `captureUntil` or
    // 30 seconds after the start, whichever comes first: started at 100 with an end at 200, it is
    // true at 129 and false at 130.
    const bool captureHolding = g.keyMonitorInstalled && g.localKeyMonitorInstalled && !g.secureInput &&
                                g.captureStart && g.captureUntil && s.uptime < *g.captureUntil &&
                                s.uptime - *g.captureStart < 30.0;
    // Filled by position, like the config. The two idle values differ: the first is the shorter of
    // the keyboard's quiet time and the time since the last news, so 40 seconds of quiet with news
    // at 490 and uptime at 500 give 10. The last is the plain time since input, the same number
    // the limit is compared with.
    out.geometry = {g.overlayShown,
                    g.seeThrough,
                    g.screenLocked,
                    g.displaysAsleep,
                    limit <= g.secondsSinceInput,
                    g.captureToolOpen,
                    captureHolding,
                    g.windowDragMoveActive,
                    g.geometryMotionRunning,
                    g.highRateGeometryDrag,
                    std::min(g.keyboardActivitySeconds, s.uptime - g.lastNews),
                    g.secondsSinceInput};

    // Lit parts computed while the black is not shown describe nothing on screen.
    if (g.overlayShown) {
        // The parts keep the order of the sources, unlike the spots, which are sorted. When the
        // black is not shown the list stays empty and is written as [].
        for (const auto& part : s.currentLit)
            out.litParts.push_back(
                {part.by, part.window.id, part.window.pid, part.window.owner, rectInfo(part.hole), part.backed});
    }
    return out;
}

// The `nokto::` prefix is needed because inside this method the bare name finds the method itself
// and not the free overloads.
json StateSnapshot::toJSON() const {
    json out = {{"generatedAt", generatedAt},
                {"pid", pid},
                {"session", session},
                {"version", version},
                {"build", build},
                {"config", nokto::toJSON(config)},
                {"media", nokto::toJSON(media)},
                {"spots", arrayOf(spots)},
                {"alwaysLit", arrayOf(alwaysLit)},
                {"darkMedia", arrayOf(darkMedia)},
                {"edges", nokto::toJSON(edges)},
                {"geometry", nokto::toJSON(geometry)},
                {"litParts", arrayOf(litParts)}};
    // `kept` and `video` are the only top-level keys that can be absent; the lists are written
    // even when empty. The two are tested separately, so either can appear without the other.
    if (kept)
        out["kept"] = nokto::toJSON(*kept);
    if (video)
        out["video"] = nokto::toJSON(*video);
    return out;
}

} // namespace nokto
