#include "backends/linux/XReply.h"
#include "support/x11/X11BackendFixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>
#include <xcb/shape.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace nokto {
namespace {
namespace x_panels_test {

using test::TestClient;

constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t blue = 0x0000FF;
constexpr std::uint32_t black = 0x000000;

class XPanelsTest : public test::X11BackendFixture {
protected:
    XPanelsTest() : X11BackendFixture(Upto::panels) {}

    void SetUp() override {
        X11BackendFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        screenHeight = firstScreenHeight(screens->screens());
    }

    // Two clients; the blue one was mapped last and is in front.
    void startClients() {
        redClient = std::make_unique<TestClient>(red, redRoot, "red");
        blueClient = std::make_unique<TestClient>(blue, blueRoot, "blue");
        ASSERT_TRUE(test::waitUntil([&] {
            const Image shot = test::screenshot(*x);
            return test::rgbAt(shot, 250, 220) == red && test::rgbAt(shot, 620, 380) == blue;
        }));
    }

    // The only screen sits at the root's origin, so root and window-server coordinates agree.
    Rect rootToScreen(const RootRect& root) const {
        return toScreen(WindowRect{root.x, root.y, root.width, root.height}, screenHeight);
    }

    // The root's children bottom to top.
    std::vector<xcb_window_t> stack() {
        auto tree = own(xcb_query_tree_reply(x->raw(), xcb_query_tree(x->raw(), x->root()), nullptr));
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        return std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
    }
    std::ptrdiff_t indexOf(xcb_window_t window) {
        const auto all = stack();
        return std::find(all.begin(), all.end(), window) - all.begin();
    }

    // A full-screen black panel with one hole over the red client.
    PanelId blackWithHoleOverRed(std::vector<CornerPiece> corners = {}) {
        const Rect hole = rootToScreen(redRoot);
        PanelConfig config;
        config.frame = {0, 0, 1280, 800};
        config.level = 100;
        const PanelId id = panels->create(config);
        PanelShape shape;
        shape.rects = {{0, 0, 1280, hole.y},
                       {0, hole.maxY(), 1280, 800 - hole.maxY()},
                       {0, hole.y, hole.x, hole.height},
                       {hole.maxX(), hole.y, 1280 - hole.maxX(), hole.height}};
        shape.corners = std::move(corners);
        panels->setShape(id, shape);
        panels->orderFront(id);
        return id;
    }

