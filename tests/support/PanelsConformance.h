/*
 * Drives panels through a backend and judges them by sampled screen pixels, the front-to-back
 * window list and delivered clicks. Tests that add client windows first wait until their bounds
 * are listed, then work from the rectangles actually obtained, since a window manager may place a
 * client elsewhere than asked. Effects can show up late, so expectations are polled with
 * waitUntil, while settle gives an effect that must not happen the time to show itself. Points and
 * rectangles sampled here are in screen coordinates with y growing upwards, unlike the bounds
 * passed to addClient.
 */
#pragma once

// What our panels must do alike on every backend, seen from outside: in a picture of the screen, in the
// window list and through clicks. A backend's test instantiates `PanelsConformance` with a fixture type that
// provides what `WindowListConformance` asks (windowList, addClient, clientPid, raiseClient, closeClient,
// waitUntil, settle) and:
//   Panels& panels();
//   Screens& screens();
//   Color colorAt(Point screenPoint);  // what the screen shows there now (opaque)
//   void click(Point screenPoint);     // one press and release of the left button, from outside

#include "platform/Panels.h"
#include "platform/Screens.h"
#include "support/WindowListConformance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nokto::test {

// The tolerance absorbs rounding in 8-bit channels: a channel that is off by 2/255 passes, one off
// by 3/255 does not. Alpha is not compared, because a sampled screen colour is opaque.
inline bool nearColor(const Color& a, const Color& b) {
    constexpr double tolerance = 2.5 / 255.0;
    return std::fabs(a.red - b.red) < tolerance && std::fabs(a.green - b.green) < tolerance &&
           std::fabs(a.blue - b.blue) < tolerance;
}

template <typename Fixture>
class PanelsConformance : public ::testing::Test {
protected:
    static constexpr Color red{1, 0, 0, 1};
    static constexpr Color green{0, 1, 0, 1};

    // The client's rectangle in screen coordinates, as the window list reports it.
    std::optional<Rect> clientRect(std::uint32_t number) {
        const Value one = backend.windowList().windowRecord(number);
        const std::optional<WindowRect> bounds = listedBounds(one.at(0));
        // Without well-formed bounds there is no rectangle, so waitUntil conditions can poll this
        // until the client is listed; callers dereference the result only after such a wait.
        if (!bounds)
            return std::nullopt;
        // The flip between the two coordinate systems needs the height of the first screen.
        return toScreen(*bounds, firstScreenHeight(backend.screens().screens()));
    }

    // A full-screen black panel at level 100 with one rectangular hole (and optional rounded corners).
    PanelId blackWithHole(const Rect& hole, double cornerRadius = 0) {
        const Rect frame = backend.screens().screens().front().frame;
        PanelConfig config;
        config.title = "Black";
        config.frame = frame;
        config.level = 100;
        const PanelId id = backend.panels().create(config);
        // The shape is relative to the panel's own origin, so the hole is shifted by the frame's
        // origin.
        const Rect h = hole.offsetBy(-frame.x, -frame.y);
        PanelShape shape;
        // Four strips surround the hole without overlapping: full-width ones below and above it,
        // then left and right ones of the hole's height. For a hole {60, 558, 200, 150} in a 1024
        // by 768 frame at the origin, they are 558 high at the bottom, 60 high at the top, 60 wide
        // on the left and 764 wide on the right.
        shape.rects = {{0, 0, frame.width, h.minY()},
                       {0, h.maxY(), frame.width, frame.height - h.maxY()},
                       {0, h.minY(), h.minX(), h.height},
                       {h.maxX(), h.minY(), frame.width - h.maxX(), h.height}};
        // Each corner names the hole's rectangle, so the black outside the arc is painted into the
        // hole that the strips leave open.
        if (cornerRadius > 0) {
            for (Corner corner : {Corner::bottomLeft, Corner::bottomRight, Corner::topLeft, Corner::topRight})
                shape.corners.push_back({h, corner, cornerRadius, std::nullopt});
        }
        // Shaping before ordering front keeps a solid black panel from covering the hole for a
        // moment.
        backend.panels().setShape(id, shape);
        backend.panels().orderFront(id);
        return id;
    }

    // Takes a new sample on each call, which lets waitUntil repeat it until the screen has caught
    // up.
    bool shows(Point p, const Color& color) { return nearColor(backend.colorAt(p), color); }

