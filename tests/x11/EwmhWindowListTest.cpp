#include "backends/linux/XReply.h"
#include "support/x11/X11BackendFixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace nokto {
namespace {
namespace ewmh_window_list_test {

using test::TestClient;

// Another program's override-redirect windows (outside the window manager), made on a connection of its own
// and destroyed, with the server done with them, before the next test.
class OtherProgram {
public:
    OtherProgram() : m_c(xcb_connect(nullptr, nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~OtherProgram() {
        for (xcb_window_t window : m_windows)
            xcb_destroy_window(m_c, window);
        sync();
        xcb_disconnect(m_c);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    xcb_connection_t* raw() const { return m_c; }
    std::uint32_t make(std::int16_t x, std::int16_t y) {
        const xcb_window_t window = xcb_generate_id(m_c);
        const std::uint32_t overrideRedirect = 1;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, window, m_root, x, y, 120, 90, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        xcb_map_window(m_c, window);
        xcb_flush(m_c);
        m_windows.push_back(window);
        return window;
    }
    void sync() { free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

private:
    xcb_connection_t* m_c;
    xcb_window_t m_root = 0;
    std::vector<xcb_window_t> m_windows;
};

class EwmhWindowListTest : public test::X11BackendFixture {
protected:
    EwmhWindowListTest() : X11BackendFixture(Upto::windowList) {}

    // The records of the list that belong to the given windows, front to back.
    std::vector<Value> recordsOf(const std::vector<std::uint32_t>& windows) {
        std::vector<Value> found;
        const Value all = list->onScreenWindows();
        if (!all.asArray())
            return found;
        for (const Value& record : *all.asArray()) {
            const auto number = record[WindowKeys::number].asInteger();
            if (number && std::find(windows.begin(), windows.end(), std::uint32_t(*number)) != windows.end())
                found.push_back(record);
        }
        return found;
    }

    // The requests this connection sent since the one numbered `before`.
    unsigned requestsSince(unsigned before) const { return xcb_no_operation(x->raw()).sequence - before - 1; }

    // Another program's window given a new name.
    void rename(xcb_connection_t* owner, xcb_window_t window, const std::string& name) {
        xcb_change_property(owner, XCB_PROP_MODE_REPLACE, window, x->atom("_NET_WM_NAME"), x->atom("UTF8_STRING"), 8,
                            std::uint32_t(name.size()), name.data());
    }

    // Another program's window, listed, its notices handed out and the list read.
    std::uint32_t listedWindowOf(OtherProgram& other) {
        const std::uint32_t window = other.make(100, 100);
        EXPECT_TRUE(test::waitUntil([&] { return recordsOf({window}).size() == 1; }));
        x->dispatchPending();
        list->onScreenWindows();
        return window;
    }

    // A client's rectangle grown by the frame its window manager put around it: the window as seen.
    WindowRect asSeen(std::uint32_t client, WindowRect rect) {
        const auto extents = x->cardinals(client, x->atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
        EXPECT_TRUE(extents && extents->size() == 4 && (*extents)[2] > 0) << "openbox gives a title bar";
        if (!extents || extents->size() != 4)
            return rect;
        const auto& e = *extents;
        return {rect.x - e[0], rect.y - e[2], rect.width + e[0] + e[1], rect.height + e[2] + e[3]};
    }

    static WindowRect boundsOf(const Value& record) {
        const Value& b = record[WindowKeys::bounds];
        return {b["x"].asDouble().value_or(-1), b["y"].asDouble().value_or(-1), b["width"].asDouble().value_or(-1),
                b["height"].asDouble().value_or(-1)};
    }
};

TEST_F(EwmhWindowListTest, ScreenIsTheWholeRootInScreenCoordinates) {
    const auto all = screens->screens();
    ASSERT_EQ(all.size(), 1u);
    const Rect root{0, 0, double(x->screen()->width_in_pixels), double(x->screen()->height_in_pixels)};
    EXPECT_EQ(all[0].frame, root);
    EXPECT_TRUE(root.contains(all[0].visibleFrame));
    EXPECT_GT(all[0].refreshRate, 0);
}

TEST_F(EwmhWindowListTest, ScreenChangesAreNoticedAndReadAgain) {
    int notices = 0;
    screens->onScreensChanged([&] { ++notices; });
    // Shrinking the root turns the only output off: the root then stands for the display.
    ASSERT_EQ(test::run({"xrandr", "--fb", "1024x768"}), 1);
    EXPECT_TRUE(test::waitUntil([&] {
        const auto all = screens->screens();
        return notices > 0 && all.size() == 1 && all[0].frame == Rect{0, 0, 1024, 768};
    }));
    ASSERT_EQ(test::run({"xrandr", "--fb", "1280x800"}), 0);
    ASSERT_EQ(test::run({"xrandr", "--output", "screen", "--auto"}), 0);
    EXPECT_TRUE(test::waitUntil([&] {
        const auto all = screens->screens();
        return all.size() == 1 && all[0].frame == Rect{0, 0, 1280, 800} && all[0].name == "screen";
    }));
}

TEST_F(EwmhWindowListTest, ListsClientsFrontToBackWithPidsAndRectangles) {
    TestClient red(0xFF0000, {100, 120, 300, 200}, "red");
    TestClient blue(0x0000FF, {500, 300, 240, 160}, "blue");
    ASSERT_TRUE(test::waitUntil([&] { return recordsOf({red.window(), blue.window()}).size() == 2; }));

    struct Expected {
        const TestClient& client;
        WindowRect bounds;
        const char* title;
    };
    auto check = [&](const std::vector<Expected>& order) {
        const auto records = recordsOf({red.window(), blue.window()});
        ASSERT_EQ(records.size(), order.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            const Value& record = records[i];
            SCOPED_TRACE(order[i].title);
            EXPECT_EQ(record[WindowKeys::number].asInteger(), std::int64_t(order[i].client.window()));
            EXPECT_EQ(record[WindowKeys::ownerPid].asInteger(), std::int64_t(order[i].client.pid()));
            EXPECT_EQ(record[WindowKeys::name].asString(), std::string(order[i].title));
            EXPECT_EQ(record[WindowKeys::ownerName].asString(), std::string("TestClient"));
            EXPECT_EQ(record[WindowKeys::layer].asInteger(), WindowLayers::normal);
            EXPECT_EQ(record[WindowKeys::isOnscreen].asBool(), true);
            EXPECT_EQ(record[WindowKeys::alpha].asDouble(), 1.0);
            EXPECT_EQ(boundsOf(record), asSeen(order[i].client.window(), order[i].bounds));
        }
    };
    // The last mapped window is in front; raising the other one brings it forward.
    check({{blue, {500, 300, 240, 160}, "blue"}, {red, {100, 120, 300, 200}, "red"}});
    ASSERT_EQ(test::run({"xdotool", "windowraise", std::to_string(red.window())}), 0);
    ASSERT_TRUE(test::waitUntil([&] {
        const auto records = recordsOf({red.window(), blue.window()});
        return records.size() == 2 && records[0][WindowKeys::number].asInteger() == std::int64_t(red.window());
    }));
    check({{red, {100, 120, 300, 200}, "red"}, {blue, {500, 300, 240, 160}, "blue"}});
    // A move in place keeps the order and shows the new place.
    ASSERT_EQ(test::run({"xdotool", "windowmove", std::to_string(blue.window()), "520", "330"}), 0);
    ASSERT_TRUE(test::waitUntil([&] {
        const auto records = recordsOf({red.window(), blue.window()});
        return records.size() == 2 && boundsOf(records[1]) == asSeen(blue.window(), {520, 330, 240, 160});
    }));
    check({{red, {100, 120, 300, 200}, "red"}, {blue, {520, 330, 240, 160}, "blue"}});
}

TEST_F(EwmhWindowListTest, WindowsOutsideTheWindowManagerShowTheirMovesAndRestacks) {
    // No client list announces these: their own configure notices must keep the order and places right.
    TestClient lower(0x00AA00, {100, 100, 200, 150}, "lower", "override");
    TestClient upper(0xAA0000, {400, 100, 200, 150}, "upper", "override");
    const std::vector<std::uint32_t> both = {lower.window(), upper.window()};
    ASSERT_TRUE(test::waitUntil([&] { return recordsOf(both).size() == 2; }));
    const auto order = [&] {
        std::vector<std::int64_t> numbers;
        for (const Value& record : recordsOf(both))
            numbers.push_back(record[WindowKeys::number].asInteger().value_or(0));
        return numbers;
    };
    ASSERT_EQ(order(), (std::vector<std::int64_t>{upper.window(), lower.window()}));
    const std::string moved = std::to_string(lower.window());
    ASSERT_EQ(test::run({"xdotool", "windowmove", moved, "120", "300"}), 0);
    ASSERT_TRUE(test::waitUntil([&] {
        const auto records = recordsOf(both);
        return records.size() == 2 && records[1][WindowKeys::bounds]["y"].asDouble() != 100.0;
    }));
    EXPECT_EQ(order(), (std::vector<std::int64_t>{upper.window(), lower.window()}));
    ASSERT_EQ(test::run({"xdotool", "windowraise", moved}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return order() == std::vector<std::int64_t>{lower.window(), upper.window()}; }));
}

TEST_F(EwmhWindowListTest, LayersFollowTheWindowTypeAndState) {
    struct Case {
        const char* kind;
        std::optional<int> layer; // none: left out of the list
    };
    const std::vector<Case> cases = {
        {"normal", WindowLayers::normal},   {"above", WindowLayers::floating},   {"dialog", WindowLayers::panel},
        {"utility", WindowLayers::panel},   {"dock", WindowLayers::dock},        {"menu", WindowLayers::popUpMenu},
        {"tooltip", WindowLayers::popUpMenu}, {"override", WindowLayers::popUpMenu}, {"desktop", std::nullopt},
        {"strut-left", WindowLayers::dock}, // a panel that reserves an edge is a dock whatever its type
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TestClient client(0x123456, {60, 60, 200, 100}, c.kind, c.kind);
        // Once the window is on screen, the list holds every kind but the desktop.
        ASSERT_TRUE(test::waitUntil([&] {
            auto attributes = own(xcb_get_window_attributes_reply(
                x->raw(), xcb_get_window_attributes(x->raw(), client.window()), nullptr));
            return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                   (!c.layer || recordsOf({client.window()}).size() == 1);
        }));
        const auto records = recordsOf({client.window()});
        if (!c.layer) {
            EXPECT_TRUE(records.empty());
            continue;
        }
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0][WindowKeys::layer].asInteger(), *c.layer);
        EXPECT_EQ(records[0][WindowKeys::ownerPid].asInteger(), std::int64_t(client.pid()));
    }
}

// An untyped override-redirect window is a pop-up menu, unless a launcher program shows it: then it is a panel
// at a launcher layer, so a click on it belongs to the launcher.
TEST_F(EwmhWindowListTest, UntypedOverrideRedirectLaunchersAreAtALauncherLayer) {
    struct Case {
        const char* windowClass;
        int layer;
    } cases[] = {{"Rofi", WindowLayers::panel}, {"Menus", WindowLayers::popUpMenu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowClass);
        TestClient client(0x123456, {60, 60, 400, 200}, "launcher", "override", c.windowClass);
        ASSERT_TRUE(test::waitUntil([&] { return recordsOf({client.window()}).size() == 1; }));
        const auto records = recordsOf({client.window()});
        EXPECT_EQ(records[0][WindowKeys::layer].asInteger(), c.layer);
        EXPECT_EQ(records[0][WindowKeys::ownerName].asString(), std::optional<std::string>(c.windowClass));
    }
    static_assert(WindowLayers::panel >= 1 && WindowLayers::panel <= 24);
}

TEST_F(EwmhWindowListTest, WindowsWithoutAPidHaveNoOwnerPid) {
    TestClient client(0x654321, {60, 60, 200, 100}, "anonymous", "nopid");
    ASSERT_TRUE(test::waitUntil([&] { return recordsOf({client.window()}).size() == 1; }));
    const Value record = recordsOf({client.window()})[0];
    EXPECT_TRUE(record[WindowKeys::ownerPid].isMissing());
    EXPECT_EQ(record[WindowKeys::ownerName].asString(), std::string("TestClient"));
}

TEST_F(EwmhWindowListTest, KeptListFollowsRenamesMovesAndUnmapsWithinMoments) {
    TestClient client(0x336699, {100, 120, 300, 200}, "before");
    ASSERT_TRUE(test::waitUntil([&] { return recordsOf({client.window()}).size() == 1; }));
    const std::string window = std::to_string(client.window());
    // The list is kept between reads and read again only when an event announces a change: each change of
    // what a record shows must announce itself, each property the records are read from included.
    const double withinMoments = 2.0;
    struct Change {
        std::vector<std::string> command;
        std::function<bool(const std::vector<Value>&)> shows;
    };
    const std::vector<Change> changes = {
        {{"xprop", "-id", window, "-f", "_NET_WM_NAME", "8u", "-set", "_NET_WM_NAME", "after"},
         [](const std::vector<Value>& r) { return r.size() == 1 && r[0][WindowKeys::name].asString() == std::string("after"); }},
        {{"xprop", "-id", window, "-f", "_NET_WM_WINDOW_OPACITY", "32c", "-set", "_NET_WM_WINDOW_OPACITY", "2147483647"},
         [](const std::vector<Value>& r) {
             return r.size() == 1 && std::abs(r[0][WindowKeys::alpha].asDouble().value_or(1) - 0.5) < 0.01;
         }},
        {{"xprop", "-id", window, "-f", "_NET_WM_WINDOW_TYPE", "32a", "-set", "_NET_WM_WINDOW_TYPE",
          "_NET_WM_WINDOW_TYPE_DIALOG"},
         [](const std::vector<Value>& r) {
             return r.size() == 1 && r[0][WindowKeys::layer].asInteger() == std::int64_t(WindowLayers::panel);
         }},
        {{"xdotool", "windowmove", window, "400", "300"},
         [&](const std::vector<Value>& r) {
             return r.size() == 1 && boundsOf(r[0]) == asSeen(client.window(), {400, 300, 300, 200});
         }},
        {{"xdotool", "windowunmap", window}, [](const std::vector<Value>& r) { return r.empty(); }},
        // Mapped again, the client comes in a new frame of the window manager: it is found in that one.
        {{"xdotool", "windowmap", window}, [](const std::vector<Value>& r) { return r.size() == 1; }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.command[0] + " " + change.command[1]);
        ASSERT_FALSE(change.shows(recordsOf({client.window()})));
        ASSERT_EQ(test::run(change.command), 0);
        EXPECT_TRUE(test::waitUntil([&] { return change.shows(recordsOf({client.window()})); }, withinMoments));
    }
}

// A window moved where it stands in the stacking is told as a change in place and leaves the stacking's
// count; one unmapped is told as a change of the stacking and raises it.
TEST_F(EwmhWindowListTest, AMoveIsAChangeInPlaceAndAnUnmapOneOfTheStacking) {
    TestClient client(0x336699, {100, 120, 300, 200}, "moved");
    ASSERT_TRUE(test::waitUntil([&] { return recordsOf({client.window()}).size() == 1; }));
    const std::string window = std::to_string(client.window());
    ASSERT_TRUE(test::waitUntil([&] {
        x->dispatchPending();
        list->onScreenWindows();
        return list->stackingChangeCount().has_value();
    }));
    std::vector<WindowListChange> told;
    list->observeChanges([&](WindowListChange change) { told.push_back(change); });
    const std::optional<std::uint64_t> stacking = list->stackingChangeCount();

    ASSERT_EQ(test::run({"xdotool", "windowmove", "--sync", window, "400", "300"}), 0);
    ASSERT_TRUE(test::waitUntil([&] {
        x->dispatchPending();
        const auto records = recordsOf({client.window()});
        return records.size() == 1 && boundsOf(records[0]) == asSeen(client.window(), {400, 300, 300, 200});
    }));
    EXPECT_EQ(list->stackingChangeCount(), stacking);
    EXPECT_FALSE(told.empty());
    EXPECT_EQ(std::count(told.begin(), told.end(), WindowListChange::stacking), 0);

    ASSERT_EQ(test::run({"xdotool", "windowunmap", "--sync", window}), 0);
    EXPECT_TRUE(test::waitUntil([&] {
        x->dispatchPending();
        return recordsOf({client.window()}).empty() && list->stackingChangeCount().value_or(0) > *stacking;
    }));
    EXPECT_GT(std::count(told.begin(), told.end(), WindowListChange::stacking), 0);
}

// A window that comes raises the stacking's count as its notice arrives, before any read takes it in:
// windows coming and going without end leave a count to compare with.
TEST_F(EwmhWindowListTest, AWindowThatComesRaisesTheStackingCountBeforeTheNextRead) {
    TestClient first(0x336699, {100, 120, 300, 200}, "first");
    ASSERT_TRUE(test::waitUntil([&] { return recordsOf({first.window()}).size() == 1; }));
    ASSERT_TRUE(test::waitUntil([&] {
        x->dispatchPending();
        list->onScreenWindows();
        return list->stackingChangeCount().has_value();
    }));
    const std::uint64_t stacking = *list->stackingChangeCount();
    TestClient second(0x993366, {500, 120, 300, 200}, "second");
    EXPECT_TRUE(test::waitUntil([&] {
        x->dispatchPending();
        return list->stackingChangeCount().value_or(0) > stacking;
    }));
}

TEST_F(EwmhWindowListTest, AWindowIsItsClientWithTheFrameAndWithoutAClientDrawnShadow) {
    TestClient client(0x336699, {200, 150, 300, 200}, "framed");
    ASSERT_TRUE(test::waitUntil([&] { return recordsOf({client.window()}).size() == 1; }));
    const WindowRect framed = asSeen(client.window(), {200, 150, 300, 200});
    ASSERT_TRUE(test::waitUntil([&] { return boundsOf(recordsOf({client.window()})[0]) == framed; }));
    // A click on the title bar reaches the window.
    EXPECT_EQ(list->windowNumberAt({framed.x + 40, framed.y + 3}, 0), client.window());

    // A client drawing its own decorations tells of the shadow around them; the record follows at once.
    const std::string window = std::to_string(client.window());
    ASSERT_EQ(test::run({"xprop", "-id", window, "-f", "_GTK_FRAME_EXTENTS", "32c", "-set", "_GTK_FRAME_EXTENTS",
                         "20,30,10,40"}),
              0);
    const WindowRect shown{framed.x + 20, framed.y + 10, framed.width - 50, framed.height - 50};
    EXPECT_TRUE(test::waitUntil([&] { return boundsOf(recordsOf({client.window()})[0]) == shown; }, 2.0));
    EXPECT_EQ(list->windowNumberAt({210, 300}, 0), 0u) << "a click on the shadow passes on to the desktop";
    EXPECT_EQ(list->windowNumberAt({230, 300}, 0), client.window());
}

TEST_F(EwmhWindowListTest, ANewWindowIsReadWithoutAskingAgainAboutTheOthersWhoseMappingIsFollowed) {
    OtherProgram other;
    std::vector<std::uint32_t> made;
    for (int i = 0; i < 80; ++i)
        made.push_back(other.make(std::int16_t(10 + i * 3), 10));
    ASSERT_TRUE(test::waitUntil([&] { return recordsOf(made).size() == made.size(); }))
        << recordsOf(made).size() << " of " << made.size() << " listed";

    // The notices of their making, all come by now, are handed out first.
    x->dispatchPending();
    list->onScreenWindows();

    // One more window: the list is read again asking the server about it, not about every window again.
    const unsigned before = xcb_no_operation(x->raw()).sequence;
    made.push_back(other.make(250, 10));
    ASSERT_TRUE(test::waitUntil([&] { return recordsOf({made.back()}).size() == 1; }));
    const unsigned requests = xcb_no_operation(x->raw()).sequence - before - 1;
    EXPECT_LT(requests, 40u);

    // The others' mapping, kept from then on, follows the server's notices.
    xcb_unmap_window(other.raw(), made.front());
    xcb_flush(other.raw());
    EXPECT_TRUE(test::waitUntil([&] { return recordsOf({made.front()}).empty(); }));
    xcb_map_window(other.raw(), made.front());
    xcb_flush(other.raw());
    EXPECT_TRUE(test::waitUntil([&] { return recordsOf({made.front()}).size() == 1; }));
    EXPECT_EQ(recordsOf(made).size(), made.size());
}

TEST_F(EwmhWindowListTest, RestacksReadNoRecordAgainAndOurOwnNeedNoReadAtAll) {
    OtherProgram other;
    const std::vector<std::uint32_t> both = {other.make(100, 100), other.make(250, 100)};
    const auto order = [&] {
        std::vector<std::uint32_t> numbers;
        for (const Value& record : recordsOf(both))
            numbers.push_back(std::uint32_t(record[WindowKeys::number].asInteger().value_or(0)));
        return numbers;
    };
    const std::vector<std::uint32_t> lowerFirst = {both[1], both[0]}; // front to back
    ASSERT_TRUE(test::waitUntil([&] { return order() == lowerFirst; }));
    // Where each one is comes with its first move.
    for (std::uint32_t window : both) {
        const std::uint32_t down[] = {200};
        xcb_configure_window(other.raw(), window, XCB_CONFIG_WINDOW_Y, down);
    }
    xcb_flush(other.raw());
    ASSERT_TRUE(test::waitUntil([&] {
        const auto records = recordsOf(both);
        return records.size() == 2 && records[0][WindowKeys::bounds]["y"].asDouble() == 200.0 &&
               records[1][WindowKeys::bounds]["y"].asDouble() == 200.0;
    }));
    x->dispatchPending();
    list->onScreenWindows();

    // Another program raises one where it is: the stacking is read again, no record.
    unsigned before = xcb_no_operation(x->raw()).sequence;
    const std::uint32_t raise[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(other.raw(), both[0], XCB_CONFIG_WINDOW_STACK_MODE, raise);
    xcb_flush(other.raw());
    ASSERT_TRUE(test::waitUntil([&] { return order() == std::vector<std::uint32_t>{both[0], both[1]}; }));
    EXPECT_LT(requestsSince(before), 6u);

    // Our own restack is in the list at once, and the server's notice of it, once come, changes nothing.
    const std::uint32_t below[] = {both[0], XCB_STACK_MODE_BELOW};
    xcb_configure_window(x->raw(), both[1], XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, below);
    x->flush();
    list->ownWindowRestacked(both[1], both[0], false);
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{both[0], both[1]}));
    const std::uint32_t lower[] = {XCB_STACK_MODE_BELOW};
    before = xcb_no_operation(x->raw()).sequence;
    xcb_configure_window(x->raw(), both[0], XCB_CONFIG_WINDOW_STACK_MODE, lower);
    x->flush();
    list->ownWindowRestacked(both[0], std::nullopt, false);
    EXPECT_EQ(order(), lowerFirst);
    free(xcb_get_input_focus_reply(x->raw(), xcb_get_input_focus(x->raw()), nullptr)); // the notice has come
    x->dispatchPending();
    EXPECT_EQ(order(), lowerFirst);
    EXPECT_LT(requestsSince(before), 3u) << "neither the stacking nor a record was read again";

    // A move is no restack: the record is read again.
    const std::uint32_t to[] = {300, 300};
    xcb_configure_window(other.raw(), both[0], XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, to);
    xcb_flush(other.raw());
    EXPECT_TRUE(test::waitUntil([&] {
        const auto records = recordsOf({both[0]});
        return records.size() == 1 && records[0][WindowKeys::bounds]["x"].asDouble() == 300.0;
    }));
}

TEST_F(EwmhWindowListTest, NoticesOfChangesTheLastReadTookInReadNothingAgain) {
    OtherProgram other;
    const std::uint32_t window = listedWindowOf(other);

    // Another program renames its window and makes one more, unmapped. Their notices have come, not yet
    // handed out: the read looks at them first and takes both changes in.
    const std::string name = "renamed";
    rename(other.raw(), window, name);
    const xcb_window_t unmapped = xcb_generate_id(other.raw());
    xcb_create_window(other.raw(), XCB_COPY_FROM_PARENT, unmapped, x->root(), 0, 0, 50, 50, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    other.sync();
    free(xcb_get_input_focus_reply(x->raw(), xcb_get_input_focus(x->raw()), nullptr));
    const auto records = recordsOf({window});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0][WindowKeys::name].asString(), name);