    double screenHeight = 0;
    const RootRect redRoot{100, 120, 300, 200};
    const RootRect blueRoot{500, 300, 240, 160};
    std::unique_ptr<TestClient> redClient;
    std::unique_ptr<TestClient> blueClient;
};

TEST_F(XPanelsTest, HoleLeavesExactlyItsClientVisibleAndSurvivesARaise) {
    startClients();
    blackWithHoleOverRed();
    struct Probe {
        int x, y;
        std::uint32_t colour;
    };
    const std::vector<Probe> probes = {
        {250, 220, red},   {100, 120, red},   {399, 319, red},   // inside the hole, its corners included
        {99, 220, black},  {250, 119, black}, {400, 220, black}, // just outside it
        {620, 380, black}, {10, 10, black},   {1270, 790, black}, // the other client and the desktop
    };
    auto shows = [&] {
        const Image shot = test::screenshot(*x);
        return std::all_of(probes.begin(), probes.end(),
                           [&](const Probe& p) { return test::rgbAt(shot, p.x, p.y) == p.colour; });
    };
    ASSERT_TRUE(test::waitUntil(shows));

    // The window manager raises the clients' frames; the black comes back over them at once.
    for (const TestClient* client : {blueClient.get(), redClient.get()}) {
        ASSERT_EQ(test::run({"xdotool", "windowactivate", "--sync", std::to_string(client->window())}), 0);
        EXPECT_TRUE(test::waitUntil(shows)) << "after raising " << client->window();
    }
}

TEST_F(XPanelsTest, CornerPiecesPaintTheHolesCorners) {
    startClients();
    const Rect hole = rootToScreen(redRoot);
    std::vector<CornerPiece> corners;
    for (Corner corner : {Corner::bottomLeft, Corner::topLeft, Corner::topRight})
        corners.push_back({hole, corner, 20, std::nullopt});
    // The bottom-right piece is clipped to the hole's last two columns.
    corners.push_back({hole, Corner::bottomRight, 20, Rect{hole.maxX() - 2, hole.y, 2, hole.height}});
    blackWithHoleOverRed(corners);
    struct Probe {
        int x, y;
        std::uint32_t colour;
    };
    const std::vector<Probe> probes = {
        {100, 120, black}, {399, 120, black}, {100, 319, black}, {399, 319, black}, // the corner pixels
        {104, 124, black},                                                      // still outside the arc
        {114, 134, red},   {385, 305, red},   {120, 120, red},   {100, 140, red}, // inside the arc and on edges
        {395, 315, red},                                                        // outside the arc, clipped off
    };
    EXPECT_TRUE(test::waitUntil([&] {
        const Image shot = test::screenshot(*x);
        return std::all_of(probes.begin(), probes.end(),
                           [&](const Probe& p) { return test::rgbAt(shot, p.x, p.y) == p.colour; });
    }));
}

TEST_F(XPanelsTest, PanelOrderedBelowAClientStaysDirectlyBelowItAfterReordering) {
    startClients();
    PanelConfig config;
    config.frame = rootToScreen({80, 100, 340, 240});
    config.level = 0;
    const PanelId backing = panels->create(config);
    const xcb_window_t window = panels->windowNumber(backing);

    struct Step {
        const char* what;
        PanelOrder order;
        bool red;
        std::ptrdiff_t offset; // where the panel stands against the client's frame
    };
    const std::vector<Step> steps = {{"below red", PanelOrder::below, true, -1},
                                     {"above red", PanelOrder::above, true, +1},
                                     {"below blue", PanelOrder::below, false, -1},
                                     {"below red again", PanelOrder::below, true, -1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const TestClient& client = step.red ? *redClient : *blueClient;
        // The client comes to the front first, as when the user clicks it; then the panel is ordered again.
        ASSERT_EQ(test::run({"xdotool", "windowactivate", "--sync", std::to_string(client.window())}), 0);
        const auto frame = x->topLevelOf(client.window());
        ASSERT_TRUE(frame);
        ASSERT_TRUE(test::waitUntil([&] { return indexOf(*frame) > indexOf(*x->topLevelOf(
                                                     (step.red ? blueClient : redClient)->window())); }));
        panels->orderRelative(backing, step.order, client.window());
        EXPECT_TRUE(test::waitUntil([&] { return indexOf(window) == indexOf(*frame) + step.offset; }));
        EXPECT_TRUE(panels->isVisible(backing));
    }
}

TEST_F(XPanelsTest, PanelsStackInLevelOrderAndShowInTheWindowList) {
    PanelConfig config;
    config.frame = {300, 300, 200, 150};
    config.level = 101;
    const PanelId high = panels->create(config);
    config.level = 100;
    const PanelId low = panels->create(config);
    const PanelId lowLater = panels->create(config);
    panels->orderFront(high);
    panels->orderFront(low);
    panels->orderFront(lowLater);
    EXPECT_EQ(panels->visiblePanels(), (std::vector<PanelId>{high, lowLater, low}));

    panels->setLevel(low, 102);
    EXPECT_EQ(panels->visiblePanels(), (std::vector<PanelId>{low, high, lowLater}));
    panels->orderOut(high);
    EXPECT_EQ(panels->visiblePanels(), (std::vector<PanelId>{low, lowLater}));
    EXPECT_FALSE(panels->isVisible(high));
    // Another program restacking one of ours is seen once its event comes.
    ASSERT_EQ(test::run({"xdotool", "windowraise", std::to_string(panels->windowNumber(lowLater))}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return panels->visiblePanels() == std::vector<PanelId>{lowLater, low}; }));

    const Value records = list->windowRecord(panels->windowNumber(low));
    ASSERT_EQ(records.asArray()->size(), 1u);
    const Value& record = records.at(0);
    EXPECT_EQ(record[WindowKeys::ownerPid].asInteger(), std::int64_t(getpid()));
    EXPECT_EQ(record[WindowKeys::layer].asInteger(), 102);
    const Value& b = record[WindowKeys::bounds];
    EXPECT_EQ((WindowRect{*b["x"].asDouble(), *b["y"].asDouble(), *b["width"].asDouble(), *b["height"].asDouble()}),
              toWindowServer(config.frame, screenHeight));
}

// Another program's window of the normal layer, made, restacked and mapped on its own connection: unmapped,
// its restacks are passed over; mapped, it goes under our panels.
TEST_F(XPanelsTest, ForeignWindowsMappedOrRaisedStayUnderThePanelsInTheirOrder) {
    PanelConfig config;
    config.frame = {0, 0, 1280, 800};
    config.level = 100;
    const PanelId black = panels->create(config);
    config.frame = {300, 300, 200, 100};
    config.level = 102;
    const PanelId above = panels->create(config);
    panels->orderFront(black);
    panels->orderFront(above);

    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const auto raise = [&](xcb_window_t w) {
        const std::uint32_t top = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(other, w, XCB_CONFIG_WINDOW_STACK_MODE, &top);
        xcb_flush(other);
    };
    const auto make = [&](int i) {
        const xcb_window_t w = xcb_generate_id(other);
        const std::uint32_t values[] = {0x00AA00, 1};
        xcb_create_window(other, XCB_COPY_FROM_PARENT, w, x->root(), std::int16_t(100 + 20 * i), 100, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        const xcb_atom_t normal = x->atom("_NET_WM_WINDOW_TYPE_NORMAL");
        xcb_change_property(other, XCB_PROP_MODE_REPLACE, w, x->atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                            &normal);
        return w;
    };
    const xcb_window_t blackWindow = panels->windowNumber(black);
    const xcb_window_t aboveWindow = panels->windowNumber(above);
    const auto inOrderOver = [&](const std::vector<xcb_window_t>& windows) {
        return test::waitUntil([&] {
            std::ptrdiff_t highest = -1;
            for (xcb_window_t w : windows)
                highest = std::max(highest, indexOf(w));
            return highest < indexOf(blackWindow) && indexOf(blackWindow) < indexOf(aboveWindow);
        });
    };

    struct Step {
        const char* what;
        std::function<void(xcb_window_t)> act;
    };
    const std::vector<Step> steps = {
        {"raised while unmapped, then mapped",
         [&](xcb_window_t w) {
             raise(w);
             xcb_map_window(other, w);
             xcb_flush(other);
         }},
        {"unmapped, raised, mapped again",
         [&](xcb_window_t w) {
             xcb_unmap_window(other, w);
             raise(w);
             xcb_map_window(other, w);
             xcb_flush(other);
         }},
        {"raised while mapped", [&](xcb_window_t w) { raise(w); }},
    };
    const xcb_window_t foreign = make(0);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(foreign);
        EXPECT_TRUE(inOrderOver({foreign}));
    }

    // Windows made, mapped and destroyed in quick turns: the panels stay over those left, in their order.
    std::vector<xcb_window_t> made;
    for (int i = 1; i <= 40; ++i) {
        made.push_back(make(i));
        xcb_map_window(other, made.back());
        if (made.size() > 3) {
            xcb_destroy_window(other, made.front());
            made.erase(made.begin());
        }
        xcb_flush(other);
    }
    made.push_back(foreign);
    EXPECT_TRUE(inOrderOver(made));
    EXPECT_EQ(panels->visiblePanels(), (std::vector<PanelId>{above, black}));
    xcb_disconnect(other);
}

// Windows that come below every panel are checked a moment later, all at once: a menu mapped directly under the
// black still goes over it, the black then standing directly below the menu and over the other windows.
TEST_F(XPanelsTest, AMenuMappedBelowTheBlackIsLetOverItAMomentLater) {
    PanelConfig config;
    config.frame = {0, 0, 1280, 800};
    config.level = 100;
    const PanelId black = panels->create(config);
    panels->orderFront(black);
    const xcb_window_t blackWindow = panels->windowNumber(black);

    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const auto mapUnderTheBlack = [&](const char* type) {
        const xcb_window_t w = xcb_generate_id(other);
        const std::uint32_t values[] = {0x00AA00, 1};
        xcb_create_window(other, XCB_COPY_FROM_PARENT, w, x->root(), 200, 200, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        const xcb_atom_t atom = x->atom(type);
        xcb_change_property(other, XCB_PROP_MODE_REPLACE, w, x->atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                            &atom);
        const std::uint32_t under[] = {blackWindow, XCB_STACK_MODE_BELOW};
        xcb_configure_window(other, w, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, under);
        xcb_map_window(other, w);
        free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr)); // made and mapped by now
        return w;
    };
    const xcb_window_t normal = mapUnderTheBlack("_NET_WM_WINDOW_TYPE_NORMAL");
    const xcb_window_t menu = mapUnderTheBlack("_NET_WM_WINDOW_TYPE_POPUP_MENU");
    EXPECT_TRUE(test::waitUntil([&] { return indexOf(menu) > indexOf(blackWindow); }));
    EXPECT_EQ(indexOf(blackWindow), indexOf(menu) - 1);
    EXPECT_LT(indexOf(normal), indexOf(blackWindow));

