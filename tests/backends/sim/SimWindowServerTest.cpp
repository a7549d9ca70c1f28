/*
 * Pins down how the simulated window server stacks, lists, paints and fades other apps' windows
 * together with the program's own panels. Windows are added through SimDesktop with y growing
 * downwards from the top of the screen; panels are created, shaped and ordered on SimWindowServer
 * with y growing upwards. Shown windows and panels share one front-to-back order in which the
 * level decides first. The tests read results back as window records, as a rendered Image or as a
 * colour probe at a screen point. Fades and their completions follow the desktop's run loop, so a
 * test advances virtual time before it checks them.
 */
#include "backends/sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace nokto {
namespace {
namespace sim_window_server_test {

// Both colours are opaque and pure, so probes and pixels can be compared exactly after painting.
constexpr Color red{1, 0, 0, 1};
constexpr Color green{0, 1, 0, 1};

// One 400 x 300 screen; window-server y = 300 - screen y.
class SimWindowServerTest : public ::testing::Test {
protected:
    SimWindowServerTest() { desk.addScreen({0, 0, 400, 300}); }

    // A new window goes to the front of its layer. Bounds count from the top left: {0, 0, 50, 50}
    // covers screen y 250 to 300.
    std::uint32_t addWindow(WindowRect bounds, Color color = red, int layer = 0, pid_t pid = 501) {
        return desk.addWindow({pid, "Editor", "Doc", bounds, layer, 1, color, true});
    }
    // A created panel stays hidden until it is ordered in, so this makes two panel calls, create
    // and orderFront; the call-count test relies on that number.
    PanelId addPanel(Rect frame, int level) {
        PanelConfig config;
        config.frame = frame;
        config.level = level;
        const PanelId id = ws().create(config);
        ws().orderFront(id);
        return id;
    }
    SimWindowServer& ws() { return desk.windows(); }
    // A record without an integer number is listed as -1 instead of ending the test on an empty
    // optional. The list is held in a local because the loop walks the array inside it.
    std::vector<std::int64_t> listedNumbers() {
        std::vector<std::int64_t> numbers;
        const Value list = ws().onScreenWindows();
        for (const Value& record : *list.asArray())
            numbers.push_back(record[WindowKeys::number].asInteger().value_or(-1));
        return numbers;
    }