    // GoogleTest builds a new test object for each test, so no client or panel is carried over
    // from one to the next.
    Fixture backend;
};

TYPED_TEST_SUITE_P(PanelsConformance);

TYPED_TEST_P(PanelsConformance, AHoleLeavesExactlyThatClientVisible) {
    // The base class depends on the type parameter, so inherited members must be reached through
    // `this->`.
    auto& backend = this->backend;
    const std::uint32_t lit = backend.addClient({60, 60, 200, 150}, this->red);
    const std::uint32_t other = backend.addClient({360, 60, 200, 150}, this->green);
    ASSERT_TRUE(backend.waitUntil([&] { return this->clientRect(lit) && this->clientRect(other); }));
    const Rect hole = *this->clientRect(lit);
    const Rect covered = *this->clientRect(other);
    this->blackWithHole(hole);
    // The probes sit 2 points inside and 3 points outside the hole's edges, so a hole that is
    // shifted or sized wrongly by a few points fails, while the exact border pixels are left out.
    const std::vector<std::pair<Point, Color>> probes = {
        {{hole.midX(), hole.midY()}, this->red},
        {{hole.minX() + 2, hole.minY() + 2}, this->red},
        {{hole.maxX() - 2, hole.maxY() - 2}, this->red},
        {{covered.midX(), covered.midY()}, Color::black()},
        {{hole.minX() - 3, hole.midY()}, Color::black()},
        {{hole.midX(), hole.maxY() + 3}, Color::black()},
        {{5, 5}, Color::black()},
    };
    // One red and one black probe are awaited first, so that the single checks below do not sample
    // a half-drawn screen.
    ASSERT_TRUE(backend.waitUntil([&] { return this->shows(probes.front().first, this->red) && this->shows(probes[3].first, Color::black()); }));
    for (const auto& [point, color] : probes) {
        SCOPED_TRACE(::testing::Message() << point.x << "," << point.y);
        EXPECT_TRUE(this->shows(point, color));
    }

    // Raising the covered client does not lift it above the black.
    backend.raiseClient(other);
    // The black is already showing here, so without settling first the wait below could succeed
    // before the raise had taken effect.
    backend.settle();
    EXPECT_TRUE(backend.waitUntil([&] { return this->shows({covered.midX(), covered.midY()}, Color::black()); }));
}

TYPED_TEST_P(PanelsConformance, RoundedCornersOfAHoleArePaintedBlack) {
    auto& backend = this->backend;
    const std::uint32_t lit = backend.addClient({60, 60, 200, 150}, this->red);
    ASSERT_TRUE(backend.waitUntil([&] { return this->clientRect(lit).has_value(); }));
    const Rect hole = *this->clientRect(lit);
    this->blackWithHole(hole, 24);
    const Point inside{hole.midX(), hole.midY()};
    ASSERT_TRUE(backend.waitUntil([&] { return this->shows(inside, this->red); }));
    // With radius 24 the arc's centre lies 24 points in from both edges. A point 1.5 in is about
    // 31.8 from that centre, outside the arc, hence black; one 12 in is about 17 away, hence red.
    // At 30 along the edge the curve has ended, so even 1.5 from the border is red.
    EXPECT_TRUE(this->shows({hole.minX() + 1.5, hole.minY() + 1.5}, Color::black()));
    EXPECT_TRUE(this->shows({hole.maxX() - 1.5, hole.maxY() - 1.5}, Color::black()));
    EXPECT_TRUE(this->shows({hole.minX() + 12, hole.minY() + 12}, this->red));
    EXPECT_TRUE(this->shows({hole.minX() + 30, hole.minY() + 1.5}, this->red));
}