    xcb_disconnect(other);
}

TEST_F(XPanelsTest, WindowListShowsOurPanelChangesAtOnce) {
    PanelConfig config;
    config.frame = {300, 300, 200, 150};
    config.level = 100;
    const PanelId id = panels->create(config);
    const std::int64_t number = panels->windowNumber(id);
    // The list read just before is kept; our own change must show on the very next read, event or not.
    auto record = [&]() -> std::optional<Value> {
        const Value all = list->onScreenWindows();
        for (const Value& r : *all.asArray())
            if (r[WindowKeys::number].asInteger() == number)
                return r;
        return std::nullopt;
    };
    EXPECT_FALSE(record());
    panels->orderFront(id);
    ASSERT_TRUE(record());
    panels->setAlpha(id, 0.5);
    EXPECT_NEAR(*(*record())[WindowKeys::alpha].asDouble(), 0.5, 1e-6);
    panels->setLevel(id, 102);
    EXPECT_EQ((*record())[WindowKeys::layer].asInteger(), 102);
    panels->setFrame(id, {320, 310, 200, 150});
    EXPECT_EQ((*record())[WindowKeys::bounds]["x"].asDouble(), 320.0);
    panels->orderOut(id);
    EXPECT_FALSE(record());
}

TEST_F(XPanelsTest, ClicksOnTheBlackCountAndHolesLetClicksThrough) {
    startClients();
    const PanelId id = blackWithHoleOverRed();
    std::vector<MouseEvent> downs;
    panels->setMouseHandler(id, [&](const MouseEvent& event) {
        if (event.kind == MouseEventKind::down)
            downs.push_back(event);
    });
    ASSERT_TRUE(test::waitUntil([&] { return test::rgbAt(test::screenshot(*x), 620, 380) == black; }));

    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", "250", "220", "click", "1"}), 0);
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", "700", "600", "click", "--repeat", "3", "--delay", "40", "1"}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return downs.size() >= 3; }));
    ASSERT_EQ(downs.size(), 3u) << "the click in the hole went to the client";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(downs[std::size_t(i)].clickCount, i + 1);
        EXPECT_EQ(downs[std::size_t(i)].button, 0);
        EXPECT_EQ(downs[std::size_t(i)].location, (Point{700, screenHeight - 600}));
    }

