/*
 * Drives the X input backend with xdotool on a live display and checks what XInput reports: idle
 * ages, monitored events, hot keys and the end of pacing. PointerProbe, XIdleAlarm and the key
 * code tables are tested on their own as well. Input reaches the program through the server some
 * time after the command returns, so results are waited for rather than read at once. Long idle
 * times come from a shifted clock, while the server's idle count runs in real time.
 */
#include "backends/linux/PointerProbe.h"
#include "backends/linux/XIdleAlarm.h"
#include "backends/linux/XInput.h"
#include "backends/linux/XKeyCodes.h"
#include "backends/linux/XReply.h"
#include "support/x11/X11BackendFixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <xcb/screensaver.h>

#include <memory>

namespace nokto {
namespace {
namespace x_input_test {

// The real clock moved on by a chosen amount, so "not seen for a long time" needs no waiting.
class ShiftedClock final : public Clock {
public:
    // Keeps a reference, so the real clock must outlive this one.
    explicit ShiftedClock(const Clock& real) : m_real(real) {}
    // The same shift goes into both clocks, so uptime and wall time stay in step.
    Seconds uptime() const override { return m_real.uptime() + shift; }
    WallTime now() const override { return m_real.now() + shift; }
    // In seconds. The tests only raise it, so time does not run backwards for the input that reads
    // it.
    Seconds shift = 0;

private:
    const Clock& m_real;
};

// Builds an XInput over the base fixture's connection, with a ShiftedClock in between so that a
// test can age the last input at will.
class XInputTest : public test::X11BackendFixture {
protected:
    XInputTest() : X11BackendFixture(Upto::screens) {}

    void SetUp() override {
        X11BackendFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The clock comes first because the input is built on it and goes on reading it: later
        // changes of shift show in its answers.
        clock = std::make_unique<ShiftedClock>(*runLoop);
        input = std::make_unique<XInput>(*x, *clock);
        // Without raw events the tests below would have nothing to observe, so the set-up fails
        // here.
        ASSERT_TRUE(input->hasRawEvents());
    }

    // The session's idle time as the server counts it.
    std::uint32_t idleMilliseconds() {
        xcb_connection_t* c = x->raw();
        auto info = own(xcb_screensaver_query_info_reply(c, xcb_screensaver_query_info(c, x->root()), nullptr));
        // A failed query counts as 0 ms, so a wait for a minimum idle time cannot pass on it.
        return info ? info->ms_since_user_input : 0u;
    }

    // Declared before the input, so it is destroyed after it.
    std::unique_ptr<ShiftedClock> clock;
    std::unique_ptr<XInput> input;
};

TEST_F(XInputTest, IdleAgeOfEachKindDropsAfterInputOfThatKind) {
    clock->shift = 600;
    // A missing age reads as 0 and fails this check. The waits for a small age use 1e9 instead, so
    // a missing value fails there too.
    for (InputEventType type : {InputEventType::keyDown, InputEventType::mouseMoved})
        EXPECT_GE(input->secondsSinceLastEvent(type).value_or(0), 600);

    ASSERT_EQ(test::run({"xdotool", "key", "a"}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return input->secondsSinceLastEvent(InputEventType::keyDown).value_or(1e9) < 2; }));
    // The key press must leave the pointer's age alone.
    EXPECT_GE(input->secondsSinceLastEvent(InputEventType::mouseMoved).value_or(0), 600);

