#include "scene/WindowsReadMemo.h"

#include "backends/sim/SimRunLoop.h"
#include "backends/sim/SimScreens.h"
#include "backends/sim/SimWorkspace.h"
#include "platform/WindowList.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace windows_read_memo_test {

Value record(std::uint32_t number, double x) {
    return Value::Object{{WindowKeys::number, number},
                         {WindowKeys::ownerPid, 77},
                         {WindowKeys::ownerName, "Editor"},
                         {WindowKeys::layer, 0},
                         {WindowKeys::bounds, Value::Object{{"x", x}, {"y", 100.0}, {"width", 400.0}, {"height", 300.0}}},
                         {WindowKeys::alpha, 1.0},
                         {WindowKeys::isOnscreen, true}};
}

class WindowsReadMemoTest : public ::testing::Test {
protected:
    WindowsReadMemoTest() {
        screens.addScreen({0, 0, 1920, 1080});
        context.ownPid = 4242;
        context.screens = &screens;
    }

    // The x of the first window in a read, which tells a fresh read from a reused one.
    double firstX(const Value& list) { return memo.read(context, list)->windows.at(0).bounds.x; }

    SimRunLoop runLoop;
    SimScreens screens{runLoop};
    Windows::Context context;
    WindowsReadMemo memo;
};

TEST_F(WindowsReadMemoTest, TheSameListIsReadOnceAndAnotherListAgain) {
    const Value list = Value::Array{record(1, 10)};
    EXPECT_EQ(firstX(list), 10);
    const Value sameList = list; // the desktop hands out the list it kept: the same records
    EXPECT_EQ(memo.read(context, sameList)->windows.size(), 1u);

    // A list read again is another list even when equal; its records are read anew.
    const Value moved = Value::Array{record(1, 50)};
    EXPECT_EQ(firstX(moved), 50);
    EXPECT_EQ(firstX(list), 10);
}

TEST_F(WindowsReadMemoTest, OwnWindowsAndScreensEndTheReuse) {
    const Value list = Value::Array{record(1, 10), record(2, 700)};
    ASSERT_EQ(memo.read(context, list)->windows.size(), 2u);

    // Our own window among the records: the same list reads without it.
    context.ownWindowNumbers.insert(1);
    EXPECT_EQ(memo.read(context, list)->windows.size(), 1u);
    context.ownWindowNumbers.clear();
    EXPECT_EQ(memo.read(context, list)->windows.size(), 2u);

    // The dock's canvas covers the screen it was read against; on a larger screen it is a window like any.
    Value::Object dock = *record(3, 0).asObject();
    dock[WindowKeys::ownerName] = "Dock";
    dock[WindowKeys::layer] = 20;
    dock[WindowKeys::bounds] = Value::Object{{"x", 0.0}, {"y", 0.0}, {"width", 1920.0}, {"height", 1080.0}};
    const Value withDock = Value::Array{Value(dock)};
    EXPECT_TRUE(memo.read(context, withDock)->systemCanvasActive);
    screens.setScreens({});
    screens.addScreen({0, 0, 2560, 1440});
    EXPECT_FALSE(memo.read(context, withDock)->systemCanvasActive);
}

TEST_F(WindowsReadMemoTest, AScreenSizedWindowIsJudgedAgainWhenItsAppChanges) {
    SimWorkspace workspace{runLoop};
    context.workspace = &workspace;
    Value::Object canvas = *record(4, 0).asObject();
    canvas[WindowKeys::bounds] = Value::Object{{"x", 0.0}, {"y", 0.0}, {"width", 1920.0}, {"height", 1080.0}};
    const Value list = Value::Array{Value(canvas)};
    EXPECT_EQ(memo.read(context, list)->occluders.size(), 1u);

    // The same records, but the window's app is now known as a system agent, whose screen-sized window
    // hides nothing; then the app is gone again.
    workspace.addApp({77, "com.apple.notificationcenterui", "Canvas", "", 0, ActivationPolicy::accessory});
    EXPECT_TRUE(memo.read(context, list)->occluders.empty());
    workspace.quitApp(77);
    EXPECT_EQ(memo.read(context, list)->occluders.size(), 1u);
}

TEST_F(WindowsReadMemoTest, AListThatKeptMostRecordsLooksIntoTheOthersOnly) {
    const Value first = record(1, 10);
    const Value second = record(2, 700);
    ASSERT_EQ(memo.read(context, Value::Array{first, second, record(3, 300)})->windows.size(), 3u);
    EXPECT_EQ(memo.recordsLookedInto(), 3u);

    // The desktop's next list keeps two records as they were and holds the third read again, now moved and
    // stacked between them.
    const auto read = memo.read(context, Value::Array{first, record(3, 900), second});
    EXPECT_EQ(memo.recordsLookedInto(), 1u);
    ASSERT_EQ(read->windows.size(), 3u);
    EXPECT_EQ(read->windows[0].id, 1u);
    EXPECT_EQ(read->windows[1].bounds.x, 900);
    EXPECT_EQ(read->windows[2].id, 2u);
    ASSERT_TRUE(read->stack);
    EXPECT_EQ(read->stack->entries.size(), 3u);

    // The same records restacked read in their new order.
    const Value third = read->systemRecords->at(1);
    const auto restacked = memo.read(context, Value::Array{second, third, first});
    ASSERT_EQ(restacked->windows.size(), 3u);
    EXPECT_EQ(restacked->windows[0].id, 2u);
    EXPECT_EQ(restacked->windows[1].bounds.x, 900);
    EXPECT_EQ(restacked->windows[2].id, 1u);

    // Our own window among the records: every record is looked into again, and ours is left out.
    context.ownWindowNumbers.insert(2);
    const auto withOurs = memo.read(context, Value::Array{first, record(3, 900), second});
    EXPECT_EQ(memo.recordsLookedInto(), 3u);
    ASSERT_EQ(withOurs->windows.size(), 2u);
    EXPECT_EQ(withOurs->windows[1].id, 3u);
}

} // namespace
} // anonymous namespace
} // namespace nokto