    // Handed out afterwards, the same notices read neither the record nor the stacking again.
    x->dispatchPending();
    const unsigned before = xcb_no_operation(x->raw()).sequence;
    EXPECT_EQ(recordsOf({window}).size(), 1u);
    EXPECT_EQ(requestsSince(before), 0u);

    // A change after that read is read.
    const std::string later = "later";
    rename(other.raw(), window, later);
    xcb_destroy_window(other.raw(), unmapped);
    xcb_flush(other.raw());
    EXPECT_TRUE(test::waitUntil([&] {
        const auto now = recordsOf({window});
        return now.size() == 1 && now[0][WindowKeys::name].asString() == later;
    }));
}

TEST_F(EwmhWindowListTest, WhatABurstChangedIsAskedForOnceItIsSeenSoTheReadAfterAsksNothingMore) {
    OtherProgram other;
    const std::uint32_t window = listedWindowOf(other);

    // Renamed: once its notice has been handed out the record is asked for, and the read that needs it asks
    // nothing more.
    const std::string name = "asked ahead";
    rename(other.raw(), window, name);
    other.sync();
    free(xcb_get_input_focus_reply(x->raw(), xcb_get_input_focus(x->raw()), nullptr));
    x->dispatchPending();
    const unsigned before = xcb_no_operation(x->raw()).sequence;
    const auto records = recordsOf({window});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0][WindowKeys::name].asString(), name);
    EXPECT_EQ(requestsSince(before), 0u);

