// The kept window's video through the program as composed: the search walks the simulated browser's tree,
// the decision lights only the video, the video and its chat, the whole window or nothing, and the log
// says why. Everything runs in virtual time.
#include "activity/ActivityMonitor.h"
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/Log.h"
#include "overlay/Overlay.h"
#include "support/LogLines.h"
#include "support/ReadFile.h"
#include "video/KeptVideoWindowSearch.h"
#include "video/VideoDetection.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace nokto {
namespace {
namespace kept_video_lighting_test {

using json = nlohmann::json;
using Step = VideoFinder::Step;

// The window list, the accessibility tree and the media readings are joined by process number, so
// a test gives the same pid to each of them.
constexpr pid_t browserPid = 71;
const WindowRect browserBounds{100, 100, 1280, 800};
// The page starts 80 pt below the window's top and ends at the same bottom edge (180 + 720 = 100 +
// 800), which leaves a strip of bars above it that must stay dark.
const WindowRect pageArea{100, 180, 1280, 720};
const WindowRect player{200, 240, 800, 450};

// A rectangle becomes two pairs, [[x, y], [width, height]], so player is written as [[200, 240],
// [800, 450]].
json frame(const WindowRect& r) { return json::array({{r.x, r.y}, {r.width, r.height}}); }

// The extra attributes form the base object and role, frame and children are written over them, so
// an extra entry with one of these three keys would be lost.
json node(const std::string& role, const WindowRect& r, json children = json::array(), json extra = json::object()) {
    json n = std::move(extra);
    n["role"] = role;
    n["frame"] = frame(r);
    n["children"] = std::move(children);
    return n;
}

// Role and role description come back joined in the finder's label, AXVideo/video, which the log
// check in the first test spells out.
json videoNode(const WindowRect& r) { return node("AXVideo", r, json::array(), {{"roleDescription", "video"}}); }

// A browser window at `bounds` titled `title`, whose page holds `content`.
json browserWindow(const WindowRect& bounds, const WindowRect& page, json content, const std::string& title) {
    // The page is the window's only child. A caller that passes {} as content hands over a JSON
    // null, not an empty array, and the tests without a video use that to mean a page with nothing
    // in it.
    json web = node("AXWebArea", page, std::move(content), {{"roleDescription", "HTML content"}});
    return node("AXWindow", bounds, json::array({web}), {{"title", title}});
}

json app(json windows) { return json{{"windows", std::move(windows)}}; }

// Activity monitoring that says who plays media; the test changes it as it goes.
struct ScriptedMedia : NoActivityMonitor {
    MediaResult media;
    // Hands out a copy of the script as it stands, so a change a test makes to media counts from
    // the program's next reading and not before.
    MediaResult readMediaNow() override { return media; }
};

// Runs the composed program on a simulated desktop with one browser app. A test adds a window,
// loads a tree for the same pid, calls play() and then blackOut(), and advances virtual time
// before it looks at the controller's lighting state, at single points of the screen and at the
// log. Screen, settings and app are in place before the launch; windows and trees come after it.
class KeptVideoLightingTest : public ::testing::Test {
protected:
    KeptVideoLightingTest() {
        // The log is pointed at the simulated desktop's folder before the program exists, so what
        // it writes while it is composed and launched can be found by log().
        LogFile::configure(desk.paths().logs());
        desk.addScreen({0, 0, 1920, 1080}, "Main", "uuid-main");
        desk.defaults().set("onboarded", Value(true));
        desk.defaults().set("wakeEffect", Value("instant"));
        desk.addApp({browserPid, "chromium", "Chromium", "/usr/bin/chromium", 0});
        // The program receives a plain pointer to activity and does not own it, so the monitor has
        // to outlive the program.
        program = composeProgram(desk.platform(), {.activity = &activity});
        program->launch();
    }
    ~KeptVideoLightingTest() override {
        // The program ends while its desktop and its log are still there. LogFile is set through
        // static calls, so its setting would otherwise carry over into the next test.
        program.reset();
        LogFile::configure("");
    }

    // Adds the window to the window list only. What is inside it comes from loadApp, and the tests
    // give that tree the same bounds so that the two describe one window.
    std::uint32_t addBrowserWindow(const WindowRect& bounds, const std::string& title = "Talk - Chromium") {
        SimWindowSpec spec;
        spec.pid = browserPid;
        spec.owner = "Chromium";
        spec.title = title;
        spec.bounds = bounds;
        return desk.addWindow(spec);
    }