    // A panel that ignores the mouse lets every click through.
    panels->setIgnoresMouse(id, true);
    ASSERT_EQ(test::run({"xdotool", "click", "1"}), 0);
    EXPECT_FALSE(test::waitUntil([&] { return downs.size() > 3; }, 0.3));
}

// Letting clicks through sends the input shape alone: the bounding one, sent again, would make the server
// work out the clipping of every window below the black, and a wake that lets the black's clicks through
// would wait for that.
TEST_F(XPanelsTest, LettingClicksThroughChangesOnlyTheInputShape) {
    startClients();
    const PanelId id = blackWithHoleOverRed();
    ASSERT_TRUE(test::waitUntil([&] { return test::rgbAt(test::screenshot(*x), 620, 380) == black; }));
    // A connection of its own hears the panel's shape notices.
    xcb_connection_t* watcher = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(watcher));
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> closing(watcher, xcb_disconnect);
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(watcher, &xcb_shape_id);
    ASSERT_TRUE(shape && shape->present);
    xcb_shape_select_input(watcher, panels->windowNumber(id), 1);
    // A round trip: the selection is in place.
    free(xcb_get_input_focus_reply(watcher, xcb_get_input_focus(watcher), nullptr));

    panels->setIgnoresMouse(id, true);
    panels->setIgnoresMouse(id, false);
    std::vector<std::uint8_t> kinds;
    const auto heard = [&] {
        while (xcb_generic_event_t* event = xcb_poll_for_event(watcher)) {
            if ((event->response_type & 0x7F) == shape->first_event + XCB_SHAPE_NOTIFY)
                kinds.push_back(reinterpret_cast<xcb_shape_notify_event_t*>(event)->shape_kind);
            free(event);
        }
        return kinds.size();
    };
    ASSERT_TRUE(test::waitUntil([&] { return heard() >= 2; }));
    EXPECT_FALSE(test::waitUntil([&] { return heard() > 2; }, 0.3));
    EXPECT_EQ(kinds, (std::vector<std::uint8_t>{XCB_SHAPE_SK_INPUT, XCB_SHAPE_SK_INPUT}));
    const Image shot = test::screenshot(*x);
    EXPECT_EQ(test::rgbAt(shot, 250, 220), red) << "the hole stays";
    EXPECT_EQ(test::rgbAt(shot, 620, 380), black);
}