    SimDesktop desk;
};

TEST_F(SimWindowServerTest, HigherLevelsStayInFrontWhateverTheOrderOfCalls) {
    const std::uint32_t a = addWindow({0, 0, 50, 50});
    const PanelId black = addPanel({0, 0, 400, 300}, 100);
    const std::uint32_t dock = addWindow({0, 0, 50, 50}, red, WindowLayers::dock);
    const std::uint32_t b = addWindow({0, 0, 50, 50});
    const PanelId pill = addPanel({0, 0, 10, 10}, 1000);
    const std::uint32_t blackNumber = ws().windowNumber(black);
    const std::uint32_t pillNumber = ws().windowNumber(pill);

    // The dock window came after the black panel but stays under level 100, and b, added last, is
    // in front of a only within layer 0.
    EXPECT_EQ(ws().stackingOrder(), (std::vector<std::uint32_t>{pillNumber, blackNumber, dock, b, a}));
    ws().raiseWindow(a);
    ws().orderFront(black);
    // A panel that changes level lands at the front of the new one: the pill drops from 1000 to 0
    // and stands before a, which was just raised over b.
    ws().setLevel(pill, 0);
    EXPECT_EQ(ws().stackingOrder(), (std::vector<std::uint32_t>{blackNumber, dock, pillNumber, a, b}));
    ws().lowerWindow(pillNumber); // not another app's window: ignored
    // Lowering sends a behind b, to the back of its own layer.
    ws().lowerWindow(a);
    EXPECT_EQ(ws().stackingOrder(), (std::vector<std::uint32_t>{blackNumber, dock, pillNumber, b, a}));
    EXPECT_EQ(ws().visiblePanels(), (std::vector<PanelId>{black, pill}));
    ws().orderOut(black);
    EXPECT_FALSE(ws().isVisible(black));
    EXPECT_EQ(ws().visiblePanels(), (std::vector<PanelId>{pill}));
}

// orderRelative places the panel once and ties it to nothing: raising the target later leaves the
// panel where it was, and it takes another call to bring the two together again.
TEST_F(SimWindowServerTest, OrderRelativeKeepsItsPlaceAfterTheWindowIsRaisedAndReordered) {
    const std::uint32_t lit = addWindow({10, 10, 100, 100}, red);
    const std::uint32_t other = addWindow({200, 10, 100, 100}, green);
    // The same area as the lit window, in screen coordinates: its bottom edge is at 300 - 10 - 100
    // = 190.
    const PanelId backing = addPanel({10, 190, 100, 100}, 0);
    ws().orderRelative(backing, PanelOrder::below, lit);
    const std::uint32_t backingNumber = ws().windowNumber(backing);
    EXPECT_EQ(ws().stackingOrder(), (std::vector<std::uint32_t>{other, lit, backingNumber}));

    // Raising other and then lit puts lit in front, while the panel stays last, no longer directly
    // behind lit.
    ws().raiseWindow(other);
    ws().raiseWindow(lit);
    EXPECT_EQ(ws().stackingOrder(), (std::vector<std::uint32_t>{lit, other, backingNumber}));
    ws().orderRelative(backing, PanelOrder::below, lit);
    EXPECT_EQ(ws().stackingOrder(), (std::vector<std::uint32_t>{lit, backingNumber, other}));
    // Directly in front of other is where the panel already stands, so the order does not change.
    ws().orderRelative(backing, PanelOrder::above, other);
    EXPECT_EQ(ws().stackingOrder(), (std::vector<std::uint32_t>{lit, backingNumber, other}));
    ws().orderRelative(backing, PanelOrder::above, lit);
    EXPECT_EQ(ws().stackingOrder(), (std::vector<std::uint32_t>{backingNumber, lit, other}));
}

// A target on another level cannot pull the panel out of its own. The panel goes to the edge of
// its level that is nearest the target, whether below or above was asked for.
TEST_F(SimWindowServerTest, OrderRelativeAcrossLevelsKeepsThePanelsLevel) {
    struct Case {
        const char* name;
        int panelLevel;
        PanelOrder order;
        bool hasTarget;
        std::size_t expectedIndex; // of the panel in the front-to-back order of all four entries
    };
    // Without the panel the order is top (200), high (100), low (0). A level 100 panel at the
    // bottom of its level comes after high, index 2, and at the front before it, index 1. A level
    // 0 panel at the top of its level comes after high and before low, again index 2.
    const std::vector<Case> cases = {
        {"below a lower window: bottom of own level", 100, PanelOrder::below, true, 2},
        {"above a lower window: bottom of own level", 100, PanelOrder::above, true, 2},
        {"below a higher window: top of own level", 0, PanelOrder::below, true, 2},
        {"above a higher window: top of own level", 0, PanelOrder::above, true, 2},
        {"no target, above: front of level", 100, PanelOrder::above, false, 1},
        {"no target, below: back of level", 100, PanelOrder::below, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own desktop, so the order holds exactly these three windows and the
        // panel.
        SimDesktop d;
        d.addScreen({0, 0, 400, 300});
        SimWindowServer& w = d.windows();
        const std::uint32_t low = d.addWindow({1, "Low", "", {0, 0, 10, 10}, 0});
        const std::uint32_t high = d.addWindow({1, "High", "", {0, 0, 10, 10}, 100});
        const std::uint32_t top = d.addWindow({1, "Top", "", {0, 0, 10, 10}, 200});
        PanelConfig config;
        config.level = c.panelLevel;
        const PanelId panel = w.create(config);
        // The target is the window of the other level (0 or 100), or none.
        const std::uint32_t target = !c.hasTarget ? 0 : (c.panelLevel == 100 ? low : high);
        // The panel has not been shown yet; orderRelative itself brings it on screen, with a
        // target or without one, as the visibility check below confirms.
        w.orderRelative(panel, c.order, target);
        const std::vector<std::uint32_t> order = w.stackingOrder();
        ASSERT_EQ(order.size(), 4u);
        EXPECT_EQ(order[c.expectedIndex], w.windowNumber(panel));
        EXPECT_EQ(order.front(), top);
        EXPECT_EQ(w.level(panel), c.panelLevel);
        // Going from front to back the layer may stay equal or fall but not rise, for example 200,
        // 100, 100, 0 in the first case.
        for (std::size_t i = 1; i < order.size(); ++i) {
            const Value prev = w.windowRecord(order[i - 1]).at(0)[WindowKeys::layer];
            const Value next = w.windowRecord(order[i]).at(0)[WindowKeys::layer];
            EXPECT_GE(*prev.asInteger(), *next.asInteger());
        }
        EXPECT_TRUE(w.isVisible(panel));
    }
}

// A target that is closed or not shown makes the whole call a no-op: a hidden panel stays hidden,
// and a shown one keeps its place and stays visible.
TEST_F(SimWindowServerTest, OrderRelativeToAGoneOrHiddenWindowChangesNothing) {
    addWindow({0, 0, 10, 10});
    const std::uint32_t gone = addWindow({0, 0, 10, 10});
    ws().closeWindow(gone);
    // The panels share level 0 with the window, so there are neighbours among which a wrong move
    // would show in the order.
    PanelConfig config;
    config.level = 0;
    // A panel has a window number from its creation on. This one is never ordered in, so it serves
    // as the target that exists but is hidden.
    const PanelId other = ws().create(config);
    const PanelId panel = ws().create(config);
    ws().orderRelative(panel, PanelOrder::below, gone);
    EXPECT_FALSE(ws().isVisible(panel));
    ws().orderFront(panel);
    const std::vector<std::uint32_t> before = ws().stackingOrder();
    ws().orderRelative(panel, PanelOrder::below, ws().windowNumber(other)); // not shown
    ws().orderRelative(panel, PanelOrder::above, gone);
    EXPECT_EQ(ws().stackingOrder(), before);
    EXPECT_TRUE(ws().isVisible(panel));
}

TEST_F(SimWindowServerTest, WindowListGivesRecordsFrontToBackWithOurPanels) {
    // Records of our own panels carry the workspace's own pid, so it is set to a value that
    // differs from the two app pids.
    desk.workspace().setOwnPid(777);
    const std::uint32_t back = addWindow({10, 20, 30, 40}, red, 0, 501);
    const std::uint32_t hidden = addWindow({0, 0, 5, 5}, red, 0, 502);
    // An off-screen window drops out of the list but can still be asked for by its number, as the
    // end of the test does.
    ws().setWindowOnScreen(hidden, false);
    PanelConfig config;
    config.title = "Black";
    config.frame = {0, 0, 400, 100};
    config.level = 100;
    const PanelId panel = ws().create(config);
    EXPECT_EQ(listedNumbers(), (std::vector<std::int64_t>{back})); // not shown yet
    ws().orderFront(panel);

    const Value list = ws().onScreenWindows();
    ASSERT_EQ(list.asArray()->size(), 2u);
    const Value& ours = list.at(0);
    EXPECT_EQ(ours[WindowKeys::number].asInteger(), ws().windowNumber(panel));
    EXPECT_EQ(ours[WindowKeys::ownerPid].asInteger(), 777);
    EXPECT_EQ(ours[WindowKeys::ownerName].asString(), "Nokto");
    EXPECT_EQ(ours[WindowKeys::name].asString(), "Black");
    EXPECT_EQ(ours[WindowKeys::layer].asInteger(), 100);
    // The panel's top edge is at screen y 100, so its window-server y is 300 - 100 = 200.
    EXPECT_EQ(ours[WindowKeys::bounds]["y"].asDouble(), 200.0); // flipped: bottom strip of the screen
    const Value& theirs = list.at(1);
    EXPECT_EQ(theirs[WindowKeys::ownerPid].asInteger(), 501);
    EXPECT_EQ(theirs[WindowKeys::bounds],
              Value(Value::Object{{"x", 10.0}, {"y", 20.0}, {"width", 30.0}, {"height", 40.0}}));
    EXPECT_EQ(theirs[WindowKeys::alpha].asDouble(), 1.0);
    EXPECT_EQ(theirs[WindowKeys::isOnscreen].asBool(), true);

    // One window alone, also when it is off screen; unknown numbers give an empty list.
    EXPECT_EQ(ws().windowRecord(hidden).at(0)[WindowKeys::isOnscreen].asBool(), false);
    EXPECT_EQ(ws().windowRecord(424242), Value(Value::Array{}));
    // A closed window answers like a number that never existed, with an empty array; a missing
    // value is what a failed read gives.
    ws().closeWindow(back);
    EXPECT_EQ(ws().windowRecord(back), Value(Value::Array{}));
}

// Field overrides and raw records pass through unrepaired, so code that reads the list can be
// tested against wrong types, absent fields and records that are no objects.
TEST_F(SimWindowServerTest, MalformedRecordsAreListedAsTheyAre) {
    const std::uint32_t a = addWindow({0, 0, 10, 10});
    const std::uint32_t b = addWindow({0, 0, 10, 10});
    ws().setWindowField(a, WindowKeys::bounds, "not a rectangle");
    // A boolean is not taken for a number, so asInteger gives nothing for this pid.
    ws().setWindowField(a, WindowKeys::ownerPid, true);
    // Only this one field goes missing; the record keeps its place and its other fields.
    ws().eraseWindowField(b, WindowKeys::number);
    ws().moveWindow(a, {5, 5, 10, 10}); // the override outlives the move
    // The record has no fields of its own, but the server still hands out a number for it, with
    // which it is closed below.
    const std::uint32_t junk = ws().addRawRecord(Value(42));
    // The layer is passed beside the record, which does not contain one. It is what puts this
    // entry at the head of the list, before the junk record in layer 0.
    ws().addRawRecord(Value(Value::Object{{WindowKeys::number, -3}}), WindowLayers::dock);

    const Value list = ws().onScreenWindows();
    ASSERT_EQ(list.asArray()->size(), 4u);
    EXPECT_EQ(list.at(0)[WindowKeys::number].asInteger(), -3);
    EXPECT_EQ(list.at(1), Value(42));
    EXPECT_TRUE(list.at(2)[WindowKeys::number].isMissing()); // b
    EXPECT_EQ(list.at(2)[WindowKeys::ownerName].asString(), "Editor");
    EXPECT_EQ(list.at(3)[WindowKeys::bounds].asString(), "not a rectangle");
    EXPECT_FALSE(list.at(3)[WindowKeys::ownerPid].asInteger());

    ws().setWindowField(b, WindowKeys::number, b); // restores the field
    EXPECT_EQ(ws().onScreenWindows().at(2)[WindowKeys::number].asInteger(), b);
    ws().closeWindow(junk);
    // What remains is the dock record, b and a.
    EXPECT_EQ(ws().onScreenWindows().asArray()->size(), 3u);
}

// Failed reads are counted like successful ones, with separate counters for the list and for
// single records. windowImage fails under the same switch but adds to neither counter.
TEST_F(SimWindowServerTest, FailedReadsAnswerMissingAndEveryReadIsCounted) {
    const std::uint32_t a = addWindow({0, 0, 10, 10});
    ws().onScreenWindows();
    ws().setWindowListFails(true);
    EXPECT_TRUE(ws().onScreenWindows().isMissing());
    EXPECT_TRUE(ws().windowRecord(a).isMissing());
    EXPECT_FALSE(ws().windowImage(a, {0, 0, 10, 10}));
    // One good list read and one failed one make two; the record read is counted on its own.
    EXPECT_EQ(ws().windowListReads(), 2u);
    EXPECT_EQ(ws().windowRecordReads(), 1u);
    ws().setWindowListFails(false);
    EXPECT_TRUE(ws().onScreenWindows().asArray());
    EXPECT_EQ(ws().windowListReads(), 3u);
    const std::optional<WindowImage> image = ws().windowImage(a, {0, 0, 10, 10});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 10);
    // The image bytes run red, green, blue, alpha, so the first four are one opaque red pixel.
    // This differs from the order of packArgb.
    EXPECT_EQ(std::vector<std::uint8_t>(image->rgba.begin(), image->rgba.begin() + 4), (std::vector<std::uint8_t>{255, 0, 0, 255}));
}

// A panel's shape lists the parts that are painted, so a hole is simply an area that no rectangle
// covers. Both windows lie under the panel, but only the left one lies under the hole.
TEST_F(SimWindowServerTest, RenderShowsTheWindowsThroughTheHolesOnly) {
    const std::uint32_t left = addWindow({20, 20, 100, 100}, red);   // screen y 180 ... 280
    addWindow({200, 20, 100, 100}, green);                           // screen y 180 ... 280
    PanelConfig config;
    config.frame = {0, 0, 400, 300};
    config.level = 100;
    const PanelId black = ws().create(config);
    // Black everywhere but a hole over the left window: four rectangles around it.
    ws().setShape(black, PanelShape{{{0, 0, 400, 180}, {0, 280, 400, 20}, {0, 180, 20, 100}, {120, 180, 280, 100}}, {}});
    ws().orderFront(black);

    const Image image = desk.render();
    ASSERT_EQ(image.width, 400);
    ASSERT_EQ(image.height, 300);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Image row 0 is the top of the screen, so rows run like window-server y: the window
            // at y 20 with height 100 fills rows 20 to 119.
            const bool inHole = x >= 20 && x < 120 && y >= 20 && y < 120;
            ASSERT_EQ(image.pixel(x, y), inHole ? packArgb(255, 255, 0, 0) : packArgb(255, 0, 0, 0))
                << x << "," << y;
        }
    }
    EXPECT_EQ(desk.colorAt({50, 250}), red);
    EXPECT_TRUE(desk.isBlackAt({250, 250})); // the green window is covered