TYPED_TEST_P(PanelsConformance, OrderedBelowAClientStaysThereAfterItIsRaisedAndReordered) {
    auto& backend = this->backend;
    const std::uint32_t lit = backend.addClient({60, 60, 200, 150}, this->red);
    const std::uint32_t other = backend.addClient({160, 100, 200, 150}, this->green);
    ASSERT_TRUE(backend.waitUntil([&] { return this->clientRect(lit) && this->clientRect(other); }));
    PanelConfig config;
    config.title = "Backing";
    config.frame = *this->clientRect(lit);
    config.level = 0;
    const PanelId backing = backend.panels().create(config);
    backend.panels().orderRelative(backing, PanelOrder::below, lit);
    const std::uint32_t number = backend.panels().windowNumber(backing);
    const std::vector<std::uint32_t> all = {lit, other, number};
    ASSERT_TRUE(backend.waitUntil([&] {
        // The client added last starts in front, and the panel must come directly behind `lit`,
        // not merely somewhere below it.
        return listedAmong(backend.windowList().onScreenWindows(), all) == std::vector<std::uint32_t>{other, lit, number};
    }));

    // Raising both, with `lit` last, puts `lit` in front whatever the stacking was before; where
    // the panel lands meanwhile is not checked.
    backend.raiseClient(other);
    backend.raiseClient(lit);
    ASSERT_TRUE(backend.waitUntil([&] {
        const auto order = listedAmong(backend.windowList().onScreenWindows(), all);
        return !order.empty() && order.front() == lit;
    }));
    // Asking again must move the panel up between the two clients, from wherever the raises left
    // it.
    backend.panels().orderRelative(backing, PanelOrder::below, lit);
    EXPECT_TRUE(backend.waitUntil([&] {
        return listedAmong(backend.windowList().onScreenWindows(), all) == std::vector<std::uint32_t>{lit, number, other};
    }));
}

TYPED_TEST_P(PanelsConformance, HigherLevelsStayInFront) {
    auto& backend = this->backend;
    PanelConfig config;
    config.frame = {0, 0, 100, 100};
    config.level = 1000;
    config.background = this->green;
    const PanelId pill = backend.panels().create(config);
    config.level = 100;
    config.background = Color::black();
    const PanelId black = backend.panels().create(config);
    // The lower panel is ordered front last, so the expected order can only come from the levels
    // and not from the order of the calls.
    backend.panels().orderFront(pill);
    backend.panels().orderFront(black);
    const std::vector<std::uint32_t> both = {backend.panels().windowNumber(pill), backend.panels().windowNumber(black)};
    EXPECT_TRUE(backend.waitUntil([&] { return listedAmong(backend.windowList().onScreenWindows(), both) == both; }));
    EXPECT_TRUE(backend.waitUntil([&] { return this->shows({50, 50}, this->green); }));
    // The panels' own list must agree with the window list in putting the front panel first.
    EXPECT_EQ(backend.panels().visiblePanels().front(), pill);
    backend.panels().orderOut(pill);
    EXPECT_FALSE(backend.panels().isVisible(pill));
    // Both panels share one frame, so hiding the green one must uncover the black at the same
    // point.
    EXPECT_TRUE(backend.waitUntil([&] { return this->shows({50, 50}, Color::black()); }));
}

TYPED_TEST_P(PanelsConformance, AlphaFadesCompleteExactlyOnce) {
    auto& backend = this->backend;
    PanelConfig config;
    config.frame = {0, 0, 50, 50};
    const PanelId panel = backend.panels().create(config);
    backend.panels().orderFront(panel);
    int finished = 0;
    int interrupted = 0;
    backend.panels().animateAlpha(panel, 0, 0.2, [&] { ++finished; });
    ASSERT_TRUE(backend.waitUntil([&] { return finished == 1; }));
    EXPECT_EQ(backend.panels().alpha(panel), 0.0);
    // The duration of 30, against 0.2 above, keeps this fade from ending by itself soon; setting
    // the alpha directly must cut it short and still run its completion.
    backend.panels().animateAlpha(panel, 1, 30, [&] { ++interrupted; });
    backend.panels().setAlpha(panel, 1);
    ASSERT_TRUE(backend.waitUntil([&] { return interrupted == 1; }));
    // Settling gives a second call of either completion the chance to show up before the counts
    // are compared.
    backend.settle();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(interrupted, 1);
    EXPECT_EQ(backend.panels().alpha(panel), 1.0);
}