TEST_F(XPanelsTest, DrawingIsPaintedFromTheBottomLeftCornerAndClearPartsSeeThrough) {
    TestClient under(red, {560, 480, 300, 160}, "under");
    ASSERT_TRUE(test::waitUntil([&] { return test::rgbAt(test::screenshot(*x), 700, 570) == red; }));
    PanelConfig config;
    config.frame = rootToScreen({600, 500, 200, 100});
    config.level = 100;
    const PanelId id = panels->create(config);
    Drawing drawing;
    DrawItem item;
    item.rect = {10, 10, 50, 40};
    item.color = {0, 1, 0, 1};
    drawing.items.push_back(item);
    panels->setDrawing(id, drawing);
    panels->orderFront(id);
    // Local (10, 10, 50, 40) from the bottom-left corner is root x 610-660, y 550-590; the rest of the
    // panel is clear and shows the client below, and lets its clicks through.
    int clicks = 0;
    panels->setMouseHandler(id, [&](const MouseEvent& event) { clicks += event.kind == MouseEventKind::down; });
    EXPECT_TRUE(test::waitUntil([&] {
        const Image shot = test::screenshot(*x);
        return test::rgbAt(shot, 635, 570) == 0x00FF00 && test::rgbAt(shot, 635, 545) == red &&
               test::rgbAt(shot, 700, 570) == red;
    }));
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", "700", "570", "click", "1"}), 0);
    // The click raised the client; the panel comes back over it.
    ASSERT_TRUE(test::waitUntil([&] { return test::rgbAt(test::screenshot(*x), 635, 570) == 0x00FF00; }));
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", "635", "570", "click", "1"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return clicks >= 1; }));
    EXPECT_EQ(clicks, 1);

    // Without the drawing the panel paints its background over its whole frame again.
    panels->setDrawing(id, std::nullopt);
    EXPECT_TRUE(test::waitUntil([&] {
        const Image shot = test::screenshot(*x);
        return test::rgbAt(shot, 635, 570) == black && test::rgbAt(shot, 700, 570) == black;
    }));
}

TEST_F(XPanelsTest, OneColourOverTheWholePanelShowsOnEveryMapAndGivesWayToTheBackground) {
    // An effect's first frame is one black pixel stretched over the panel; a plain fill is the same picture.
    DrawItem onePixel;
    onePixel.kind = DrawItem::Kind::image;
    onePixel.image = Image(1, 1, packArgb(255, 0, 255, 0));
    DrawItem fill;
    fill.color = {0, 1, 0, 1};
    TestClient under(red, {560, 480, 300, 160}, "under");
    ASSERT_TRUE(test::waitUntil([&] { return test::rgbAt(test::screenshot(*x), 700, 570) == red; }));
    for (DrawItem item : {onePixel, fill}) {
        SCOPED_TRACE(item.kind == DrawItem::Kind::image ? "one-pixel picture" : "fill");
        PanelConfig config;
        config.frame = rootToScreen({600, 500, 200, 100});
        config.level = 100;
        config.background = {0, 0, 1, 1};
        const PanelId id = panels->create(config);
        item.rect = {0, 0, 200, 100};
        Drawing drawing;
        drawing.items.push_back(item);
        panels->setDrawing(id, drawing);
        auto showsOver = [&](std::uint32_t colour) {
            return test::waitUntil([&] {
                const Image shot = test::screenshot(*x);
                return test::rgbAt(shot, 605, 505) == colour && test::rgbAt(shot, 795, 595) == colour;
            });
        };
        panels->orderFront(id);
        EXPECT_TRUE(showsOver(0x00FF00));
        // Unmapped and mapped again, the colour is there at once: the server paints it.
        panels->orderOut(id);
        EXPECT_TRUE(showsOver(red));
        panels->orderFront(id);
        EXPECT_TRUE(showsOver(0x00FF00));
        // Without the drawing the panel's own background is back.
        panels->setDrawing(id, std::nullopt);
        EXPECT_TRUE(showsOver(blue));
        panels->destroy(id);
    }
}

