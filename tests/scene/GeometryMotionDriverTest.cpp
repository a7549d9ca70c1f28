/*
 * Tests the geometry pulse driver alone, with a fake link and a hand-set clock, then inside a
 * controller on the simulated desktop. In the first half the driver's factory stores the pulse
 * callback, and the test calls it with chosen times to see which reach delivered. In the second
 * half touchGeometry must see a move before a later touch starts the pulses, and counts of window
 * list reads or video passes show how much work followed.
 */
#include "SceneFixture.h"

#include "scene/GeometryMotionDriver.h"

namespace nokto {
namespace {
namespace geometry_motion_driver_test {

// A link that only records what the driver asks of it; pulses are handed in by the test.
struct FakeLink final : GeometryMotionLink {
    // max must stay declared before rate, because members are initialised in declaration order and
    // rate reads max. Given 120, the link starts with max 120 and rate 60; given 20, both become
    // 30.
    explicit FakeLink(int maxFPS) : max(std::max(maxFPS, 30)), rate(std::min(max, 60)) {}
    void invalidate() override { invalidated = true; }
    void setFrameRate(int fps) override { rate = fps; }
    int screenMaxFPS() const override { return max; }
    int max;
    int rate;
    bool invalidated = false;
};

class GeometryMotionDriverTest : public ::testing::Test {
protected:
    Seconds clock = 100;
    int linksMade = 0;
    // A raw view of a link whose ownership went to the driver, so it may be followed only while
    // the driver still holds that link.
    FakeLink* lastLink = nullptr;
    std::function<void(Seconds)> pulse;
    std::vector<Seconds> delivered;
    // Declared after the fields its lambdas use, so it is destroyed before them.
    GeometryMotionDriver driver{[this] { return clock; }, [this](const ScreenInfo& screen, std::function<void(Seconds)> p) {
                                    ++linksMade;
                                    pulse = std::move(p);
                                    auto link = std::make_unique<FakeLink>(maximumFramesPerSecond(screen));
                                    lastLink = link.get();
                                    return link;
                                }};