TYPED_TEST_P(PanelsConformance, ClicksReachThePanelButPassThroughItsHoles) {
    auto& backend = this->backend;
    const std::uint32_t lit = backend.addClient({60, 60, 200, 150}, this->red);
    ASSERT_TRUE(backend.waitUntil([&] { return this->clientRect(lit).has_value(); }));
    const Rect hole = *this->clientRect(lit);
    const PanelId black = this->blackWithHole(hole);
    std::vector<MouseEvent> events;
    backend.panels().setMouseHandler(black, [&](const MouseEvent& e) {
        // Other kinds, such as movement on the way to a click, are left out so that the count
        // below covers presses and releases alone.
        if (e.kind == MouseEventKind::down || e.kind == MouseEventKind::up)
            events.push_back(e);
    });
    ASSERT_TRUE(backend.waitUntil([&] { return this->shows({hole.midX(), hole.midY()}, this->red); }));

    // The click in the hole goes first: had the panel received it, there would be more than two
    // events, and the first would lie at the hole's centre instead of at `onBlack`.
    backend.click({hole.midX(), hole.midY()});
    const Point onBlack{hole.maxX() + 150, hole.midY()};
    backend.click(onBlack);
    ASSERT_TRUE(backend.waitUntil([&] { return events.size() >= 2; })) << events.size() << " events";
    backend.settle();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, MouseEventKind::down);
    EXPECT_EQ(events[0].button, 0);
    EXPECT_EQ(events[0].clickCount, 1);
    EXPECT_NEAR(events[0].location.x, onBlack.x, 1.0);
    EXPECT_NEAR(events[0].location.y, onBlack.y, 1.0);
    EXPECT_EQ(events[1].kind, MouseEventKind::up);
}

// One of our own top-level windows (a client window standing in for it) placed above the black stays in
// front of it and of another app's window raised over it, and returns to the window manager when forgotten.
TYPED_TEST_P(PanelsConformance, OwnWindowKeepsItsLevelAboveTheBlack) {
    auto& backend = this->backend;
    const Color blue{0, 0, 1, 1};
    const std::uint32_t own = backend.addClient({100, 100, 240, 180}, blue);
    const std::uint32_t other = backend.addClient({200, 160, 240, 180}, this->red);
    ASSERT_TRUE(backend.waitUntil([&] { return this->clientRect(own) && this->clientRect(other); }));
    const Rect ownRect = *this->clientRect(own);
    const Rect otherRect = *this->clientRect(other);
    // With y upwards, and the clients placed as asked, these points are 30 in from the top left of
    // our window, 20 in from its bottom right, where the other window overlaps it, and 20 in from
    // the other window's bottom right, beyond ours.
    const Point ownOnly{ownRect.minX() + 30, ownRect.maxY() - 30};
    const Point overlap{ownRect.maxX() - 20, ownRect.minY() + 20};
    const Point otherOnly{otherRect.maxX() - 20, otherRect.minY() + 20};
    PanelConfig config;
    config.title = "Black";
    config.frame = backend.screens().screens().front().frame;
    config.level = 100;
    backend.panels().orderFront(backend.panels().create(config));
    // Level 101 is one above the black panel's 100, just enough to stay in front of it.
    backend.panels().placeOwnWindow(own, 101);

    // The third point guards against a false pass: the black must really cover the other client
    // while our window shows.
    auto ownInFront = [&] {
        return this->shows(ownOnly, blue) && this->shows(overlap, blue) && this->shows(otherOnly, Color::black());
    };
    EXPECT_TRUE(backend.waitUntil(ownInFront));
    const Value record = backend.windowList().windowRecord(own);
    EXPECT_EQ(record.at(0)[WindowKeys::layer].asInteger(), 101);

    backend.raiseClient(other);
    // The picture was already right before the raise, so the raise has to be handled before it is
    // judged again.
    backend.settle();
    EXPECT_TRUE(backend.waitUntil(ownInFront)) << "after another app's window was raised";
    backend.raiseClient(own);
    backend.settle();
    EXPECT_TRUE(backend.waitUntil(ownInFront)) << "after our window was raised";

    backend.panels().forgetOwnWindow(own);
    // Only leaving level 101 is required; which layer the window returns to is up to the backend.
    EXPECT_TRUE(backend.waitUntil([&] {
        return backend.windowList().windowRecord(own).at(0)[WindowKeys::layer].asInteger() != 101;
    }));
}

// GoogleTest stops the run if a test defined above is absent from this list, so a new test must be
// added here too.
REGISTER_TYPED_TEST_SUITE_P(PanelsConformance, AHoleLeavesExactlyThatClientVisible, RoundedCornersOfAHoleArePaintedBlack,
                            OrderedBelowAClientStaysThereAfterItIsRaisedAndReordered, HigherLevelsStayInFront,
                            AlphaFadesCompleteExactlyOnce, ClicksReachThePanelButPassThroughItsHoles,
                            OwnWindowKeepsItsLevelAboveTheBlack);

} // namespace nokto::test
