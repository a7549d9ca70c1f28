/*
 * Puts a table of drag situations through decideDragTarget and compares the whole decision,
 * including the dwell it carries on and the window it lights. Time, pointer and pause are passed
 * in as plain values, so neither a desktop nor a clock is needed.
 */
#include "lighting/LightingPolicy.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace lighting_policy_test {

using namespace LightingPolicy;
using Kind = DragTargetDecision::Kind;

TEST(LightingPolicyTest, DragDwellLightsAfterARestOnOneWindow) {
    // Window 5 has had the pointer at (100, 100) since time 10.0, so a row whose `now` is 10.6
    // stands for 0.6 s of rest.
    const DragTargetDwell dwell{5, {100, 100}, 10.0};
    struct Case {
        const char* name;
        std::optional<DragTargetDwell> dwell;
        std::optional<std::uint32_t> target;
        TargetState state;
        Dragging dragging;
        Point point;
        WallTime now;
        // A pause of 0.4 keeps a new dwell from starting but lets one under way finish, as the
        // last two rows show.
        double pause;
        DragTargetDecision expected;
    };
    const Case cases[] = {
        {"no target", dwell, std::nullopt, TargetState::dark, Dragging::yes, {100, 100}, 11, 0, {Kind::clear, {}, 0}},
        {"target already lit", dwell, 5, TargetState::lit, Dragging::yes, {100, 100}, 11, 0, {Kind::clear, {}, 0}},
        {"not dragging", dwell, 5, TargetState::dark, Dragging::no, {100, 100}, 11, 0, {Kind::clear, {}, 0}},
        {"0.54 s: still waiting", dwell, 5, TargetState::dark, Dragging::yes, {100, 100}, 10.54, 0,
         {Kind::wait, dwell, 0}},
        {"0.55 s: lit", dwell, 5, TargetState::dark, Dragging::yes, {100, 100}, 10.55, 0, {Kind::reveal, {}, 5}},
        {"17 pt wobble keeps the dwell", dwell, 5, TargetState::dark, Dragging::yes, {117, 100}, 10.6, 0,
         {Kind::reveal, {}, 5}},
        {"19 pt wobble restarts it", dwell, 5, TargetState::dark, Dragging::yes, {119, 100}, 10.6, 0,
         {Kind::wait, {5, {119, 100}, 10.6}, 0}},
        {"another window restarts it", dwell, 6, TargetState::dark, Dragging::yes, {100, 100}, 10.6, 0,
         {Kind::wait, {6, {100, 100}, 10.6}, 0}},
        {"a resting drag starts no dwell", std::nullopt, 5, TargetState::dark, Dragging::yes, {100, 100}, 11, 0.4,
         {Kind::clear, {}, 0}},
        {"a dwell under way completes while resting", dwell, 5, TargetState::dark, Dragging::yes, {100, 100}, 11, 0.4,
         {Kind::reveal, {}, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decideDragTarget(c.dwell, c.target, c.state, c.dragging, c.point, c.now, c.pause), c.expected)
            << c.name;

    // Equality has to see time and point as well as window, or a wait row could pass with a stale
    // dwell.
    EXPECT_NE(dwell, (DragTargetDwell{5, {100, 100}, 10.5}));
    EXPECT_NE(dwell, (DragTargetDwell{5, {100, 101}, 10.0}));
}

} // namespace
} // anonymous namespace
} // namespace nokto
