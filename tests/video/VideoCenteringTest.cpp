// Centring the kept video window through the program as composed: after a black-out the kept browser window
// glides so its video sits in the middle of the main screen, and goes back on wake, when centring is turned
// off and at quit; a window that left, or whose number another app now holds, is never moved. The window
// mover's step rate and its handling of apps with an enhanced interface are checked on their own.
#include "activity/ActivityMonitor.h"
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/Log.h"
#include "overlay/Overlay.h"
#include "platform/WindowList.h"
#include "support/LogLines.h"
#include "support/ReadFile.h"
#include "video/VideoDetection.h"
#include "video/WindowMover.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace nokto {
namespace {
namespace video_centering_test {

using json = nlohmann::json;

constexpr pid_t browserPid = 71;
// The window, page and player rectangles count from the top left corner of the main screen. The
// page area starts 80 pt below the window's top and shares its bottom edge at 900.
const WindowRect browserBounds{100, 100, 1280, 800};
const WindowRect pageArea{100, 180, 1280, 720};
// Its middle is (200 + 400, 240 + 225) = (600, 465), the point that centring brings to the middle
// of the screen.
const WindowRect player{200, 240, 800, 450};
// The player's middle goes to the screen's middle (960, 540): the window moves by (360, 75).
const WindowPoint centredOrigin{460, 175};

// The fixture trees write a frame as [[x, y], [width, height]].
json frame(const WindowRect& r) { return json::array({{r.x, r.y}, {r.width, r.height}}); }

// Only the window's frame follows the argument; the page and the player stay at their fixed
// places. The id "window" is what the tests look the element up by, and the enhanced flag sits on
// the app, not on the window.
json browserApp(const WindowRect& bounds, bool enhanced = false) {
    json video{{"role", "AXVideo"}, {"roleDescription", "video"}, {"frame", frame(player)}, {"children", json::array()}};
    json web{{"role", "AXWebArea"}, {"roleDescription", "HTML content"}, {"frame", frame(pageArea)},
             {"children", json::array({video})}};
    json window{{"id", "window"}, {"role", "AXWindow"}, {"title", "Talk - Chromium"}, {"frame", frame(bounds)},
                {"children", json::array({web})}};
    json app{{"windows", json::array({window})}};
    if (enhanced)
        app["enhancedUserInterface"] = true;
    return app;
}

// Answers with whatever the test put into media, so the browser counts as playing without a real
// activity source.
struct ScriptedMedia : NoActivityMonitor {
    MediaResult media;
    MediaResult readMediaNow() override { return media; }
};

class VideoCenteringTest : public ::testing::Test {
protected:
    // Settings, app, window, accessibility tree and media are all in place before the program is
    // composed and launched, so it starts on a finished desktop.
    VideoCenteringTest() {
        LogFile::configure(desk.paths().logs());
        desk.addScreen({0, 0, 1920, 1080}, "Main", "uuid-main");
        desk.defaults().set("onboarded", Value(true));
        desk.defaults().set("wakeEffect", Value("instant"));
        desk.defaults().set("centerVideo", Value(true));
        desk.addApp({browserPid, "chromium", "Chromium", "/usr/bin/chromium", 0});
        SimWindowSpec spec;
        spec.pid = browserPid;
        spec.owner = "Chromium";
        // Title and bounds equal those in the accessibility tree, so the window list and the tree
        // describe one and the same window.
        spec.title = "Talk - Chromium";
        spec.bounds = browserBounds;
        window = desk.addWindow(spec);
        desk.accessibility().loadApp(browserPid, browserApp(browserBounds));
        // The window follows its accessibility element, as a window manager moves a client.
        desk.accessibility().setPositionObserver([this](AXElement, WindowPoint p) {
            desk.windows().moveWindow(window, {p.x, p.y, browserBounds.width, browserBounds.height});
        });
        // Names the browser as the app playing media, with its reason, which makes its window the
        // one a black-out keeps lit.
        activity.media.appPIDs = {browserPid};
        activity.media.reasons[browserPid] = "video power assertion";
        // The program holds a pointer to activity, which is a member declared before it and so
        // outlives it.
        program = composeProgram(desk.platform(), {.activity = &activity});
        program->launch();
    }
    // The program goes first, while the desktop, the scripted activity and the log it uses are
    // still there.
    ~VideoCenteringTest() override {
        program.reset();
        LogFile::configure("");
    }

