/*
 * Checks the window list against real clients on a live X display. One path turns the records of
 * onScreenWindows into a Windows::Snapshot and compares order, pids and rectangles; the other asks
 * windowNumberAt which window lies under a point. Clients appear, die and change shape in their
 * own time, so the tests wait for the state they need before they compare.
 */
#include "scene/Windows.h"
#include "support/x11/X11BackendFixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>
#include <xcb/shape.h>

#include <algorithm>
#include <memory>
#include <unistd.h>

namespace nokto {
namespace {
namespace window_snapshot_test {

using test::TestClient;

class WindowSnapshotTest : public test::X11BackendFixture {
protected:
    WindowSnapshotTest() : X11BackendFixture(Upto::windowList) {}

    void SetUp() override {
        X11BackendFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // checked here before screens is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        context.ownPid = getpid();
        context.screens = screens.get();
    }

    Windows::Snapshot snapshot() {
        // This local keeps the records alive while readSnapshot goes through the array inside it.
        const Value records = list->onScreenWindows();
        if (!records.asArray())
            return Windows::Snapshot::failed(Windows::acquisitionFailed);
        return Windows::readSnapshot(context, *records.asArray(), std::nullopt);
    }

    // The snapshot's ordinary windows among the given ones, front to back.
    std::vector<WindowInfo> windowsOf(const Windows::Snapshot& s, const std::vector<std::uint32_t>& ids) {
        std::vector<WindowInfo> found;
        // The outer loop runs over the snapshot, so the result keeps its front-to-back order
        // whatever the order of ids.
        for (const WindowInfo& w : s.windows)
            if (std::find(ids.begin(), ids.end(), w.id) != ids.end())
                found.push_back(w);
        return found;
    }

    // A client's rectangle with the frame its window manager put around it: the window as the user sees it.
    WindowRect asSeen(std::uint32_t client, WindowRect rect) {
        const auto e = x->cardinals(client, x->atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
        // The extents come as left, right, top, bottom. With 1, 1, 20, 5 the rectangle {100, 120,
        // 300, 200} becomes {99, 100, 302, 225}. Without four values the client's own rectangle
        // stands.
        if (!e || e->size() != 4)
            return rect;
        return {rect.x - (*e)[0], rect.y - (*e)[2], rect.width + (*e)[0] + (*e)[1], rect.height + (*e)[2] + (*e)[3]};
    }

    Windows::Context context;
};

TEST_F(WindowSnapshotTest, LiveSnapshotListsClientsFrontToBackWithPidsAndRectangles) {
    TestClient red(0xFF0000, {100, 120, 300, 200}, "red");
    TestClient blue(0x0000FF, {500, 300, 240, 160}, "blue");
    ASSERT_TRUE(test::waitUntil([&] { return windowsOf(snapshot(), {red.window(), blue.window()}).size() == 2; }));

    const auto s = snapshot();
    ASSERT_TRUE(s.succeeded());
    const auto found = windowsOf(s, {red.window(), blue.window()});
    ASSERT_EQ(found.size(), 2u);
    const WindowRect blueSeen = asSeen(blue.window(), {500, 300, 240, 160});
    const WindowRect redSeen = asSeen(red.window(), {100, 120, 300, 200});
    // Blue was created last and is expected in front, though the two rectangles do not overlap.
    EXPECT_EQ(found[0], (WindowInfo{blue.window(), blue.pid(), "TestClient", blueSeen, 0}));
    EXPECT_EQ(found[1], (WindowInfo{red.window(), red.pid(), "TestClient", redSeen, 0}));
    EXPECT_FALSE(s.systemCanvasActive);
    // Windows of other X clients may carry no pid, and then the stack is absent; when present it agrees.
    if (s.stack) {
        const auto& e = s.stack->entries;
        // Position in the stack, counted from the front; the smaller one is nearer the user.
        const auto at = [&](std::uint32_t id) {
            return std::find_if(e.begin(), e.end(), [&](const WindowStackEntry& x) { return x.id == id; }) - e.begin();
        };
        EXPECT_LT(at(blue.window()), at(red.window()));
    }

    EXPECT_EQ(Windows::presence(*list, red.window()), (Windows::Presence{Windows::Presence::Kind::present, red.pid()}));
    const std::uint32_t gone = red.window();
    red.kill();
    ASSERT_TRUE(test::waitUntil([&] { return windowsOf(snapshot(), {gone}).empty(); }));
    EXPECT_EQ(Windows::presence(*list, gone).kind, Windows::Presence::Kind::absent);
}

TEST_F(WindowSnapshotTest, HitTestPassesThroughWindowsThatLetInputThrough) {
    TestClient back(0x00FF00, {200, 200, 400, 300}, "back");
    TestClient front(0xFF00FF, {250, 250, 200, 150}, "front");
    ASSERT_TRUE(test::waitUntil([&] { return windowsOf(snapshot(), {back.window(), front.window()}).size() == 2; }));
    // The back client spans x 200 to 600 and y 200 to 500, the front one x 250 to 450 and y 250 to
    // 400.
    const WindowPoint inBoth{300, 300};
    ASSERT_TRUE(test::waitUntil([&] { return list->windowNumberAt(inBoth, 0) == front.window(); }));
    // Given the front window's id, the search answers with the window beneath it.
    EXPECT_EQ(list->windowNumberAt(inBoth, front.window()), back.window());
    EXPECT_EQ(list->windowNumberAt({700, 700}, 0), 0u) << "the bare desktop";

    // An empty input shape makes the front window click-through.
    xcb_shape_rectangles(x->raw(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, front.window(), 0,
                         0, 0, nullptr);
    // xcb only queues the request; the flush sends it to the server.
    xcb_flush(x->raw());
    EXPECT_TRUE(test::waitUntil([&] { return list->windowNumberAt(inBoth, 0) == back.window(); }));
}

} // namespace
} // anonymous namespace
} // namespace nokto