    // With the panel gone, the desktop and both windows show.
    ws().orderOut(black);
    // Ordering the panel out uncovers everything at once; its shape plays no further part.
    EXPECT_EQ(desk.colorAt({250, 250}), green);
    EXPECT_EQ(desk.colorAt({5, 5}), SimWindowServer::desktopColor);
    EXPECT_EQ(desk.render().pixel(5, 5), packArgb(255, 128, 128, 128));
    // Nothing else covers this spot, so closing the window bares the desktop colour.
    ws().closeWindow(left);
    EXPECT_EQ(desk.colorAt({50, 250}), SimWindowServer::desktopColor);
}

// A corner piece blackens the part of a radius-sized square in the hole's corner that lies outside
// the quarter circle. Probes on both sides of the arc check this both in colorAt and in the
// rendered image.
TEST_F(SimWindowServerTest, CornerPiecesAreExactQuarterCircles) {
    // A lit window at screen (100, 100, 100, 80) with radius 20: a hole plus the piece at each corner.
    addWindow({100, 120, 100, 80}, red);
    PanelConfig config;
    config.frame = {0, 0, 400, 300};
    config.level = 100;
    const PanelId black = ws().create(config);
    const Rect hole{100, 100, 100, 80};
    // The rectangles lie below, above, left and right of the hole. They meet its edges exactly, so
    // only the corner pieces paint inside it.
    PanelShape shape{{{0, 0, 400, 100}, {0, 180, 400, 120}, {0, 100, 100, 80}, {200, 100, 200, 80}}, {}};
    // Each circle's centre lies 20 in from both edges of its corner: (120, 120) at the bottom
    // left, (180, 120) at the bottom right, (120, 160) and (180, 160) at the top.
    for (Corner corner : {Corner::bottomLeft, Corner::bottomRight, Corner::topLeft, Corner::topRight})
        shape.corners.push_back({hole, corner, 20});
    ws().setShape(black, shape);
    ws().orderFront(black);

    struct Probe {
        Point p;
        bool black;
    };
    // Distances are taken from the probe to its corner's centre and compared with 20. For (194.5,
    // 101.5) the offsets from (180, 120) are 14.5 and 18.5, about 23.5, so it is black. For
    // (119.5, 100.5) the offsets from (120, 120) are 0.5 and 19.5, about 19.5, so the window
    // shows.
    const std::vector<Probe> probes = {
        {{100.5, 100.5}, true},   // the very corner
        {{105.5, 105.5}, true},   // distance to the centre (120, 120) is 20.5
        {{106.5, 106.5}, false},  // 19.1: inside the rounded window
        {{119.5, 100.5}, false},  // on the edge, within the arc's reach
        {{199.5, 179.5}, true},   // top right corner
        {{185.5, 165.5}, false},  // top right, inside
        {{194.5, 101.5}, true},   // bottom right, outside the arc
        {{101.5, 178.5}, true},   // top left
        {{150.5, 140.5}, false},  // the middle of the hole
        {{120.5, 100.5}, false},  // past the corner square
    };
    const Image image = desk.render();
    for (const Probe& probe : probes) {
        SCOPED_TRACE(::testing::Message() << probe.p.x << "," << probe.p.y);
        EXPECT_EQ(desk.isBlackAt(probe.p), probe.black);
        // Screen y is turned into a row by subtracting from 300: 100.5 gives 199.5, cut to row
        // 199, whose centre is that very point.
        const std::uint32_t pixel = image.pixel(int(probe.p.x), int(300 - probe.p.y));
        EXPECT_EQ(pixel, probe.black ? packArgb(255, 0, 0, 0) : packArgb(255, 255, 0, 0));
    }

    // A clipped piece paints only inside its clip.
    ws().setShape(black, PanelShape{{},
                                    {{hole, Corner::bottomLeft, 20, Rect{100, 100, 10, 20}},
                                     {{300, 0, 30, 100}, Corner::bottomRight, 15}}});
    // This point is about 24.3 from (120, 120), outside the arc, and within the clip, which spans
    // x 100 to 110.
    EXPECT_TRUE(desk.isBlackAt({105.5, 100.5}));
    // At about 20.9 from the centre this point would be black too, but x 112.5 is beyond the clip.
    EXPECT_FALSE(desk.isBlackAt({112.5, 100.5}));
    // The second piece has radius 15 and its centre at (315, 15). This corner point is about 20.5
    // away and black; the next probe is about 10.6 away and stays clear.
    EXPECT_TRUE(desk.isBlackAt({329.5, 0.5}));
    EXPECT_FALSE(desk.isBlackAt({322.5, 7.5}));
    EXPECT_FALSE(desk.isBlackAt({329.5, 16.5})); // past the corner square
}