    static ScreenInfo screen(std::uint32_t number, const char* uuid, double hz, double x) {
        ScreenInfo s;
        s.displayNumber = number;
        s.uuid = uuid;
        s.frame = {x, 0, 1920, 1080};
        s.refreshRate = hz;
        s.refreshRates = {hz};
        return s;
    }
    bool start(const std::vector<ScreenInfo>& screens, bool high) {
        return driver.start(screens, high, [this](Seconds t) { delivered.push_back(t); }, clock);
    }
};

TEST_F(GeometryMotionDriverTest, RunsOnTheFastestScreenCappedAtSixtyUnlessHighRate) {
    const auto slow = screen(1, "b-slow", 60, 0);
    const auto fast = screen(2, "a-fast", 120, 1920);
    ASSERT_TRUE(start({slow, fast}, false));
    EXPECT_EQ(driver.assignment()->id, "displayUUID:a-fast");
    EXPECT_EQ(lastLink->rate, 60);
    EXPECT_NEAR(driver.minInterval(), 1.0 / 62, 1e-12);

    // False from start has two meanings in this test: the running link was kept, as here, or there
    // was no screen to run on, as in the last call.
    EXPECT_FALSE(start({slow, fast}, false)) << "same screen, same flag: the link stays";
    driver.setHighRate(true);
    EXPECT_EQ(lastLink->rate, 120);
    EXPECT_EQ(driver.minInterval(), 0);
    // A kept link still takes the new flag: passing false undoes setHighRate, so the rate falls
    // from 120 to 60 with no second link made.
    EXPECT_FALSE(start({slow, fast}, false));
    EXPECT_EQ(lastLink->rate, 60);
    EXPECT_EQ(linksMade, 1);

    ASSERT_TRUE(start({screen(3, "z", 60, 0), screen(4, "m", 60, 1920)}, false));
    EXPECT_EQ(driver.assignment()->id, "displayUUID:m") << "equal rates: the smaller key";
    // A 60 Hz screen needs no thinning, so the interval is 0; the 120 Hz screen above needed 1/62
    // s to come down to about 60.
    EXPECT_EQ(driver.minInterval(), 0);
    ASSERT_TRUE(start({fast}, true));
    EXPECT_EQ(lastLink->rate, 120);
    EXPECT_FALSE(start({}, false));
    EXPECT_EQ(driver.link(), nullptr);
}

TEST_F(GeometryMotionDriverTest, PacesPulsesAndIgnoresThoseOfAnOldLink) {
    ASSERT_TRUE(start({screen(2, "a-fast", 120, 0)}, false));
    struct Step {
        Seconds t;
        bool delivered;
    };
    // The interval is 1/62 s, about 0.0161, counted from the last delivered pulse. 1.008 comes
    // 0.008 after 1.000 and is dropped; 1.0165 comes 0.0165 after 1.000 and passes, though it is
    // only 0.0085 after the dropped one. 0.5 lies before the last delivered time and passes too,
    // so a clock that jumps back does not stall the pulses.
    for (const Step& s : {Step{1.000, true}, Step{1.008, false}, Step{1.0165, true}, Step{0.5, true}}) {
        const auto before = delivered.size();
        pulse(s.t);
        EXPECT_EQ(delivered.size() > before, s.delivered) << s.t;
    }
    // Copied because the next start overwrites pulse with the new link's callback.
    auto stale = pulse;
    clock = 200;
    driver.stop();
    EXPECT_TRUE(lastLink == nullptr || driver.link() == nullptr);
    const auto before = delivered.size();
    ASSERT_TRUE(start({screen(2, "a-fast", 120, 0)}, false));
    stale(3.0);
    EXPECT_EQ(delivered.size(), before);
    // Still 200 and not 3.0, so the stale callback left the pacing time alone as well.
    EXPECT_EQ(driver.lastPulse(), 200) << "start counts as a pulse";
}

using GeometryTouchTest = SceneFixture;

TEST_F(GeometryTouchTest, PulsesFollowAMovingWindowAndStopWhenItRests) {
    black.shown = true;
    // An always-lit app runs, so the moving window may come into the light.
    desk.addApp({300, "org.example.notes", "Notes", "/usr/bin/notes", 0, ActivationPolicy::regular});
    desk.defaults().set("alwaysLitApps", Value("org.example.notes"));
    const auto n = addWindow(100, "Editor", {100, 100, 400, 300});
    c().withWindowScene({});
    desk.windows().moveWindow(n, {120, 100, 400, 300});
    c().touchGeometry(false); // the pass sees the move
    EXPECT_GT(scene().geometryMovingUntil, loop().uptime());
    c().touchGeometry(false); // now pulses run
    ASSERT_NE(c().geometryMotion().link(), nullptr);
    // Taken once the pulses run, so the reads made by the two touches above are not counted.
    const auto reads = desk.windows().windowListReads();
    for (int i = 0; i < 5; ++i) {
        desk.windows().moveWindow(n, {140.0 + i * 10, 100, 400, 300});
        loop().advanceBy(1.0 / 60);
    }
    // Five steps of one sixtieth allow one read either way, for a pulse that falls on the edge of
    // a step.
    EXPECT_GE(desk.windows().windowListReads() - reads, 4u) << "one maintained scene per pulse";
    EXPECT_LE(desk.windows().windowListReads() - reads, 6u);
    loop().advanceBy(0.5);
    EXPECT_EQ(c().geometryMotion().link(), nullptr);
    const auto settled = desk.windows().windowListReads();
    loop().advanceBy(1.0);
    EXPECT_EQ(desk.windows().windowListReads(), settled);
}

TEST_F(GeometryTouchTest, HeldBlackStopsThePulsesAndMaintainsNothing) {
    black.shown = true;
    const int& passes = video.passes;
    // Set by hand a second ahead, so one touch starts the pulses without a window having moved.
    scene().geometryMovingUntil = loop().uptime() + 1;
    c().touchGeometry(false);
    ASSERT_NE(c().geometryMotion().link(), nullptr);
    EXPECT_EQ(passes, 1);
    blackout().screenLocked = true;
    c().touchGeometry(true);
    EXPECT_EQ(c().geometryMotion().link(), nullptr);
    EXPECT_EQ(passes, 1);
}

TEST_F(GeometryTouchTest, OwnWindowMovesTouchTheGeometryButTheBlacksPanelsDoNot) {
    black.shown = true;
    const int& passes = video.passes;
    const std::uint32_t settings = 501;
    const std::uint32_t band = 502;
    // The number alone decides here: band is listed as the black's own panel and is passed over,
    // while 501 is not listed and causes a pass.
    black.ownWindowNumbers = {band};
    c().appWindowMoved(band);
    EXPECT_EQ(passes, 0);
    c().appWindowMoved(settings);
    EXPECT_EQ(passes, 1);
    windows.pickerShown = true;
    c().appWindowMoved(settings);
    EXPECT_EQ(passes, 1);
}

// The desktop tells of our own windows moving (the settings window dragged over the black): the launched
// program turns each move into a touch of the geometry, and another app's window's move is not one.
TEST_F(GeometryTouchTest, OurOwnWindowMovedOnTheDesktopTouchesTheGeometry) {
    program->launch();
    loop().runUntilIdle();
    black.shown = true;
    const int& passes = video.passes;
    // A copy, whereas passes is a reference that follows the live count; passes made during the
    // launch are thereby left out.
    const int before = passes;
    const auto own = addWindow(desk.workspace().ownPid(), "Nokto", {300, 200, 600, 500});
    const auto other = addWindow(100, "Editor", {100, 100, 400, 300});
    desk.windows().moveWindow(other, {120, 100, 400, 300});
    loop().advanceBy(0.01);
    EXPECT_EQ(passes, before);
    desk.windows().moveWindow(own, {320, 200, 600, 500});
    loop().advanceBy(0.01);
    EXPECT_EQ(passes, before + 1);
}

} // namespace
} // anonymous namespace
} // namespace nokto
