#pragma once

// What every input backend must do alike, run against each backend. A backend's test instantiates
// `InputConformance` with a fixture type that provides:
//   Input& input();
//   void pressKeyFromOutside(std::uint16_t keyCode);  // a key press and release by the user (escape, a)
//   void movePointerFromOutside(Point screenPoint);    // the user moves the pointer there
//   bool waitUntil(const std::function<bool()>& done); // runs the backend (and its time) until `done`
//   void settle();                                      // runs what is already due

#include "platform/Input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace nokto::test {

template <typename Fixture>
class InputConformance : public ::testing::Test {
protected:
    Fixture backend;
};

TYPED_TEST_SUITE_P(InputConformance);

TYPED_TEST_P(InputConformance, ThreeEscapePressesAreSeenByTheKeyTapAndGlobalMonitors) {
    auto& backend = this->backend;
    std::vector<std::uint16_t> tapped;
    std::vector<std::uint16_t> monitored;
    std::vector<std::uint16_t> removed;
    ASSERT_TRUE(backend.input().addKeyTap([&](const InputEvent& e) { tapped.push_back(e.keyCode); }));
    ASSERT_TRUE(backend.input().addGlobalMonitor(maskOf(InputEventType::keyDown),
                                                 [&](const InputEvent& e) { monitored.push_back(e.keyCode); }));
    const auto gone = backend.input().addGlobalMonitor(maskOf(InputEventType::keyDown),
                                                       [&](const InputEvent& e) { removed.push_back(e.keyCode); });
    ASSERT_TRUE(gone);
    backend.input().removeMonitor(*gone);
    for (int i = 0; i < 3; ++i)
        backend.pressKeyFromOutside(KeyCode::escape);
    ASSERT_TRUE(backend.waitUntil([&] { return tapped.size() >= 3 && monitored.size() >= 3; }));
    backend.settle();
    const std::vector<std::uint16_t> three(3, KeyCode::escape);
    EXPECT_EQ(tapped, three);
    EXPECT_EQ(monitored, three);
    EXPECT_TRUE(removed.empty());
}

TYPED_TEST_P(InputConformance, IdleAgeDropsAfterInput) {
    auto& backend = this->backend;
    auto age = [&](InputEventType type) { return backend.input().secondsSinceLastEvent(type).value_or(-1); };
    ASSERT_TRUE(backend.waitUntil([&] { return age(InputEventType::keyDown) >= 1.0 && age(InputEventType::mouseMoved) >= 1.0; }));
    backend.pressKeyFromOutside(KeyCode::a);
    EXPECT_TRUE(backend.waitUntil([&] { return age(InputEventType::keyDown) >= 0 && age(InputEventType::keyDown) < 0.5; }));

    const Point target{123, 97};
    backend.movePointerFromOutside(target);
    EXPECT_TRUE(backend.waitUntil([&] {
        const Point p = backend.input().pointerLocation();
        return age(InputEventType::mouseMoved) >= 0 && age(InputEventType::mouseMoved) < 0.5 &&
               std::fabs(p.x - target.x) <= 1 && std::fabs(p.y - target.y) <= 1;
    })) << "pointer at " << backend.input().pointerLocation().x << "," << backend.input().pointerLocation().y
        << ", moved " << age(InputEventType::mouseMoved) << " s ago";
}

REGISTER_TYPED_TEST_SUITE_P(InputConformance, ThreeEscapePressesAreSeenByTheKeyTapAndGlobalMonitors,
                            IdleAgeDropsAfterInput);

} // namespace nokto::test