    // Makes the browser the only app playing media. The reason text matters: without a video on
    // the page, "browser audio" ends in "it only plays sound", while "video power assertion" ends
    // in "no video is visible and no audio is playing".
    void play(const std::string& reason) {
        activity.media.appPIDs = {browserPid};
        activity.media.reasons[browserPid] = reason;
    }

    // Returns void because ASSERT_TRUE needs that. When it fails it leaves this helper only, and
    // the calling test runs on with the failure recorded.
    void blackOut() {
        c().performBlackOutNow();
        desk.runLoop().advanceBy(2);
        ASSERT_TRUE(c().overlay->isShown);
    }

    Controller& c() { return program->controller(); }
    double H() const { return 1080; }
    // Takes a point measured down from the screen's top, as window bounds are, and turns it over
    // for the desktop, which measures up from the bottom: y = 440 becomes 1080 - 440 = 640. H()
    // must equal the height of the screen added in the constructor.
    bool litAt(double x, double y) { return !desk.isBlackAt({x, H() - y}); }
    std::string log() { return test::readFile(LogFile::logPath()); }

    // Members are destroyed in reverse order, so the desktop and the monitor are declared before
    // the program that uses them.
    SimDesktop desk;
    ScriptedMedia activity;
    std::unique_ptr<Program> program;
};

TEST_F(KeptVideoLightingTest, OnlyTheVideoOfTheKeptBrowserWindowIsLit) {
    addBrowserWindow(browserBounds);
    desk.accessibility().loadApp(browserPid, app({browserWindow(browserBounds, pageArea, {videoNode(player)}, "Talk - Chromium")}));
    play("video power assertion");
    blackOut();
    desk.runLoop().advanceBy(4);

    ASSERT_TRUE(c().lighting.kept);
    ASSERT_TRUE(c().lighting.video);
    EXPECT_EQ(c().lighting.video->frame, player);
    // The three points fall in different zones: (600, 440) is inside the player, (140, 140) is
    // above the page's top at 180, and (1300, 780) is in the page but to the right of and below
    // the player.
    EXPECT_TRUE(litAt(player.x + 400, player.y + 200)) << "the picture";
    EXPECT_FALSE(litAt(browserBounds.x + 40, browserBounds.y + 40)) << "the browser's bars";
    EXPECT_FALSE(litAt(pageArea.x + 1200, pageArea.y + 600)) << "the page beside the video";
    EXPECT_NE(log().find("lighting only the video AXVideo/video (200.0, 240.0, 800.0, 450.0)"), std::string::npos);
}

TEST_F(KeptVideoLightingTest, SoundOnlyTabGoesDarkAndLightsAgainWhenAVideoAppears) {
    addBrowserWindow(browserBounds);
    desk.accessibility().loadApp(browserPid, app({browserWindow(browserBounds, pageArea, {}, "Radio - Chromium")}));
    play("browser audio");
    blackOut();
    desk.runLoop().advanceBy(4);

    ASSERT_TRUE(c().lighting.keptDark);
    EXPECT_EQ(c().lighting.keptDark->why, "it only plays sound");
    EXPECT_FALSE(litAt(player.x + 400, player.y + 200));
    EXPECT_EQ(test::logLinesStartingWith("Chromium: no video found and it only plays sound; nothing of it lit"), 1)
        << "the same reason twice is logged once";

    // Loading a tree for the same pid replaces the one before, as if the tab had moved on to a
    // page with a video.
    desk.accessibility().loadApp(browserPid, app({browserWindow(browserBounds, pageArea, {videoNode(player)}, "Talk - Chromium")}));
    play("video power assertion");
    // The dark window has to be walked again before its video can be found. The test only asks
    // that this happens within 40 s, not at which moment.
    desk.runLoop().advanceBy(40);
    EXPECT_FALSE(c().lighting.keptDark);
    EXPECT_NE(log().find("Chromium: lit again"), std::string::npos);
    EXPECT_TRUE(litAt(player.x + 400, player.y + 200));
}

TEST_F(KeptVideoLightingTest, AMissedWalkKeepsTheVideoLitThenLetsGo) {
    addBrowserWindow(browserBounds);
    desk.accessibility().loadApp(browserPid, app({browserWindow(browserBounds, pageArea, {videoNode(player)}, "Talk - Chromium")}));
    play("video power assertion");
    blackOut();
    desk.runLoop().advanceBy(4);
    ASSERT_TRUE(c().lighting.video);

    // The video element goes from the tree: the walks miss it, but it stays lit for three walks or 6 s.
    desk.accessibility().loadApp(browserPid, app({browserWindow(browserBounds, pageArea, {}, "Talk - Chromium")}));
    // Long enough for one walk to miss the video, but short of the limit at which it is let go.
    desk.runLoop().advanceBy(3.5);
    EXPECT_TRUE(c().lighting.video);
    EXPECT_NE(log().find("Chromium: a walk missed the video (1 in a row); it stays lit"), std::string::npos);
    EXPECT_TRUE(litAt(player.x + 400, player.y + 200));

    // The third miss in a row, 6 s after the first: the video is let go, and a browser that only holds a
    // power assertion without sound is left dark.
    desk.runLoop().advanceBy(12);
    // By now 3.5 + 12 = 15.5 s have passed since the element left the tree, well beyond the 6 s it
    // may stay lit.
    EXPECT_FALSE(c().lighting.video);
    ASSERT_TRUE(c().lighting.keptDark);
    EXPECT_EQ(c().lighting.keptDark->why, "no video is visible and no audio is playing");
    EXPECT_FALSE(litAt(player.x + 400, player.y + 200));
}

TEST_F(KeptVideoLightingTest, TheKeptRoleMovesToTheWindowHoldingTheVideo) {
    const WindowRect other{400, 150, 1000, 700};
    const WindowRect otherPlayer{450, 260, 640, 360};
    addBrowserWindow(browserBounds, "Notes - Chromium");
    const std::uint32_t second = addBrowserWindow(other);
    desk.accessibility().loadApp(
        browserPid, app({browserWindow(browserBounds, pageArea, {}, "Notes - Chromium"),
                         browserWindow(other, {400, 230, 1000, 620}, {videoNode(otherPlayer)}, "Talk - Chromium")}));
    play("video power assertion");
    // The first window is the kept one: it is in front.
    c().lighting.preferredMediaWindowByPID.clear();
    blackOut();
    desk.runLoop().advanceBy(6);

    ASSERT_TRUE(c().lighting.kept);
    // The id and the video's frame prove the move. The lit point below, (750, 410), lies within
    // the bounds of both windows and could not tell them apart.
    EXPECT_EQ(c().lighting.kept->id, second);
    ASSERT_TRUE(c().lighting.video);
    EXPECT_EQ(c().lighting.video->frame, otherPlayer);
    EXPECT_TRUE(litAt(otherPlayer.x + 300, otherPlayer.y + 150));
}

TEST_F(KeptVideoLightingTest, ChatColumnIsLitBesideTheVideoInTheVideoAndChatLayout) {
    // The fixture has already launched the program, so the layout is changed on a running one,
    // before the black-out.
    desk.defaults().set("streamLayout", Value("videoChat"));
    const WindowRect video{120, 200, 900, 506};
    const WindowRect chat{1060, 180, 320, 720};
    // The column carries several signs of a chat at once: its class, a text titled "Chat" and an
    // input field at its foot. The test does not show which of them is decisive. It starts 40 pt
    // right of the video, which ends at 120 + 900 = 1020.
    json chatColumn = node("AXGroup", chat,
                           {node("AXStaticText", {1070, 200, 280, 20}, json::array(), {{"title", "Chat"}}),
                            node("AXTextField", {1070, 860, 280, 30})},
                           {{"roleDescription", "group"}, {"classes", {"chat-container"}}});
    addBrowserWindow(browserBounds, "Stream - Twitch - Chromium");
    desk.accessibility().loadApp(
        browserPid, app({browserWindow(browserBounds, pageArea, {videoNode(video), chatColumn}, "Stream - Twitch - Chromium")}));
    play("video power assertion");
    blackOut();
    desk.runLoop().advanceBy(4);
    ASSERT_TRUE(c().lighting.kept);
    // Lit chats are kept by window id, so the entry is looked up under the kept window.
    const auto lit = c().lighting.chats.find(c().lighting.kept->id);
    ASSERT_NE(lit, c().lighting.chats.end()) << log();
    EXPECT_NE(log().find("Chromium: chat lit at"), std::string::npos);
}

// With every media window lit, the browser windows beside the kept one are lit only where their video is,
// and a browser window without one gets a placeholder that keeps it from being walked at every scan.
TEST_F(KeptVideoLightingTest, ExtraMediaWindowsAreLitOnlyWhereTheirVideoIs) {
    desk.defaults().set("allMedia", Value(true));
    constexpr pid_t second = 72, third = 73;
    desk.addApp({second, "firefox-esr", "Firefox", "/usr/bin/firefox-esr", 0});
    desk.addApp({third, "org.chromium.Chromium", "Chromium", "/usr/bin/chromium", 0});
    // The windows do not overlap: the kept one ends at x = 1380, the others start at 1400, and
    // these two are 100 pt apart vertically. A lit point can therefore only belong to the window
    // it is tested for.
    const WindowRect besideBounds{1400, 100, 500, 400};
    const WindowRect besidePlayer{1420, 200, 400, 225};
    const WindowRect emptyBounds{1400, 600, 500, 400};
    // One spec serves both windows, so each field that differs must be set again before the second
    // addWindow.
    SimWindowSpec spec;
    spec.pid = second;
    spec.owner = "Firefox";
    spec.bounds = besideBounds;
    const std::uint32_t beside = desk.addWindow(spec);
    spec.pid = third;
    spec.owner = "Chromium";
    spec.bounds = emptyBounds;
    const std::uint32_t empty = desk.addWindow(spec);
    addBrowserWindow(browserBounds); // in front: the kept window
    desk.accessibility().loadApp(browserPid, app({browserWindow(browserBounds, pageArea, {videoNode(player)}, "Talk - Chromium")}));
    desk.accessibility().loadApp(second, app({browserWindow(besideBounds, {1400, 160, 500, 340}, {videoNode(besidePlayer)}, "Clip")}));
    desk.accessibility().loadApp(third, app({browserWindow(emptyBounds, {1400, 660, 500, 340}, {}, "Mail")}));
    // play() would name the browser alone, so the three players are entered by hand.
    activity.media.appPIDs = {browserPid, second, third};
    for (pid_t p : {browserPid, second, third})
        activity.media.reasons[p] = "video power assertion";
    blackOut();
    desk.runLoop().advanceBy(4);

    const auto& extra = c().lighting.extraVideos;
    ASSERT_EQ(extra.count(beside), 1u) << log();
    EXPECT_EQ(extra.at(beside).frame, besidePlayer);
    EXPECT_TRUE(litAt(besidePlayer.x + 200, besidePlayer.y + 100));
    EXPECT_FALSE(litAt(besideBounds.x + 480, besideBounds.y + 380)) << "the page beside the extra video";
    ASSERT_EQ(extra.count(empty), 1u);
    // The placeholder sits in the same map as real videos, so an entry alone does not mean a video
    // was found; the label tells the two apart.
    EXPECT_EQ(extra.at(empty).label, "no-video");
}

// An app that shows no page tree cannot have it switched on from outside: the log says so once.
TEST_F(KeptVideoLightingTest, AnAppWithoutAPageTreeIsNotedOnce) {
    const std::string line = "video: process 99 shows no accessibility tree, so nothing inside its windows can be read";
    c().videoDetection().enableAppAccessibility(99);
    c().videoDetection().enableAppAccessibility(99);
    EXPECT_EQ(test::logLinesStartingWith(line), 1);
    // No tree is loaded for the browser yet, so this call is the one that writes its line.
    c().videoDetection().enableAppAccessibility(browserPid);
    desk.accessibility().loadApp(browserPid, app({browserWindow(browserBounds, pageArea, {}, "Talk - Chromium")}));
    EXPECT_EQ(test::logLinesStartingWith("video: process 71"), 1) << "noted once, whatever comes later";

    // An accessible object without children shows no tree either; one with a window of its tree does.
    desk.accessibility().loadApp(98, app(json::array()));
    c().videoDetection().enableAppAccessibility(98);
    EXPECT_EQ(test::logLinesStartingWith("video: process 98 shows no accessibility tree"), 1);
    desk.accessibility().loadApp(97, app({browserWindow(browserBounds, pageArea, {}, "Talk - Chromium")}));
    c().videoDetection().enableAppAccessibility(97);
    EXPECT_EQ(test::logLinesStartingWith("video: process 97"), 0);
}

// --- The search's small rules --------------------------------------------------------------------------

VideoFinder::Found foundAt(const WindowRect& r, std::uint64_t element, const std::string& label = "AXVideo/video") {
    // The clip equals the frame, which stands for a video no part of which is cut off. The element
    // number is its identity: two results with the same number are the same element.
    VideoFinder::Found f;
    f.frame = r;
    f.clip = r;
    f.label = label;
    f.step = Step::video;
    f.element = AXElement{element};
    return f;
}

TEST(KeepInnerVideoTest, PrefersTheTighterVideoOnlyWhenItFits) {
    const WindowRect window{0, 0, 1000, 800};
    struct Case {
        const char* name;
        VideoFinder::Found inner;
        VideoFinder::Found outer;
        bool kept;
    };
    // Each refused row breaks one condition. The inner video of 400 x 300 has an area of 120000;
    // an outer one of 600 x 400 has twice that, one of 420 x 320 only 1.12 times. 140 x 150 =
    // 21000 stays under 150 x 150 = 22500. An outer video of 980 x 760 covers 93 % of the window,
    // one of 600 x 400 only 30 %.
    const std::vector<Case> cases = {
        {"labelled inner, enclosed, outer 1.25x", foundAt({100, 100, 400, 300}, 1, "AXVideo/video inner"),
         foundAt({90, 90, 600, 400}, 2), true},
        {"outer fills the window", foundAt({100, 100, 400, 300}, 1), foundAt({0, 0, 980, 760}, 2), true},
        {"outer neither labelled nor filling", foundAt({100, 100, 400, 300}, 1), foundAt({90, 90, 600, 400}, 2), false},
        {"outer less than 1.25x", foundAt({100, 100, 400, 300}, 1, "x inner"), foundAt({98, 98, 420, 320}, 2), false},
        {"inner smaller than 150 x 150 in area", foundAt({100, 100, 140, 150}, 1, "x inner"), foundAt({90, 90, 600, 400}, 2), false},
        {"inner not enclosed", foundAt({100, 100, 400, 300}, 1, "x inner"), foundAt({110, 90, 600, 400}, 2), false},
        {"same element", foundAt({100, 100, 400, 300}, 2, "x inner"), foundAt({90, 90, 600, 400}, 2), false},
    };
    for (const Case& c : cases) {
        // Stands for a fresh look at the inner video that finds it unchanged, so the outcome
        // depends on the row's geometry, labels and elements alone.
        const auto refresh = [](const VideoFinder::Found& f, const WindowRect&) { return std::optional(f); };
        EXPECT_EQ(keepInnerVideo(c.inner, c.outer, window, refresh).has_value(), c.kept) << c.name;
    }
    // The first row is kept when the refresh succeeds, so here only the failed refresh can turn
    // the answer.
    const auto gone = [](const VideoFinder::Found&, const WindowRect&) { return std::optional<VideoFinder::Found>(); };
    EXPECT_FALSE(keepInnerVideo(cases[0].inner, cases[0].outer, window, gone)) << "an inner video that is gone";
}

TEST(BlankPageTitleTest, NamesNewTabsStartPagesAndBlankPages) {
    // Letter case, outer spaces and a browser name before or after the title do not matter, but
    // "about:blank" must stand as a whole word, and an empty title is not a blank page. The
    // Spanish literal is split because the "a" after \xB1 would otherwise be read as another hex
    // digit.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"New Tab", true},
        {"  new tab - Chromium ", true},
        {"Nueva pesta\xC3\xB1" "a", true},
        {"Start Page", true},
        {"Chromium - New Tab", true},
        {"about:blank", true},
        {"about:blank - Chromium", true},
        {"about:blankets", false},
        {"Talk - Chromium", false},
        {"", false},
    };
    for (const auto& [title, blank] : cases)
        EXPECT_EQ(isBlankPageTitle(title), blank) << title;
}

} // namespace
} // anonymous namespace
} // namespace nokto
