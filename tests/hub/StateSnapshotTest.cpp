/*
 * Fills a StateSnapshotSources by hand, turns it into a snapshot with StateSnapshot::from and
 * checks either the snapshot's fields or the JSON that toJSON makes of it. The first tests compare
 * whole outputs, one nearly empty and one with almost every source filled, so a key that appears,
 * vanishes or changes its form fails them. The later ones take one rule each, mostly as tables of
 * cases around a limit. Times are given relative to one fixed moment, so that ages and remaining
 * times come out as known numbers.
 */
#include "hub/StateSnapshot.h"
#include "hub/StateSnapshotSources.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

namespace nokto {
namespace {
namespace state_snapshot_test {

using json = nlohmann::json;

// The quarter second is exact in binary, so differences such as kNow - 1.5 come back as exactly
// 1.5 and can be compared without a tolerance.
constexpr WallTime kNow = 1738310709.25; // 2025-01-31T08:05:09.250Z

WindowInfo window(std::uint32_t id, std::int32_t pid, const std::string& owner, WindowRect bounds = {0, 0, 100, 50}) {
    return {id, pid, owner, bounds, 0};
}

// A json object keeps its keys sorted, so the names come out in alphabetical order and an expected
// list has to be written that way.
std::vector<std::string> keysOf(const json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items())
        keys.push_back(item.key());
    return keys;
}

TEST(StateSnapshotTest, QuietStateHasNoKeptNorVideoKey) {
    StateSnapshotSources s;
    s.now = kNow;
    s.uptime = kNow;
    s.pid = 4242;
    // A lit part is supplied although overlayShown is left alone, so the empty litParts below
    // comes from that state and not from a lack of input.
    s.currentLit.push_back({"kept", window(7, 70, "mpv"), {1, 2, 3, 4}, true});
    const json out = StateSnapshot::from(s).toJSON();
    // The complete list is compared: with neither source set, "kept" and "video" have to be
    // absent, not present as null.
    EXPECT_EQ(keysOf(out), (std::vector<std::string>{"alwaysLit", "build", "config", "darkMedia", "edges",
                                                     "generatedAt", "geometry", "litParts", "media", "pid",
                                                     "session", "spots", "version"}));
    EXPECT_EQ(out["generatedAt"], "2025-01-31T08:05:09.250Z");
    EXPECT_EQ(out["version"], "?");
    EXPECT_EQ(out["build"], "?");
    EXPECT_EQ(out["litParts"], json::array()) << "lit parts count only while the black is shown";
    EXPECT_EQ(out["media"]["reasons"], json::object());
}

TEST(StateSnapshotTest, FullStateInFileForm) {
    StateSnapshotSources s;
    s.now = kNow;
    s.uptime = kNow;
    s.pid = 4242;
    s.session = 3;
    s.version = "0.1.0";
    s.build = "1";
    s.config.spotlightSwitch = true;
    s.config.followOnClick = true;
    s.config.idleSeconds = 120;
    s.config.mediaAwakeMinutes = 0;
    s.config.videoOnly = false;
    s.config.streamLayout = "auto";
    s.config.wakeEffect = "fade";
    s.config.frameRate = 60;
    // Given out of order on purpose: the file lists the pids as 10, 20, 30, while micUsers further
    // down keep the order they are given in.
    s.media.appPIDs = {30, 10, 20};
    s.media.reasons = {{10, "audio"}, {300, "call"}};
    s.media.micUsers = {"zoom", "Discord"};
    // Both the pending video's id and the dark entry's id are 5, the kept window's own, which is
    // why pendingVideo is true and darkWhy is "paused". The bounds are rounded in the file: 10.5
    // to 11, -2.5 to -3, 640.49 to 640 and 360.5 to 361. The stop time four seconds back becomes
    // mediaStoppedSecondsAgo 4.0.
    s.kept = StateSnapshotSources::Kept{window(5, 10, "Firefox", {10.5, -2.5, 640.49, 360.5}), "media", 5u,
                                        StateSnapshotSources::KeptDark{5, "paused"}, kNow - 4};
    s.video = StateSnapshotSources::Video{"player", "Trailer", {1, 2, 3, 4}, WindowRect{0, 0, 8, 9}, 2};
    // The trim is rounded like the rectangles: 1.4 becomes left 1, 1.6 becomes right 2 and the raw
    // width 1919.5 becomes 1920.
    s.keptBarTrim = StateSnapshotSources::BarTrim{1.4, 1.6, 0, 0, true, 1919.5, 1080};
    s.videoMissing = StateSnapshotSources::VideoMissing{4, kNow - 1.5};
    // Window 9 comes first here but second in the file. Its grace ends half a second from now and
    // is written as 0.5; window 8's ended half a second ago, so that spot has no
    // graceRemainingSeconds key, and being listed in closing it is the one marked so.
    s.spots = {{window(9, 1, "B"), kNow - 2}, {window(8, 1, "A"), kNow - 1}};
    s.spotGraceUntil = {{9, kNow + 0.5}, {8, kNow - 0.5}};
    s.closing = {8};
    s.alwaysLitNow = {window(40, 4, "Slack"), window(30, 3, "Mail")};
    // Joined to the always lit windows by id: only window 30 gets the two extraVideo keys, and
    // window 40 goes without them.
    s.extraVideos = {{30, {{5, 5, 10, 10}, "video"}}};
    s.darkMediaWindows = {{60, {6, "muted"}}, {50, {5, "ended"}}};
    // The two lists are merged into one litKeys array, sorted, in which "displayID:1" stands once
    // although both lists name it.
    s.edges.revealLitKeys = {"displayID:2", "displayID:1"};
    s.edges.screenshotLitKeys = {"displayID:1", "displayUUID:A"};
    s.geometry.overlayShown = true;
    // Above the 120 idle seconds set earlier, with no media limit, so pointerRested is true. The
    // file's scopeIdleSeconds is this 130, while its idleSeconds of 3.0 comes from lastNews.
    s.geometry.secondsSinceInput = 130;
    s.geometry.keyboardActivitySeconds = 12.5;
    s.geometry.lastNews = kNow - 3;
    s.currentLit = {{"kept", window(5, 10, "Firefox"), {10, 20, 30, 40}, true},
                    {"spot", window(9, 1, "B"), {0, 0, 5, 5}, false}};

    const json expected = json::parse(R"({
      "alwaysLit": [
        {"bounds": {"height": 50, "width": 100, "x": 0, "y": 0}, "id": 40, "owner": "Slack", "pid": 4},
        {"bounds": {"height": 50, "width": 100, "x": 0, "y": 0}, "extraVideoFrame": {"height": 10, "width": 10, "x": 5, "y": 5},
         "extraVideoStep": "video", "id": 30, "owner": "Mail", "pid": 3}],
      "build": "1",
      "config": {"agentMode": false, "allMedia": false, "customRunning": false, "focusLive": false, "focusWhyOff": "",
                 "followTrigger": "click", "frameRate": 60, "idleSeconds": 120, "mediaAwakeMinutes": 0, "mode": "Follow",
                 "restBrowserBars": false, "streamLayout": "auto", "videoControlsStayDark": true, "videoOnly": false,
                 "wakeEffect": "fade", "workFocusAway": false, "workFocusOn": false},
      "darkMedia": [{"id": 50, "pid": 5, "why": "ended"}, {"id": 60, "pid": 6, "why": "muted"}],
      "edges": {"activeCaptureOverlay": false, "interactionActive": false, "litKeys": ["displayID:1", "displayID:2", "displayUUID:A"],
                "menuNavigationActive": false, "systemCanvasActive": false},
      "generatedAt": "2025-01-31T08:05:09.250Z",
      "geometry": {"captureHolding": false, "captureToolOpen": false, "displaysAsleep": false, "geometryMotionRunning": false,
                   "highRateGeometryDrag": false, "idleSeconds": 3.0, "overlayShown": true, "pointerRested": true,
                   "scopeIdleSeconds": 130.0, "screenLocked": false, "seeThrough": false, "windowDragMoveActive": false},
      "kept": {"bounds": {"height": 361, "width": 640, "x": 11, "y": -3}, "darkWhy": "paused", "id": 5,
               "mediaStoppedSecondsAgo": 4.0, "owner": "Firefox", "pendingVideo": true, "pid": 10, "reason": "media"},
      "litParts": [{"backed": true, "by": "kept", "hole": {"height": 40, "width": 30, "x": 10, "y": 20}, "id": 5, "owner": "Firefox", "pid": 10},
                   {"backed": false, "by": "spot", "hole": {"height": 5, "width": 5, "x": 0, "y": 0}, "id": 9, "owner": "B", "pid": 1}],
      "media": {"awakeHeld": false, "dictating": false, "micUsers": ["zoom", "Discord"], "pids": [10, 20, 30],
                "reasons": {"10": "audio", "300": "call"}, "stayAwakeHeld": false},
      "pid": 4242,
      "session": 3,
      "spots": [
        {"ageSeconds": 1.0, "bounds": {"height": 50, "width": 100, "x": 0, "y": 0}, "closing": true, "id": 8, "owner": "A", "pid": 1},
        {"ageSeconds": 2.0, "bounds": {"height": 50, "width": 100, "x": 0, "y": 0}, "closing": false, "graceRemainingSeconds": 0.5,
         "id": 9, "owner": "B", "pid": 1}],
      "version": "0.1.0",
      "video": {"barTrim": {"bottom": 0, "left": 1, "locked": true, "rawHeight": 1080, "rawWidth": 1920, "right": 2, "top": 0},
                "frame": {"height": 4, "width": 3, "x": 1, "y": 2}, "label": "Trailer", "missedSeconds": 1.5, "missedWalks": 4,
                "overlayMaskCount": 2, "rawFrame": {"height": 9, "width": 8, "x": 0, "y": 0}, "step": "player",
                "videoNotFound": false, "videoPageLit": false}
    })");
    // The comparison ignores key order within objects and takes 3 and 3.0 as equal, but the order
    // within arrays counts.
    EXPECT_EQ(StateSnapshot::from(s).toJSON(), expected);
}

// Leaving a setting alone is not the same as setting it to false or zero: followOnClick gives
// "click" here, but "hover" in ModeAndFollowTrigger, where it is set to false.
TEST(StateSnapshotTest, UnreadConfigShowsTheSettingsOfAnEmptyStore) {
    StateSnapshotSources s;
    s.now = kNow;
    s.uptime = kNow;
    const json config = StateSnapshot::from(s).toJSON()["config"];
    EXPECT_EQ(config["followTrigger"], "click");
    EXPECT_EQ(config["idleSeconds"], 300);
    EXPECT_EQ(config["mediaAwakeMinutes"], -1);
    EXPECT_EQ(config["videoOnly"], true);
    EXPECT_EQ(config["streamLayout"], "video");
    EXPECT_EQ(config["videoControlsStayDark"], true);
    EXPECT_EQ(config["wakeEffect"], "fade");
    EXPECT_EQ(config["frameRate"], 0);
}

TEST(StateSnapshotTest, OptionalFieldsFollowTheirSources) {
    StateSnapshotSources s;
    s.now = kNow;
    s.uptime = kNow;
    // The pending video and the dark reason both name window 6 while the kept window is 5, so
    // neither may be reported for it. The stop time lies ten seconds ahead and would give -10 if
    // it were not held at 0.
    s.kept = StateSnapshotSources::Kept{window(5, 10, "Firefox"), "media", 6u,
                                        StateSnapshotSources::KeptDark{6, "other window"}, kNow + 10};
    s.video = StateSnapshotSources::Video{"video", "v", {}, std::nullopt, 0};
    s.spots = {{window(9, 1, "B"), kNow + 2}};
    s.spotGraceUntil = {{9, kNow}};

    const StateSnapshot snap = StateSnapshot::from(s);
    ASSERT_TRUE(snap.kept);
    EXPECT_FALSE(snap.kept->darkWhy) << "a dark reason for another window is not the kept window's";
    EXPECT_FALSE(snap.kept->pendingVideo);
    EXPECT_EQ(snap.kept->mediaStoppedSecondsAgo, 0.0) << "a stop time in the future counts as now";
    ASSERT_TRUE(snap.video);
    EXPECT_FALSE(snap.video->rawFrame);
    EXPECT_FALSE(snap.video->barTrim);
    EXPECT_EQ(snap.video->missedWalks, 0);
    EXPECT_FALSE(snap.video->missedSeconds);
    ASSERT_EQ(snap.spots.size(), 1u);
    // Unlike the media stop time above, a spot's age is not held at zero: a start two seconds
    // ahead gives -2.
    EXPECT_EQ(snap.spots[0].ageSeconds, -2.0);
    EXPECT_FALSE(snap.spots[0].graceRemainingSeconds) << "grace ending now has nothing left";

    // An empty optional has to leave its key out of the JSON altogether; a null there would still
    // count as contained.
    const json out = snap.toJSON();
    for (const char* key : {"darkWhy"})
        EXPECT_FALSE(out["kept"].contains(key));
    for (const char* key : {"rawFrame", "barTrim", "missedSeconds"})
        EXPECT_FALSE(out["video"].contains(key)) << key;
    EXPECT_FALSE(out["spots"][0].contains("graceRemainingSeconds"));

    // A trim entry without a kept window is not the kept window's trim.
    s.kept.reset();
    s.keptBarTrim = StateSnapshotSources::BarTrim{};
    EXPECT_FALSE(StateSnapshot::from(s).video->barTrim);
}

TEST(StateSnapshotTest, ModeAndFollowTrigger) {
    struct Case {
        bool workFocus, spotlight, focusMode, onClick;
        std::string mode, trigger;
    };
    // The cases fix which switch wins: work focus beats the other two, the spotlight beats focus
    // mode, focus mode alone gives "Custom" and none gives "Away". The trigger depends on onClick
    // alone.
    const std::vector<Case> cases = {
        {false, false, false, false, "Away", "hover"},     {true, true, true, true, "Work Focus", "click"},
        {false, true, true, false, "Follow", "hover"},     {false, false, true, true, "Custom", "click"},
    };
    for (const Case& c : cases) {
        StateSnapshotSources s;
        s.config.workFocusOn = c.workFocus;
        s.config.spotlightSwitch = c.spotlight;
        s.config.focusModeSwitch = c.focusMode;
        s.config.followOnClick = c.onClick;
        const StateSnapshot snap = StateSnapshot::from(s);
        EXPECT_EQ(snap.config.mode, c.mode);
        EXPECT_EQ(snap.config.followTrigger, c.trigger);
    }
}

TEST(StateSnapshotTest, PointerRestedUsesMediaLimitFirst) {
    struct Case {
        std::int64_t idleSeconds, mediaAwakeMinutes;
        double sinceInput;
        bool rested;
    };
    // A media limit above zero replaces the idle seconds: with 5 minutes the pointer rests at 300
    // seconds and not yet at 299, though 120 have long passed. With 0 minutes the 120 seconds
    // count. Reaching the limit is enough, so a limit of 0 is met at once.
    const std::vector<Case> cases = {
        {120, 0, 119.9, false}, {120, 0, 120, true}, {120, 5, 299, false}, {120, 5, 300, true}, {0, 0, 0, true},
    };
    for (const Case& c : cases) {
        StateSnapshotSources s;
        s.config.idleSeconds = c.idleSeconds;
        s.config.mediaAwakeMinutes = c.mediaAwakeMinutes;
        s.geometry.secondsSinceInput = c.sinceInput;
        EXPECT_EQ(StateSnapshot::from(s).geometry.pointerRested, c.rested)
            << c.idleSeconds << " " << c.mediaAwakeMinutes << " " << c.sinceInput;
    }
}

TEST(StateSnapshotTest, CaptureHoldingNeedsEveryCondition) {
    enum class Change { none, noKeyMonitor, noLocalMonitor, secureInput, noStart, pastUntil, startTooOld };
    const std::vector<std::pair<Change, bool>> cases = {
        {Change::none, true},         {Change::noKeyMonitor, false}, {Change::noLocalMonitor, false},
        {Change::secureInput, false}, {Change::noStart, false},      {Change::pastUntil, false},
        {Change::startTooOld, false},
    };
    // Each case starts from a state in which the hold applies and spoils a single condition, so a
    // false result can be traced to that one.
    for (const auto& [change, holding] : cases) {
        StateSnapshotSources s;
        s.now = kNow;
        s.uptime = kNow;
        auto& g = s.geometry;
        g.keyMonitorInstalled = change != Change::noKeyMonitor;
        g.localKeyMonitorInstalled = change != Change::noLocalMonitor;
        g.secureInput = change == Change::secureInput;
        // A start 29.9 seconds ago still holds and one 30 seconds ago does not. For noStart the
        // field stays unset.
        if (change != Change::noStart)
            g.captureStart = change == Change::startTooOld ? kNow - 30 : kNow - 29.9;
        // An end equal to the present moment already counts as past.
        g.captureUntil = change == Change::pastUntil ? kNow : kNow + 1;
        EXPECT_EQ(StateSnapshot::from(s).geometry.captureHolding, holding) << static_cast<int>(change);
    }
}

TEST(StateSnapshotTest, RectanglesRoundHalvesAwayFromZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 2.5 gives 3, where rounding halves to even would give 2, and -0.5 gives -1. NaN, infinity
    // and 1e300 each become 0 instead of the nearest integer limit, and the valid 3 beside them is
    // kept.
    const std::vector<std::pair<Rect, StateSnapshot::RectInfo>> cases = {
        {{0.5, -0.5, 1.49, 2.5}, {1, -1, 1, 3}},
        {{-1.5, 1e3, 0, -2.4999}, {-2, 1000, 0, -2}},
        {{nan, std::numeric_limits<double>::infinity(), 1e300, 3}, {0, 0, 0, 3}},
    };
    for (const auto& [rect, info] : cases)
        EXPECT_EQ(rectInfo(rect), info) << rect.x;
}

} // namespace
} // anonymous namespace
} // namespace nokto