    // Four seconds cover finding the video and the whole 0.7 s glide. The ASSERT leaves only this
    // helper, so the calling test runs on after a failure.
    void blackOutAndSettle() {
        c().performBlackOutNow();
        desk.runLoop().advanceBy(4);
        ASSERT_TRUE(c().overlay->isShown);
    }
    // Two seconds leave room for the slide back to finish, since the window returns in steps and
    // not at once.
    void wake() {
        c().dismiss("test", SavedWorkFocus::clear, WakeStyle::instant);
        desk.runLoop().advanceBy(2);
    }
    // Reads the accessibility element, which the mover writes, rather than the window list that
    // merely follows it. std::get throws if the position does not come back as a point.
    WindowPoint windowOrigin() {
        return std::get<WindowPoint>(
            desk.accessibility().readAttributes(desk.accessibility().element("window"), {"AXPosition"}, 1).values[0]);
    }
    // Counts every position write since the desktop was made, so tests that expect no movement
    // compare it with an earlier count.
    int positionWrites() {
        int n = 0;
        for (const auto& [element, name] : desk.accessibility().writes())
            n += name == "AXPosition";
        return n;
    }

    Controller& c() { return program->controller(); }
    // Takes y from the top, as the window rectangles do, and flips it for isBlackAt, which counts
    // from the bottom: y = 260 becomes 820. This holds for the 1080 pt main screen only.
    bool litAt(double x, double y) { return !desk.isBlackAt({x, 1080 - y}); }