// A panel without a drawing is filled with its background, black unless set, and its alpha applies
// to the whole panel.
TEST_F(SimWindowServerTest, AlphaBackgroundAndDrawingArePainted) {
    addWindow({0, 0, 400, 300}, Color::white());
    PanelConfig config;
    config.frame = {100, 100, 100, 100};
    const PanelId panel = ws().create(config);
    ws().orderFront(panel);
    ws().setAlpha(panel, 0.5);
    // Black at half alpha over white gives 127.5 per channel, rounded to 128.
    EXPECT_EQ(desk.render().pixel(150, 150), packArgb(255, 128, 128, 128));

    ws().setAlpha(panel, 1);
    ws().setBackground(panel, green);
    EXPECT_EQ(desk.colorAt({150, 150}), green);
    Drawing drawing;
    // Drawing coordinates start at the panel's bottom left corner, so with the panel at (100, 100)
    // this square covers 110 to 130 on the screen both ways, and the probe at 115 falls inside it.
    drawing.items.push_back({DrawItem::Kind::fillRect, {10, 10, 20, 20}, red});
    ws().setDrawing(panel, drawing);
    EXPECT_EQ(desk.colorAt({115, 115}), red);
    EXPECT_EQ(desk.colorAt({150, 150}), Color::white()); // a drawing is painted over clear
}

