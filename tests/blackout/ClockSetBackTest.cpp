#include "BlackoutFixture.h"

namespace nokto {
namespace {
namespace clock_set_back_test {

// Someone sets the system clock back an hour just after a key and a wake: the waits the black keeps are
// measured on the uptime, so neither "Black out now" nor the automatic black-out waits for the hour.
class ClockSetBackTest : public BlackoutFixture {
protected:
    void setClockBackAnHour() {
        loop().setWallClock(now() - 3600);
        desk.workspace().postWorkspaceEvent(WorkspaceEvent::clockChanged);
    }
    void typeAKey() {
        InputEvent key;
        key.type = InputEventType::keyDown;
        key.keyCode = 0;
        key.timestamp = uptime();
        desk.input().injectEvent(key);
    }
};

TEST_F(ClockSetBackTest, BlackOutNowIsNotRefusedAfterTheClockWentBack) {
    set("wakeEffect", Value("instant"));
    c().performBlackOutNow();
    advance(1);
    ASSERT_TRUE(c().isBlackShown());
    c().dismiss("test");
    advance(0.2);
    setClockBackAnHour();
    advance(1);
    EXPECT_TRUE(logged("clock set: now "));
    c().performBlackOutNow();
    EXPECT_TRUE(c().isBlackShown());
    EXPECT_FALSE(logged("black out now: skipped"));
}

TEST_F(ClockSetBackTest, TheAutomaticBlackOutComesAfterTheIdleDelayNotAnHourLater) {
    set("wakeEffect", Value("instant"));
    set("idleSeconds", Value(10));
    c().performBlackOutNow();
    advance(1);
    ASSERT_TRUE(c().isBlackShown());
    c().dismiss("test");
    typeAKey();
    advance(0.2);
    setClockBackAnHour();
    advance(9);
    EXPECT_FALSE(c().isBlackShown()) << "within the idle delay";
    advance(3);
    EXPECT_TRUE(c().isBlackShown());
    EXPECT_TRUE(logged("black out (idle)"));
}

} // namespace
} // anonymous namespace
} // namespace nokto