TEST_F(XPanelsTest, FadesCompleteOnceWithAndWithoutACompositor) {
    PanelConfig config;
    config.frame = {100, 100, 100, 100};
    const PanelId id = panels->create(config);
    panels->orderFront(id);

    // No compositor: the fade jumps to its end and reports it.
    int done = 0;
    panels->animateAlpha(id, 0.4, 2.0, [&] { ++done; });
    EXPECT_DOUBLE_EQ(panels->alpha(id), 0.4);
    EXPECT_TRUE(test::waitUntil([&] { return done == 1; }));

    // With one, a fade interrupted by a plain change still reports its end exactly once.
    pid_t compositor = -1;
    char name[] = "xcompmgr";
    char* argv[] = {name, nullptr};
    ASSERT_EQ(posix_spawnp(&compositor, "xcompmgr", nullptr, nullptr, argv, environ), 0);
    ASSERT_TRUE(test::waitUntil([&] { return x->compositorRunning(); }));
    int interrupted = 0;
    panels->animateAlpha(id, 0.0, 30.0, [&] { ++interrupted; });
    // Its first step shows at once, one frame into the fade, not a frame later.
    EXPECT_NEAR(panels->alpha(id), 0.4 * (1 - 1.0 / 60.0 / 30.0), 1e-9);
    panels->setAlpha(id, 1.0);
    EXPECT_TRUE(test::waitUntil([&] { return interrupted == 1; }));
    int finished = 0;
    panels->animateAlpha(id, 0.5, 0.1, [&] { ++finished; });
    EXPECT_TRUE(test::waitUntil([&] { return finished == 1; }));
    EXPECT_DOUBLE_EQ(panels->alpha(id), 0.5);
    EXPECT_EQ(interrupted, 1);
    kill(compositor, SIGTERM);
    waitpid(compositor, nullptr, 0);
}

// A half-transparent shade over a white client: opaque black without a compositing manager, as before; once
// one runs, panels made from then on carry alpha and the shade shows the client through it.
TEST_F(XPanelsTest, ShadesAreTranslucentOnlyUnderACompositor) {
    constexpr std::uint32_t white = 0xFFFFFF;
    TestClient client(white, {100, 120, 300, 200}, "white");
    ASSERT_TRUE(test::waitUntil([&] { return test::rgbAt(test::screenshot(*x), 250, 220) == white; }));
    PanelConfig config;
    config.frame = rootToScreen({200, 170, 100, 100});
    config.ignoresMouse = true;
    Drawing shade;
    shade.items.push_back({DrawItem::Kind::fillRect, {0, 0, 100, 100}, Color{0, 0, 0, 0.5}});
    auto showShade = [&] {
        const PanelId id = panels->create(config);
        panels->setDrawing(id, shade);
        panels->orderFront(id);
        return id;
    };
    auto isGrey = [](std::uint32_t rgb, int level) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((rgb >> shift) & 0xFF) - level) > 8)
                return false;
        return true;
    };

    ASSERT_FALSE(panels->compositing());
    const PanelId opaque = showShade();
    EXPECT_TRUE(test::waitUntil([&] { return test::rgbAt(test::screenshot(*x), 250, 220) == black; }));

    pid_t compositor = -1;
    char name[] = "xcompmgr";
    char* argv[] = {name, nullptr};
    ASSERT_EQ(posix_spawnp(&compositor, "xcompmgr", nullptr, nullptr, argv, environ), 0);
    EXPECT_TRUE(test::waitUntil([&] { return panels->compositing(); }));
    // The panel made before keeps its kind: still opaque.
    EXPECT_FALSE(test::waitUntil([&] { return !isGrey(test::rgbAt(test::screenshot(*x), 250, 220), 0); }, 0.5));
    panels->destroy(opaque);
    const PanelId translucent = showShade();
    std::uint32_t seen = 0;
    EXPECT_TRUE(test::waitUntil([&] { return isGrey(seen = test::rgbAt(test::screenshot(*x), 250, 220), 128); }))
        << std::hex << seen;
    // The client outside the shade is untouched.
    EXPECT_EQ(test::rgbAt(test::screenshot(*x), 150, 150), white);
    if (const char* binaryDir = std::getenv("NOKTO_BINARY_DIR")) {
        const std::string shots = std::string(binaryDir) + "/screenshots";
        std::filesystem::create_directories(shots);
        test::run({"import", "-window", "root", shots + "/translucent-shade.png"});
    }
    panels->destroy(translucent);

    kill(compositor, SIGTERM);
    waitpid(compositor, nullptr, 0);
    EXPECT_TRUE(test::waitUntil([&] { return !panels->compositing(); }));
}

} // namespace
} // anonymous namespace
} // namespace nokto