// render and colorAt must give the same picture. The scene mixes fractional edges, translucent
// windows, clipped corners, strokes and a scaled image, so a difference in how either of them
// handles edges or blending shows up at some pixel.
TEST(SimWindowServerRenderTest, EveryPixelAgreesWithAProbeAtItsCentre) {
    SimDesktop desk;
    desk.addScreen({0, 0, 160, 120});
    // Together the screens span 220 x 120. Right of x 160 only y 30 to 90 belongs to a screen, and
    // the strips above and below it are part of the picture all the same.
    desk.addScreen({160, 30, 60, 60}); // leaves part of the picture off every screen
    SimWindowServer& ws = desk.windows();
    desk.addWindow({1, "A", "", {10.8, 20.7, 90.4, 60.2}, 0, 1, {0.9, 0.2, 0.1, 1}});
    desk.addWindow({2, "B", "", {60.5, 40.25, 130, 50}, 3, 0.6, {0.1, 0.3, 0.9, 1}});
    PanelConfig config;
    config.frame = {5.5, 4.25, 150, 110};
    config.level = 100;
    const PanelId band = ws.create(config);
    // The rectangles leave a hole from x 12.3 to 100.7 whose corners start at y 20.5. The second
    // corner piece is clipped at x 95, short of the hole's right edge, so part of its area stays
    // unpainted.
    ws.setShape(band, PanelShape{{{0, 0, 150, 20.5}, {0, 20.5, 12.3, 80}, {100.7, 20.5, 49.3, 80}},
                                 {{{12.3, 20.5, 88.4, 80}, Corner::bottomLeft, 17.5, std::nullopt},
                                  {{12.3, 20.5, 88.4, 80}, Corner::topRight, 30, Rect{80, 70, 15, 40}}}});
    ws.setAlpha(band, 0.8);
    ws.orderFront(band);
    config.frame = {120.2, 10.6, 80, 50};
    config.level = 1000;
    const PanelId pill = ws.create(config);
    Drawing drawing;
    drawing.items.push_back({DrawItem::Kind::fillRect, {0, 0, 80, 50}, {0.2, 0.8, 0.3, 0.7}, 12});
    drawing.items.push_back({DrawItem::Kind::strokeRect, {4, 4, 40, 30}, {1, 1, 0, 1}, 6, 3});
    DrawItem icon;
    icon.kind = DrawItem::Kind::image;
    icon.rect = {50, 10, 20, 20};
    icon.image = Image(4, 4, packArgb(128, 0, 0, 128));
    // One pixel differs from the rest, so the two results disagree if just one of them flips the
    // image. Stretched from 4 to 20, each source pixel covers a 5 x 5 block.
    icon.image.setPixel(0, 0, packArgb(255, 255, 255, 255));
    drawing.items.push_back(icon);
    ws.setDrawing(pill, drawing);
    ws.orderFront(pill);

    const Image image = desk.render();
    ASSERT_EQ(image.width, 220);
    ASSERT_EQ(image.height, 120);
    auto channel = [](std::uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); };
    for (int row = 0; row < image.height; ++row) {
        for (int col = 0; col < image.width; ++col) {
            // The probe is the pixel's centre with y turned round: row 0 lies at 119.5 and row 119
            // at 0.5.
            const Color c = desk.colorAt({col + 0.5, 120 - row - 0.5});
            const double a = c.alpha;
            // The probe's colour is not multiplied by its alpha but the image's pixels are, so
            // red, green and blue are scaled by alpha before the comparison. An alpha of 0.5 with
            // red 1 is expected as 128 in both channels.
            const int expected[4] = {int(std::lround(a * 255)), int(std::lround(c.red * a * 255)),
                                     int(std::lround(c.green * a * 255)), int(std::lround(c.blue * a * 255))};
            const std::uint32_t pixel = image.pixel(col, row);
            // The shift runs 24, 16, 8, 0 for alpha, red, green and blue. A difference of up to 2
            // is allowed for rounding to whole channel values.
            for (int i = 0; i < 4; ++i)
                ASSERT_NEAR(channel(pixel, 24 - 8 * i), expected[i], 2) << col << "," << row << " channel " << i;
        }
    }
}