    // Members are destroyed in reverse order, so the desktop must stay declared before whatever
    // uses it.
    SimDesktop desk;
    ScriptedMedia activity;
    std::unique_ptr<Program> program;
    std::uint32_t window = 0;
};

TEST_F(VideoCenteringTest, TheKeptVideoGlidesToTheMiddleAndBackOnWake) {
    blackOutAndSettle();

    const WindowPoint at = windowOrigin();
    // Up to 4 pt off is accepted for where the window comes to rest, while the log line below must
    // name the exact target.
    EXPECT_NEAR(at.x, centredOrigin.x, 4);
    EXPECT_NEAR(at.y, centredOrigin.y, 4);
    EXPECT_EQ(test::logLinesStartingWith("center: moving Chromium from (100.0, 100.0, 1280.0, 800.0) to "
                                         "(460.0, 175.0, 1280.0, 800.0)"),
              1);
    EXPECT_EQ(test::logLinesStartingWith("center: done, now (460.0, 175.0)"), 1);
    // 0.7 s at 30 steps a second, the last one landing on the target.
    EXPECT_NEAR(positionWrites(), 21, 1);
    ASSERT_TRUE(c().lighting.video);
    EXPECT_TRUE(litAt(960, 540)) << "the hole followed the video to the middle";
    // Checks (220, 260). The moved video covers x from 560 to 1360 and y from 315 to 765, so this
    // point lay in the old hole and lies outside the new one.
    EXPECT_FALSE(litAt(player.x + 20, player.y + 20)) << "nothing lit where the video was";

    wake();
    const WindowPoint back = windowOrigin();
    EXPECT_NEAR(back.x, browserBounds.x, 2);
    EXPECT_NEAR(back.y, browserBounds.y, 2);
    EXPECT_EQ(test::logLinesStartingWith("center: back exactly at (100.0, 100.0), original (100.0, 100.0)"), 1);
}

TEST_F(VideoCenteringTest, WakingDuringTheMoveSlidesBackFromWhereTheWindowIs) {
    c().performBlackOutNow();
    // Waits in 0.02 s steps, for at most 2 s, until detection has found the video and the mover
    // has started, so the halfway point below counts from the start of the move.
    for (int i = 0; i < 100 && !c().videoDetection().moverBusy(); ++i)
        desk.runLoop().advanceBy(0.02);
    ASSERT_TRUE(c().videoDetection().moverBusy());
    desk.runLoop().advanceBy(0.35); // about halfway along
    // Strictly between start and target, which proves that the wake interrupts a move and does not
    // follow a finished one.
    const WindowPoint midway = windowOrigin();
    EXPECT_GT(midway.x, browserBounds.x);
    EXPECT_LT(midway.x, centredOrigin.x);

    wake();
    // The slide back starts from the midway point but ends on the exact original origin, so no
    // tolerance is needed.
    EXPECT_EQ(windowOrigin(), browserBounds.origin());
    EXPECT_EQ(test::logLinesStartingWith("center: done"), 0) << "the stopped move never completes";
    EXPECT_EQ(test::logLinesStartingWith("center: back exactly"), 1);
}

TEST_F(VideoCenteringTest, ARecordWhoseWindowLeftMovesNothing) {
    blackOutAndSettle();
    // The window must really have been moved, otherwise finding no writes after the wake would
    // prove nothing.
    ASSERT_NE(windowOrigin(), browserBounds.origin());
    const int writes = positionWrites();

    // The app quits while a restoration record for its window is still held; waking has to retire
    // that record without writing a position.
    desk.quitApp(browserPid);
    wake();
    EXPECT_EQ(positionWrites(), writes);
    EXPECT_EQ(test::logLinesStartingWith("center: original window absent or replaced; restoration record retired"), 1);
}

TEST_F(VideoCenteringTest, AWindowNumberNowHeldByAnotherAppIsNeverMoved) {
    blackOutAndSettle();
    const int writes = positionWrites();

    // X11 hands a closed window's number on: the record now names another process's window.
    desk.windows().setWindowField(window, WindowKeys::ownerPid, Value(4242));
    wake();
    desk.runLoop().advanceBy(2);
    EXPECT_EQ(positionWrites(), writes);
    EXPECT_EQ(test::logLinesStartingWith("center: original window absent or replaced; restoration record retired"), 1);
    // Quitting is the second path that puts windows back, and the retired record must not come to
    // life there.
    c().prepareForQuit();
    EXPECT_EQ(positionWrites(), writes) << "nor at quit";
}

TEST_F(VideoCenteringTest, QuittingPutsTheWindowBackAtOnce) {
    blackOutAndSettle();
    c().prepareForQuit();
    // The run loop is not advanced after prepareForQuit, so the window has to be back within the
    // call itself, without a slide.
    EXPECT_EQ(windowOrigin(), browserBounds.origin());
    EXPECT_EQ(test::logLinesStartingWith("center: quitting, put back at (100.0, 100.0), original (100.0, 100.0)"), 1);
}

TEST_F(VideoCenteringTest, TurningCentringOffSlidesTheWindowBack) {
    blackOutAndSettle();
    // Only the setting changes and nothing wakes the screen, so the slide back is triggered by the
    // setting alone.
    desk.defaults().set("centerVideo", Value(false));
    desk.runLoop().advanceBy(2);
    EXPECT_EQ(windowOrigin(), browserBounds.origin());
    EXPECT_EQ(test::logLinesStartingWith("center: back exactly"), 1);
}

TEST_F(VideoCenteringTest, ANewMainScreenSnapsTheWindowBackAndCentresItThere) {
    desk.addScreen({1920, 0, 1920, 1080}, "Side", "uuid-side");
    // Lets the program take in the second screen before the black-out starts.
    desk.runLoop().advanceBy(1);
    blackOutAndSettle();
    ASSERT_NEAR(windowOrigin().x, centredOrigin.x, 4);

    desk.defaults().set("mainScreen", Value("Side"));
    desk.runLoop().advanceBy(3);
    // The same offset on a screen that begins at x = 1920: 460 + 1920 = 2380. Both screens are
    // 1080 high, so y stays at 175.
    EXPECT_NEAR(windowOrigin().x, centredOrigin.x + 1920, 4);
    EXPECT_NEAR(windowOrigin().y, centredOrigin.y, 4);
}

TEST_F(VideoCenteringTest, WindowsThatCannotOrNeedNotMoveStay) {
    // A null logged means that no message is checked for that case, not that none is written.
    struct Case {
        const char* name;
        WindowRect bounds;
        bool moves;
        const char* logged;
    };
    const Case cases[] = {
        {"1 pt taller than the screen is still centred", {100, 0, 1280, 1081}, true, nullptr},
        {"2 pt taller is skipped", {100, 0, 1280, 1082}, false, "center: skipped, Chromium is larger than Main"},
        {"filling the screen stays", {0, 0, 1920, 1080}, false, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Window list and accessibility element are set to the same bounds, as they must describe
        // one window for it to be found.
        desk.windows().moveWindow(window, k.bounds);
        desk.accessibility().setFrame(desk.accessibility().element("window"), k.bounds);
        // Takes k by value, because the observer stays installed after the loop, when the table of
        // cases is gone. It replaces the fixture's observer, which would force the browser's usual
        // size on the window.
        desk.accessibility().setPositionObserver([this, k](AXElement, WindowPoint p) {
            desk.windows().moveWindow(window, {p.x, p.y, k.bounds.width, k.bounds.height});
        });
        // Taken after the setup and before the black-out, so writes from earlier cases do not
        // count.
        const int writes = positionWrites();
        blackOutAndSettle();
        EXPECT_EQ(positionWrites() > writes, k.moves);
        if (k.logged) {
            EXPECT_EQ(test::logLinesStartingWith(k.logged), 1);
        }
        // Ends the black-out, so the next case starts from an awake screen.
        wake();
    }
}

// --- The mover alone ----------------------------------------------------------------------------------

class WindowMoverTest : public ::testing::Test {
protected:
    // No program is composed here: the mover works on the simulated services directly, and the app
    // has its enhanced interface on so that switching it can be observed.
    WindowMoverTest() {
        desk.accessibility().loadApp(browserPid, browserApp(browserBounds, true));
        element = desk.accessibility().element("window");
    }
    // Replaces the whole set of screens with a single one that offers just this refresh rate.
    void screenAt(double hz) {
        ScreenInfo screen;
        screen.frame = {0, 0, 1920, 1080};
        screen.visibleFrame = screen.frame;
        screen.refreshRate = hz;
        screen.refreshRates = {hz};
        desk.setScreens({screen});
    }

    SimDesktop desk;
    // The same loop fills both loop slots, so advanceBy drives all of the mover's timing. The
    // mover refers to parts of desk, which therefore has to be declared first.
    WindowMover mover{{desk.accessibility(), desk.runLoop(), desk.runLoop(), desk.screens(), desk.defaults()}};
    AXElement element;
};

TEST_F(WindowMoverTest, StepRateFollowsTheSettingAndTheScreen) {
    struct Case {
        double screenHz;
        std::optional<int> setting;
        double rate;
    };
    // Unset and 0 both give 30 steps a second and -1 gives the screen's own rate. Other values are
    // held between 30 and the screen's rate, so 240 on a 120 Hz screen gives 120 and 10 gives 30.
    // The floor wins over the screen: at 20 Hz the rate is still 30.
    const Case cases[] = {
        {120, std::nullopt, 30}, {120, 0, 30}, {120, -1, 120}, {120, 60, 60},
        {120, 240, 120},         {60, 10, 30}, {20, -1, 30},   {20, 60, 30},
    };
    for (const Case& k : cases) {
        screenAt(k.screenHz);
        // The setting lives on from case to case, so an unset case has to remove it. The 999 below
        // merely labels such a case in a failure message.
        if (k.setting)
            desk.defaults().set("frameRate", Value(*k.setting));
        else
            desk.defaults().remove("frameRate");
        EXPECT_EQ(mover.stepRate({100, 100}), k.rate) << k.screenHz << " Hz, setting " << k.setting.value_or(999);
    }
}

TEST_F(WindowMoverTest, AMoveOfNoDurationLandsOnTheFirstStep) {
    screenAt(60);
    std::optional<bool> done;
    mover.move(element, nullptr, [&](bool ok) { done = ok; }, {100, 100}, {300, 250}, 0);
    // One step at the default 30 a second, since no frameRate is set.
    desk.runLoop().advanceBy(1.0 / 30);
    ASSERT_TRUE(done);
    EXPECT_TRUE(*done);
    EXPECT_FALSE(mover.busy());
    EXPECT_EQ(desk.accessibility().writes().size(), 3u) << "enhanced off, one position, enhanced on";
}

TEST_F(WindowMoverTest, ASecondMoveStopsTheFirstWithoutItsCompletion) {
    screenAt(60);
    int firstDone = 0;
    std::optional<bool> secondDone;
    mover.move(element, nullptr, [&](bool) { ++firstDone; }, {100, 100}, {500, 100}, 0.7);
    desk.runLoop().advanceBy(0.2);
    // Starts while the first move has 0.5 s left. Its start point is given by the caller, not read
    // from the window.
    mover.move(element, nullptr, [&](bool ok) { secondDone = ok; }, {200, 100}, {100, 100}, 0.7);
    desk.runLoop().advanceBy(1);
    EXPECT_EQ(firstDone, 0);
    ASSERT_TRUE(secondDone);

    // The enhanced interface went back on before it was switched off for the second move, and on at the end.
    std::vector<std::string> toggles;
    for (const auto& [e, name] : desk.accessibility().writes())
        if (name != "AXPosition")
            toggles.push_back(name);
    EXPECT_EQ(toggles, (std::vector<std::string>{"AXEnhancedUserInterface=false", "AXEnhancedUserInterface=true",
                                                 "AXEnhancedUserInterface=false", "AXEnhancedUserInterface=true"}));
}

TEST_F(WindowMoverTest, AWindowThatRefusesToMoveEndsTheMoveAsFailed) {
    screenAt(60);
    desk.accessibility().refusePositionWrites(element);
    std::optional<bool> done;
    int steps = 0;
    mover.move(element, [&](double, double) { ++steps; }, [&](bool ok) { done = ok; }, {100, 100}, {500, 100}, 0.7);
    desk.runLoop().advanceBy(1);
    ASSERT_TRUE(done);
    EXPECT_FALSE(*done);
    // The first refused write ends the move; the mover does not keep trying for the rest of the
    // 0.7 s.
    EXPECT_EQ(steps, 1);
}

TEST(EasedPosition, EasesInAndOutAndLandsOnTheTarget) {
    const WindowPoint from{0, 0}, to{100, -50};
    EXPECT_EQ(easedPosition(from, to, 0), from);
    EXPECT_EQ(easedPosition(from, to, 0.25), (WindowPoint{6, -3}));  // 4 t^3 = 0.0625
    EXPECT_EQ(easedPosition(from, to, 0.5), (WindowPoint{50, -25}));
    EXPECT_EQ(easedPosition(from, to, 0.75), (WindowPoint{94, -47})); // 1 - 0.5^3 / 2 = 0.9375
    EXPECT_EQ(easedPosition(from, to, 1), to);
}

} // namespace
} // anonymous namespace
} // namespace nokto