    // Renamed again after the ask went out: the answer asked ahead is let go and the record read anew.
    const std::string later = "renamed after";
    rename(other.raw(), window, name);
    other.sync();
    free(xcb_get_input_focus_reply(x->raw(), xcb_get_input_focus(x->raw()), nullptr));
    x->dispatchPending();
    rename(other.raw(), window, later);
    other.sync();
    EXPECT_TRUE(test::waitUntil([&] {
        const auto now = recordsOf({window});
        return now.size() == 1 && now[0][WindowKeys::name].asString() == later;
    }));
}

// Paced, a read between two rests takes what was asked ahead though a change taken in since overtook it, and
// waits for nothing; once the events are handed out, what it left out is asked for and told as a change.
TEST_F(EwmhWindowListTest, PacedAReadTakesWhatWasAskedAheadAndWhatOvertookItOnceTheEventsAreHandedOut) {
    OtherProgram other;
    const std::uint32_t window = listedWindowOf(other);
    std::vector<WindowListChange> told;
    list->observeChanges([&](WindowListChange change) { told.push_back(change); });
    x->setNoticesPaced(true);
    // Our own round trip: every answer asked before it, and every notice sent before it, has come.
    const auto roundTrip = [&] {
        other.sync();
        free(xcb_get_input_focus_reply(x->raw(), xcb_get_input_focus(x->raw()), nullptr));
    };
    // A change's notices handed out, and what their burst asked ahead answered.
    const auto handedOutAndAnswered = [&] {
        roundTrip();
        x->dispatchPending();
        roundTrip();
    };
    const auto nameOf = [&](std::uint32_t w) {
        const auto records = recordsOf({w});
        return records.size() == 1 ? records[0][WindowKeys::name].asString() : std::string("(not listed)");
    };

    // A record asked at the end of a burst, renamed again after: the read takes the first answer.
    rename(other.raw(), window, "asked ahead");
    handedOutAndAnswered();
    rename(other.raw(), window, "overtaking");
    roundTrip();
    const unsigned before = xcb_no_operation(x->raw()).sequence;
    EXPECT_EQ(nameOf(window), "asked ahead");
    EXPECT_EQ(requestsSince(before), 0u);
    told.clear();
    x->dispatchPending();
    EXPECT_EQ(told, std::vector<WindowListChange>{WindowListChange::inPlace});
    EXPECT_EQ(nameOf(window), "overtaking");

    // The stacking alike: a window unmapped, then another made after the read was asked.
    xcb_unmap_window(other.raw(), window);
    handedOutAndAnswered();
    const std::uint32_t later = other.make(300, 100);
    roundTrip();
    EXPECT_TRUE(recordsOf({window, later}).empty());
    told.clear();
    x->dispatchPending();
    EXPECT_EQ(told, std::vector<WindowListChange>{WindowListChange::stacking});
    // Not waited for either: read once its answer has come.
    roundTrip();
    EXPECT_EQ(recordsOf({window, later}).size(), 1u);

    // Our panels are kept in order from the list as the server has it now: nothing of that read waits.
    rename(other.raw(), later, "asked ahead");
    handedOutAndAnswered();
    rename(other.raw(), later, "as it is now");
    roundTrip();
    EXPECT_EQ(nameOf(later), "asked ahead");
    std::string current;
    for (const Value& record : *list->currentWindows().asArray())
        if (record[WindowKeys::number].asInteger() == std::int64_t(later))
            current = record[WindowKeys::name].asString().value_or("");
    EXPECT_EQ(current, "as it is now");
    x->setNoticesPaced(false);
}

TEST_F(EwmhWindowListTest, VanishedWindowsReadAsAbsent) {
    auto client = std::make_unique<TestClient>(0x00FF00, RootRect{50, 50, 120, 90}, "green");
    const std::uint32_t window = client->window();
    ASSERT_TRUE(test::waitUntil([&] { return recordsOf({window}).size() == 1; }));
    ASSERT_EQ(list->windowRecord(window).asArray()->size(), 1u);
    EXPECT_TRUE(list->windowImage(window, {50, 50, 120, 90}).has_value());

    client->kill();
    ASSERT_TRUE(test::waitUntil([&] { return recordsOf({window}).empty(); }));
    // Every read of the gone window answers "no such window" and the connection stays usable.
    const Value record = list->windowRecord(window);
    ASSERT_NE(record.asArray(), nullptr);
    EXPECT_TRUE(record.asArray()->empty());
    EXPECT_FALSE(list->windowImage(window, {50, 50, 120, 90}).has_value());
    x->dispatchPending();
    EXPECT_NE(list->onScreenWindows().asArray(), nullptr);
}

} // namespace
} // anonymous namespace
} // namespace nokto