// A fade moves in a straight line with virtual time, and its completion runs exactly once however
// the fade ends.
TEST_F(SimWindowServerTest, AnimatedAlphaCompletesOnceInVirtualTime) {
    const PanelId panel = addPanel({0, 0, 10, 10}, 100);
    int first = 0;
    ws().animateAlpha(panel, 0, 1.0, [&] { ++first; });
    desk.runLoop().advanceBy(0.5);
    EXPECT_NEAR(ws().alpha(panel), 0.5, 1e-9);
    EXPECT_EQ(first, 0);
    // This makes 1.1 s in all, past the end of the one-second fade, so the alpha rests on its
    // target exactly.
    desk.runLoop().advanceBy(0.6);
    EXPECT_EQ(ws().alpha(panel), 0.0);
    EXPECT_EQ(first, 1);

    // Interrupted by another fade, by setAlpha and by destruction: each completion still runs exactly once.
    int second = 0;
    int third = 0;
    int fourth = 0;
    ws().animateAlpha(panel, 1, 1.0, [&] { ++second; });
    desk.runLoop().advanceBy(0.25);
    ws().animateAlpha(panel, 0, 1.0, [&] { ++third; });
    // The new fade starts from where the old one had got to, 0.25 after a quarter of a second, and
    // not from the old target of 1.
    EXPECT_NEAR(ws().alpha(panel), 0.25, 1e-9);
    desk.runLoop().advanceBy(0.1);
    EXPECT_EQ(second, 1);
    // Setting the alpha directly ends the running fade. If that fade still ran, it would move the
    // value off 0.8 during the next advance.
    ws().setAlpha(panel, 0.8);
    desk.runLoop().advanceBy(0.1);
    EXPECT_EQ(third, 1);
    EXPECT_EQ(ws().alpha(panel), 0.8);
    ws().animateAlpha(panel, 0, 2.0, [&] { ++fourth; });
    ws().destroy(panel);
    // Five seconds outlast every fade started here, so a completion that was still scheduled after
    // an interruption would show as a second call.
    desk.runLoop().advanceBy(5);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(third, 1);
    EXPECT_EQ(fourth, 1);
}

