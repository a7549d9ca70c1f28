/*
 * Checks simulated input on a virtual clock: idle ages, key taps, monitors, hot keys and the
 * cursor's hide count. Events are injected directly and recorded by the callbacks, whose order
 * shows who sees a key first. Time passes only through advanceBy(), so ages can be compared
 * exactly.
 */
#include "backends/sim/SimInput.h"
#include "backends/sim/SimRunLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nokto {
namespace {
namespace sim_input_test {

// The loop is declared first because the input is built on it and has to be destroyed before it.
class SimInputTest : public ::testing::Test {
protected:
    SimRunLoop loop;
    SimInput input{loop};
};

// Without any event the age counts from the start. The pointer moves at 30 s and the key is
// pressed at 32 s, so at 33 s the ages are 3 and 1, while the unused scroll wheel still reads 33.
TEST_F(SimInputTest, IdleAgesGrowWithVirtualTimeAndDropAfterInput) {
    loop.advanceBy(30);
    EXPECT_EQ(input.secondsSinceLastEvent(InputEventType::keyDown), 30.0);
    EXPECT_EQ(input.secondsSinceLastEvent(InputEventType::mouseMoved), 30.0);

    input.movePointer({10, 20});
    loop.advanceBy(2);
    input.pressKey(KeyCode::a);
    loop.advanceBy(1);
    EXPECT_EQ(input.pointerLocation(), (Point{10, 20}));
    EXPECT_EQ(input.secondsSinceLastEvent(InputEventType::mouseMoved), 3.0);
    EXPECT_EQ(input.secondsSinceLastEvent(InputEventType::keyDown), 1.0);
    EXPECT_EQ(input.secondsSinceLastEvent(InputEventType::keyUp), 1.0);
    EXPECT_EQ(input.secondsSinceLastEvent(InputEventType::scrollWheel), 33.0);

    // An unreadable idle time answers none, which callers must tell apart from an age of 0.
    input.setIdleReadable(false);
    EXPECT_FALSE(input.secondsSinceLastEvent(InputEventType::keyDown));
}

TEST_F(SimInputTest, ThreeEscapePressesReachTheKeyTapAndTheGlobalMonitors) {
    std::vector<std::string> seen;
    ASSERT_TRUE(input.addKeyTap([&](const InputEvent& e) { seen.push_back("tap " + std::to_string(e.keyCode)); }));
    ASSERT_TRUE(input.addGlobalMonitor(keyEvents, [&](const InputEvent& e) {
        seen.push_back("global " + std::to_string(e.keyCode));
    }));
    ASSERT_TRUE(input.addLocalMonitor(keyEvents, [&](const InputEvent&) { seen.push_back("local"); }));
    const auto mouse = input.addGlobalMonitor(pointerEvents, [&](const InputEvent&) { seen.push_back("mouse"); });
    for (int i = 0; i < 3; ++i) {
        input.pressKey(KeyCode::escape);
        loop.advanceBy(0.2);
    }
    // Each press reaches the tap before the global monitor and is reported once to each. The local
    // monitor stays silent, since these keys are not routed to our own app.
    EXPECT_EQ(seen, (std::vector<std::string>{"tap 53", "global 53", "tap 53", "global 53", "tap 53", "global 53"}));

    seen.clear();
    // Removed before the pointer moves; otherwise "mouse" would appear in the list below.
    input.removeMonitor(*mouse);
    input.movePointer({1, 1});
    InputEvent ownKey;
    ownKey.type = InputEventType::keyDown;
    ownKey.keyCode = KeyCode::escape;
    // With the own-app route the tap still sees the key, but the local monitor takes the place of
    // the global one.
    input.injectEvent(ownKey, EventRoute::ownApp);
    EXPECT_EQ(seen, (std::vector<std::string>{"tap 53", "local"}));
}

TEST_F(SimInputTest, SecureInputHidesKeysButStillCountsThemAsActivity) {
    int keys = 0;
    input.addKeyTap([&](const InputEvent&) { ++keys; });
    input.addGlobalMonitor(keyEvents, [&](const InputEvent&) { ++keys; });
    input.setSecureInput(true);
    EXPECT_TRUE(input.isSecureInputEnabled());
    loop.advanceBy(5);
    input.pressKey(KeyCode::escape);
    EXPECT_EQ(keys, 0);
    // The hidden press still resets the idle age: without it the age would be 5 here.
    EXPECT_EQ(input.secondsSinceLastEvent(InputEventType::keyDown), 0.0);
}

TEST_F(SimInputTest, MissingMonitorsAndTakenHotKeysAnswerNone) {
    input.setMonitorsAvailable(false);
    EXPECT_FALSE(input.addGlobalMonitor(keyEvents, [](const InputEvent&) {}));
    EXPECT_FALSE(input.addLocalMonitor(keyEvents, [](const InputEvent&) {}));
    EXPECT_FALSE(input.addKeyTap([](const InputEvent&) {}));
    EXPECT_EQ(input.monitorCount(), 0u);

    input.occupyHotKey(KeyCode::k, modifierCommand | modifierShift);
    EXPECT_FALSE(input.registerHotKey(KeyCode::k, modifierCommand | modifierShift, [] {}));
    int fired = 0;
    const auto id = input.registerHotKey(KeyCode::j, modifierCommand | modifierOption, [&] { ++fired; });
    ASSERT_TRUE(id);
    // A chord can be held once, whether it was taken from outside, as with K above, or by an
    // earlier registration here.
    EXPECT_FALSE(input.registerHotKey(KeyCode::j, modifierCommand | modifierOption, [] {}));
    // Command alone does not match command and option, so nothing fires. The function modifier on
    // the next press is ignored in the match, which gives the one firing.
    input.pressKey(KeyCode::j, modifierCommand);
    input.pressKey(KeyCode::j, modifierCommand | modifierOption | modifierFunction);
    EXPECT_EQ(fired, 1);
    input.unregisterHotKey(*id);
    input.pressKey(KeyCode::j, modifierCommand | modifierOption);
    EXPECT_EQ(fired, 1);
}

TEST_F(SimInputTest, HotKeyTakesItsChordFromTheMonitorsButNotFromTheTap) {
    std::vector<std::string> seen;
    input.addKeyTap([&](const InputEvent&) { seen.push_back("tap"); });
    input.addGlobalMonitor(keyEvents, [&](const InputEvent&) { seen.push_back("monitor"); });
    input.registerHotKey(KeyCode::l, modifierControl, [&] { seen.push_back("hotkey"); });
    InputEvent down;
    down.type = InputEventType::keyDown;
    down.keyCode = KeyCode::l;
    down.modifiers = modifierControl;
    input.injectEvent(down);
    // The tap runs first, then the hot key, which consumes the press so that the monitor gets
    // nothing.
    EXPECT_EQ(seen, (std::vector<std::string>{"tap", "hotkey"}));
}

TEST_F(SimInputTest, CursorStaysHiddenWhileHidesOutnumberShows) {
    input.hideCursor();
    input.hideCursor();
    input.showCursor();
    EXPECT_TRUE(input.cursorHidden());
    input.showCursor();
    EXPECT_FALSE(input.cursorHidden());
    input.showCursor();
    // Two hides and three shows give -1: the count may go below zero, and the cursor is hidden
    // only while it is positive.
    EXPECT_EQ(input.cursorHideBalance(), -1);
    EXPECT_FALSE(input.cursorHidden());
}

} // namespace
} // anonymous namespace
} // namespace nokto