    // A warp is no input of the user; a relative move is what a mouse sends.
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", "300", "200", "mousemove_relative", "--sync", "21", "34"}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return input->secondsSinceLastEvent(InputEventType::mouseMoved).value_or(1e9) < 2; }));
    // The warp to 300, 200 and the move by 21, 34 end at 321, 234 from the top left. The program
    // counts y from the bottom: on a first screen 800 high that is 566.
    EXPECT_EQ(input->pointerLocation(), (Point{321, firstScreenHeight(screens->screens()) - 234}));
}

TEST_F(XInputTest, AWarpCountsAsPointerInputFollowedLooselyOrClosely) {
    // A warp brings no raw motion: only looking at the pointer finds it, each step or about once a second.
    int round = 0;
    for (InputFollowing following : {InputFollowing::loosely, InputFollowing::closely}) {
        SCOPED_TRACE(following == InputFollowing::loosely ? "loosely" : "closely");
        input->setInputFollowing(following);
        // Added to, not set: the second round must grow old again after the first round's warp
        // made the age small.
        clock->shift += 600;
        ASSERT_GE(input->secondsSinceLastEvent(InputEventType::mouseMoved).value_or(0), 600);
        // Gives 350, then 500, so each warp really moves the pointer. This x hides the fixture's
        // connection for the rest of the loop body.
        const std::string x = std::to_string(200 + 150 * ++round);
        ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", x, "300"}), 0);
        EXPECT_TRUE(test::waitUntil([&] { return input->secondsSinceLastEvent(InputEventType::mouseMoved).value_or(1e9) < 5; }));
    }
}

TEST_F(XInputTest, AWarpOverAWindowThatTakesMotionIsFoundOnceThePointerRests) {
    // Another program's window that takes pointer motion keeps the warp's motion from the root. Followed
    // loosely, a resting pointer is not looked at again: the idle alarm tells of the warp.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const xcb_window_t window = xcb_generate_id(other);
    // The values follow the order of the mask bits: background pixel, override-redirect, event
    // mask.
    const std::uint32_t values[] = {0x3050A0, 1, XCB_EVENT_MASK_POINTER_MOTION};
    xcb_create_window(other, XCB_COPY_FROM_PARENT, window, x->root(), 600, 100, 300, 300, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(other, window);
    // This connection is the test's own, and nothing else sends what is queued on it.
    xcb_flush(other);
    input->setInputFollowing(InputFollowing::loosely);
    // All three points lie inside the window, which spans x 600 to 900 and y 100 to 400.
    for (const auto& [px, py] : std::vector<std::pair<int, int>>{{650, 150}, {820, 330}, {700, 250}}) {
        SCOPED_TRACE(px);
        // Asks for the age on every turn, its answer unused, so the input keeps looking until the
        // server has counted 400 ms without input and the pointer is at rest.
        ASSERT_TRUE(test::waitUntil([&] {
            input->secondsSinceLastEvent(InputEventType::mouseMoved);
            return idleMilliseconds() >= 400;
        }));
        // Moved on only after the rest, so the age starts at 600 or more and a small one can come
        // only from the warp that follows.
        clock->shift += 600;
        ASSERT_GE(input->secondsSinceLastEvent(InputEventType::mouseMoved).value_or(0), 600);
        ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", std::to_string(px), std::to_string(py)}), 0);
        EXPECT_TRUE(test::waitUntil([&] { return input->secondsSinceLastEvent(InputEventType::mouseMoved).value_or(1e9) < 5; }));
    }
    // Closing the connection also destroys the window it created.
    xcb_disconnect(other);
}

TEST_F(XInputTest, ThePointerProbeAnswersWithoutWaitingAndDropsWhatItForgets) {
    PointerProbe probe(x->root());
    std::optional<RootPoint> position;
    // With no question asked there is nothing to wait for: the answer is none, not waiting.
    EXPECT_EQ(probe.take(position), PointerProbe::Answer::none);
    for (const auto& [px, py] : std::vector<std::pair<int, int>>{{120, 140}, {410, 260}}) {
        ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", std::to_string(px), std::to_string(py)}), 0);
        ASSERT_TRUE(probe.ask());
        EXPECT_TRUE(probe.waiting());
        PointerProbe::Answer answer = PointerProbe::Answer::waiting;
        // The answer is kept outside the lambda because the probe stops waiting once it has handed
        // it over. The wait ends at any answer but waiting, and the next line tells which one it
        // was.
        ASSERT_TRUE(test::waitUntil([&] { return (answer = probe.take(position)) != PointerProbe::Answer::waiting; }));
        ASSERT_EQ(answer, PointerProbe::Answer::answered);
        // Root coordinates, with y counted from the top, so they equal the numbers given to
        // xdotool.
        EXPECT_EQ(position, (RootPoint{double(px), double(py)}));
        EXPECT_FALSE(probe.waiting());
    }
    // A forgotten question's answer is never handed out; the next question gets its own.
    ASSERT_TRUE(probe.ask());
    // Forgetting while the answer is still on its way puts the probe back to having no question.
    probe.forget();
    EXPECT_EQ(probe.take(position), PointerProbe::Answer::none);
    ASSERT_TRUE(probe.ask());
    ASSERT_TRUE(test::waitUntil([&] { return probe.take(position) == PointerProbe::Answer::answered; }));
}

TEST_F(XInputTest, TheIdleAlarmTellsOfInputThatEndsAPause) {
    // The input watch rests on this alarm where the server keeps it, as Xvfb does.
    XIdleAlarm alarm(*x, 0.15);
    ASSERT_TRUE(alarm.isArmed());
    int notices = 0;
    // Added without a list of kinds, this listener is handed every event; isNotice picks out the
    // alarm's.
    const SubscriptionId listener = x->addListener([&](const xcb_generic_event_t& event) {
        if (alarm.isNotice(event))
            ++notices;
    });
    // The second key shows that the alarm works again after it has told once.
    for (const char* key : {"a", "b"}) {
        const int before = notices;
        // 200 ms of idle time is past the 0.15 the alarm was given, so the pause it watches for
        // has begun.
        ASSERT_TRUE(test::waitUntil([&] { return idleMilliseconds() >= 200; }));
        EXPECT_EQ(notices, before); // resting raises none
        ASSERT_EQ(test::run({"xdotool", "key", key}), 0);
        ASSERT_TRUE(test::waitUntil([&] { return notices > before; })) << key;
    }
    x->removeListener(listener);
}

TEST_F(XInputTest, ThreeEscapesAreSeenGloballyWithoutAGrab) {
    std::vector<InputEvent> tapped, monitored;
    ASSERT_TRUE(input->addKeyTap([&](const InputEvent& e) { tapped.push_back(e); }));
    ASSERT_TRUE(input->addGlobalMonitor(keyEvents, [&](const InputEvent& e) { monitored.push_back(e); }));
    ASSERT_EQ(test::run({"xdotool", "key", "Escape", "Escape", "Escape"}), 0);
    // The tap and the monitor are separate routes, so both are waited for.
    ASSERT_TRUE(test::waitUntil([&] { return tapped.size() >= 3 && monitored.size() >= 3; }));
    EXPECT_EQ(tapped.size(), 3u);
    for (const auto* seen : {&tapped, &monitored})
        for (const InputEvent& e : *seen) {
            // Key releases must not be passed on: three presses give three events, each of them a
            // keyDown.
            EXPECT_EQ(e.type, InputEventType::keyDown);
            EXPECT_EQ(e.keyCode, KeyCode::escape);
            EXPECT_FALSE(e.isRepeat);
        }
    // Nothing of ours holds the keyboard: another client can take it while we watch.
    xcb_connection_t* c = x->raw();
    auto grab = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, x->root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(grab->status, XCB_GRAB_STATUS_SUCCESS);
    // xcb hands out replies allocated with malloc, and the caller frees them.
    std::free(grab);
    // Given back at once, as other clients get no keys during a grab; the request has no reply, so
    // the flush below sends it.
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    x->flush();
}

TEST_F(XInputTest, MonitorsSeeButtonsAndDragsWithTheirKinds) {
    // Over a client window: on the bare desktop the window manager would open its menus.
    test::TestClient client(0x303030, {800, 600, 300, 180}, "target");
    ASSERT_TRUE(client.window());
    std::vector<InputEventType> seen;
    // All mask bits are set, so every kind is asked for. Repeats in a row are kept once, since one
    // drag can arrive as several motions.
    ASSERT_TRUE(input->addGlobalMonitor(~EventMask{0}, [&](const InputEvent& e) {
        if (seen.empty() || seen.back() != e.type)
            seen.push_back(e.type);
    }));
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", "900", "700"}), 0);
    // Waits until the root's child under the pointer is the client's top-level window, which may
    // be a frame put around it by the window manager.
    ASSERT_TRUE(test::waitUntil([&] {
        auto pointer = own(xcb_query_pointer_reply(x->raw(), xcb_query_pointer(x->raw(), x->root()), nullptr));
        return pointer && pointer->child == x->topLevelOf(client.window());
    }));
    // Drops what the positioning move brought.
    seen.clear();
    // The drag goes from 900, 700 to 950, 720, still inside the client. Button 3 is the right one,
    // and X reports a wheel step as a click of button 4.
    ASSERT_EQ(test::run({"xdotool", "mousedown", "1", "mousemove_relative", "--sync", "50", "20", "mouseup", "1",
                         "click", "3", "click", "4"}),
              0);
    const std::vector<InputEventType> expected = {
        InputEventType::leftMouseDown,  InputEventType::leftMouseDragged, InputEventType::leftMouseUp,
        InputEventType::rightMouseDown, InputEventType::rightMouseUp,     InputEventType::scrollWheel};
    // The wheel comes last in the command, so its arrival means the rest has come too.
    ASSERT_TRUE(test::waitUntil([&] { return !seen.empty() && seen.back() == InputEventType::scrollWheel; }));
    // Pointer moves before the press are left out of the comparison.
    std::vector<InputEventType> buttons;
    // Only moves before the first press are dropped; one reported later stays in and fails the
    // comparison, since motion with the button held must be a drag.
    for (InputEventType type : seen)
        if (!buttons.empty() || type != InputEventType::mouseMoved)
            buttons.push_back(type);
    EXPECT_EQ(buttons, expected);
}

// While the desktop's notices are paced, input still comes at once: a sentinel connection tells of it and
// ends the pacing, each time the notices are paced anew.
TEST_F(XInputTest, TheFirstInputWhileNoticesArePacedEndsThePacingAndIsSeen) {
    std::vector<InputEventType> seen;
    ASSERT_TRUE(input->addGlobalMonitor(~EventMask{0}, [&](const InputEvent& e) { seen.push_back(e.type); }));
    const std::vector<std::vector<std::string>> inputs = {{"xdotool", "mousemove_relative", "--sync", "5", "7"},
                                                          {"xdotool", "key", "a"}};
    for (const auto& command : inputs) {
        SCOPED_TRACE(command[1]);
        seen.clear();
        // Paced anew in each round, because the input of the round before ended it.
        input->setDesktopNoticesPaced(true);
        ASSERT_TRUE(x->noticesPaced());
        ASSERT_EQ(test::run(command), 0);
        // Both must hold: the pacing is over, and the input that ended it reached the monitor.
        EXPECT_TRUE(test::waitUntil([&] { return !x->noticesPaced() && !seen.empty(); }));
    }
}

TEST_F(XInputTest, HotKeysFireAndATakenChordIsRefused) {
    int fired = 0;
    // The program's Option modifier is Alt on this keyboard, hence ctrl+alt+k below.
    const auto id = input->registerHotKey(KeyCode::k, modifierControl | modifierOption, [&] { ++fired; });
    ASSERT_TRUE(id);
    ASSERT_EQ(test::run({"xdotool", "key", "ctrl+alt+k"}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return fired == 1; }));

    // A connection of its own makes the competitor a separate X client. It is declared before the
    // XInput that uses it and so outlives it.
    XConnection other;
    XInput competitor(other, *runLoop);
    EXPECT_FALSE(competitor.registerHotKey(KeyCode::k, modifierControl | modifierOption, [] {}));

    input->unregisterHotKey(*id);
    // No wait in between: once unregistered, the chord must be free for the next client that asks.
    EXPECT_TRUE(competitor.registerHotKey(KeyCode::k, modifierControl | modifierOption, [] {}));
}

TEST(XKeyCodesTest, KeySymbolsMapToTheProgramsNumbering) {
    struct Case {
        std::uint32_t keysym;
        std::uint16_t code;
    };
    // Latin letters and digits have their character code as keysym. Both cases of a letter share
    // one key code, and a keysym without a counterpart, such as 0x20ac, gives unknown.
    const std::vector<Case> cases = {
        {0xff1b, KeyCode::escape},    {' ', KeyCode::space},           {0xff0d, KeyCode::returnKey},
        {0xff09, KeyCode::tab},       {0xff08, KeyCode::deleteKey},    {0xff51, KeyCode::leftArrow},
        {0xff53, KeyCode::rightArrow}, {0xff54, KeyCode::downArrow},   {0xff52, KeyCode::upArrow},
        {'a', KeyCode::a},            {'A', KeyCode::a},               {'j', KeyCode::j},
        {'K', KeyCode::k},            {'l', KeyCode::l},               {'m', KeyCode::m},
        {'3', KeyCode::digit3},       {'4', KeyCode::digit4},          {'5', KeyCode::digit5},
        {'6', KeyCode::digit6},       {0xffcb, KeyCode::f14},          {0xffcc, KeyCode::f15},
        {0x1008ff13, KeyCode::volumeUp}, {0x1008ff11, KeyCode::volumeDown}, {0x1008ff12, KeyCode::mute},
        {0x1008ff02, KeyCode::brightnessUp}, {0x1008ff03, KeyCode::brightnessDown},
        {0, KeyCode::unknown},        {0x20ac, KeyCode::unknown},
    };
    for (const Case& c : cases) {
        // A failure prints the keysym in decimal: 0xff1b shows as 65307.
        SCOPED_TRACE(c.keysym);
        EXPECT_EQ(keyCodeForKeysym(c.keysym), c.code);
        if (c.code != KeyCode::unknown) {
            // The way back is compared by key code, not by keysym: 'a' and 'A' share a code, so
            // only one of them can come back. A missing keysym becomes 0, which maps to unknown
            // and fails.
            EXPECT_EQ(keyCodeForKeysym(keysymForKeyCode(c.code).value_or(0)), c.code);
        }
    }
    EXPECT_FALSE(keysymForKeyCode(KeyCode::unknown));
}

} // namespace
} // anonymous namespace
} // namespace nokto