// Without compositing an alpha is stored but not painted, so a panel covers fully at 0.3 and even
// at 0.
TEST_F(SimWindowServerTest, WithoutACompositorAlphaIsNotShownAndFadesEndAtOnce) {
    addWindow({0, 0, 400, 300}, Color::white());
    ws().setCompositing(false);
    const PanelId panel = addPanel({0, 0, 100, 100}, 100);
    ws().setAlpha(panel, 0.3);
    EXPECT_TRUE(desk.isBlackAt({50, 50}));
    int done = 0;
    // The five-second duration is ignored: the alpha is at its target right after the call, and
    // the completion has run once the loop is idle, with no time advanced.
    ws().animateAlpha(panel, 0, 5, [&] { ++done; });
    EXPECT_EQ(ws().alpha(panel), 0.0);
    desk.runLoop().runUntilIdle();
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(desk.isBlackAt({50, 50})); // an invisible panel still covers without a compositor
    EXPECT_EQ(desk.render().pixel(50, 250), packArgb(255, 0, 0, 0));
    // The stored alpha of 0 takes effect as soon as compositing is back, without another call on
    // the panel.
    ws().setCompositing(true);
    EXPECT_EQ(desk.colorAt({50, 50}), Color::white());
}

TEST_F(SimWindowServerTest, DrawingsKeepTheirAlphaOnlyUnderACompositor) {
    // A half-transparent shade and a faint one over a white window, as an ARGB panel and as an opaque one.
    addWindow({0, 0, 400, 300}, Color::white());
    const PanelId panel = addPanel({0, 0, 200, 100}, 100);
    Drawing shades;
    shades.items.push_back({DrawItem::Kind::fillRect, {0, 0, 100, 100}, Color{0, 0, 0, 0.5}});
    shades.items.push_back({DrawItem::Kind::fillRect, {100, 0, 100, 100}, Color{0, 0, 0, 0.3}});
    ws().setDrawing(panel, shades);
    const Point half{50, 50};
    const Point faint{150, 50};

    // Black at 0.5 over white leaves 0.5, and at 0.3 it leaves 0.7.
    EXPECT_NEAR(desk.colorAt(half).red, 0.5, 0.01);
    EXPECT_NEAR(desk.colorAt(faint).red, 0.7, 0.01);
    // Shifting by 16 picks the red channel. The true value, 127.5, lies between two whole numbers,
    // and either is accepted.
    EXPECT_NEAR(double((desk.render().pixel(50, 250) >> 16) & 0xFF), 127.5, 1.0);

    ws().setCompositing(false);
    // Without blending a drawn spot is either solid or clear: the shade at 0.5 turns fully black,
    // while the one at 0.3 disappears and shows the window.
    EXPECT_TRUE(desk.isBlackAt(half));
    EXPECT_EQ(desk.colorAt(faint), Color::white());
    EXPECT_EQ(desk.render().pixel(50, 250), packArgb(255, 0, 0, 0));
}

TEST_F(SimWindowServerTest, PanelCallsAreCountedPerPanel) {
    const PanelId a = addPanel({0, 0, 10, 10}, 100);
    const PanelId b = addPanel({0, 0, 10, 10}, 100);
    // Each addPanel makes two calls, create and orderFront, so two panels give four.
    EXPECT_EQ(ws().panelCallCount(), 4u);
    ws().resetPanelCallCounts();
    ws().setFrame(a, {0, 0, 20, 20});
    ws().setShape(a, std::nullopt);
    // The call is charged to b, the panel being moved. Naming a as the target, and asking for its
    // window number, adds nothing to a's count of two.
    ws().orderRelative(b, PanelOrder::below, ws().windowNumber(a));
    EXPECT_EQ(ws().panelCallCount(), 3u);
    EXPECT_EQ(ws().panelCallCount(a), 2u);
    EXPECT_EQ(ws().panelCallCount(b), 1u);
    ws().frame(a);
    ws().isVisible(b);
    ws().visiblePanels();
    EXPECT_EQ(ws().panelCallCount(), 3u); // reads are no calls
}

} // namespace
} // anonymous namespace
} // namespace nokto
