/*
 * Tests how records of the desktop's window list are sorted into windows, occluders, floating
 * players and system canvas frames, and when a read is refused. The record helper builds a
 * complete, ordinary record and with alters one field of it, which shows what that field alone
 * decides. Lists go through readSnapshot; windowInfo, occluder, stackSnapshot and presence are
 * also called directly, because they can answer differently about the same record.
 */
#include "scene/Windows.h"

#include "platform/WindowList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace nokto {
namespace {
namespace windows_test {

// No other record here uses this pid, so a record carrying it counts as the program's own window
// and nothing else does.
constexpr pid_t ownPid = 4242;

Value bounds(double x, double y, double w, double h) {
    return Value::Object{{"x", x}, {"y", y}, {"width", w}, {"height", h}};
}

// The defaults describe a visible window at layer 0 with full alpha. A new field that the readers
// come to require has to be added here, or the cases expecting a window fail together.
Value record(std::uint32_t number, std::int32_t pid, const std::string& owner, WindowRect r, int layer = 0) {
    return Value::Object{{WindowKeys::number, number},
                         {WindowKeys::ownerPid, pid},
                         {WindowKeys::ownerName, owner},
                         {WindowKeys::layer, layer},
                         {WindowKeys::bounds, bounds(r.x, r.y, r.width, r.height)},
                         {WindowKeys::alpha, 1.0},
                         {WindowKeys::isOnscreen, true}};
}

// Works on a copy, so one base record can serve many cases. A missing Value erases the key, which
// is how a case says the desktop left a field out; r must hold an object, since it is dereferenced
// unchecked.
Value with(Value r, const std::string& key, Value v) {
    Value::Object o = *r.asObject();
    if (v.isMissing())
        o.erase(key);
    else
        o[key] = std::move(v);
    return o;
}

bool hasId(const std::vector<WindowInfo>& list, std::uint32_t id) {
    return std::any_of(list.begin(), list.end(), [&](const WindowInfo& w) { return w.id == id; });
}

// The near-screen sizes in the cases are measured against this: 1919 x 1079 is 1 pt short each
// way, 1917 x 1077 is 3 pt short.
const std::vector<WindowRect> oneScreen{{0, 0, 1920, 1080}};

// Sets the pid alone; the screens are handed to each call instead, so a test can also pass none.
Windows::Context context() {
    Windows::Context c;
    c.ownPid = ownPid;
    return c;
}

// Where a single record lands in a snapshot read against one 1920 x 1080 screen.
struct Placement {
    const char* name;
    Value rec;
    bool occluder;
    bool window;
    bool player;
    // Stands for two results at once: a frame in systemCanvasFrames and systemCanvasActive being
    // set.
    bool canvasFrame;
};

TEST(WindowsTest, ClassifiesRecordsAsTheSnapshotRulesSay) {
    const WindowRect small{10, 10, 640, 360};
    // Several rows sit on either side of a limit. A 119 pt wide window still occludes but is not
    // listed as a window, while 120 x 90 is both. Alpha 0.1 drops a record and 0.11 keeps it, and
    // a missing or unreadable alpha counts as visible. A dock window 1 pt short of the screen is a
    // canvas and hides nothing; 3 pt short, it is an occluder and a floating player.
    const std::vector<Placement> cases{
        {"119 x 200 ordinary window", record(1, 100, "Editor", {0, 0, 119, 200}), true, false, false, false},
        {"120 x 90 ordinary window", record(2, 100, "Editor", {0, 0, 120, 90}), true, true, false, false},
        {"panel owner at layer 23", record(3, 100, "Raycast", {0, 0, 700, 400}, 23), true, false, false, false},
        {"other owner at layer 23", record(4, 100, "Editor", {0, 0, 700, 400}, 23), false, false, false, false},
        {"layer 25 never", record(5, 100, "Raycast", {0, 0, 700, 400}, 25), false, false, false, false},
        {"negative layer", record(6, 100, "Editor", {0, 0, 700, 400}, -1), false, false, false, false},
        {"screen-sized float", record(7, 100, "Player", {0, 0, 1920, 1079}, 3), true, false, false, false},
        {"640 x 360 float", record(8, 100, "Player", small, 3), true, false, true, false},
        {"dock canvas 1 pt short", record(9, 50, "Dock", {0, 0, 1919, 1079}, 20), false, false, false, true},
        {"dock 3 pt short", record(10, 50, "Dock", {0, 0, 1917, 1077}, 20), true, false, true, false},
        {"dock half screen", record(11, 50, "Dock", {0, 0, 960, 1080}, 20), true, false, true, false},
        {"alpha 0.1", with(record(12, 100, "Editor", small), WindowKeys::alpha, 0.1), false, false, false, false},
        {"alpha 0.11", with(record(13, 100, "Editor", small), WindowKeys::alpha, 0.11), true, true, false, false},
        {"no alpha", with(record(14, 100, "Editor", small), WindowKeys::alpha, Value()), true, true, false, false},
        {"alpha as text", with(record(15, 100, "Editor", small), WindowKeys::alpha, "0"), true, true, false, false},
        {"own process", record(16, ownPid, "Nokto", small), false, false, false, false},
        {"missing number", with(record(17, 100, "Editor", small), WindowKeys::number, Value()), false, false, false, false},
        {"number as text", with(record(18, 100, "Editor", small), WindowKeys::number, "18"), false, false, false, false},
        {"pid as boolean", with(record(19, 100, "Editor", small), WindowKeys::ownerPid, true), false, false, false, false},
        {"fractional layer", with(record(20, 100, "Editor", small), WindowKeys::layer, 0.5), false, false, false, false},
        {"bounds missing height",
         with(record(21, 100, "Editor", small), WindowKeys::bounds, Value::Object{{"x", 0}, {"y", 0}, {"width", 50}}),
         false, false, false, false},
        {"infinite bounds", with(record(22, 100, "Editor", small), WindowKeys::bounds, bounds(0, 0, std::numeric_limits<double>::infinity(), 10)),
         false, false, false, false},
        {"no owner name", with(record(23, 100, "x", small), WindowKeys::ownerName, Value()), true, true, false, false},
        {"window manager canvas", record(24, 60, "WindowManager", {0, 0, 1920, 1080}, 0), false, false, false, false},
        {"dock canvas off screen", with(record(25, 50, "Dock", {0, 0, 1919, 1079}, 20), WindowKeys::isOnscreen, false),
         false, false, false, false},
    };
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.name);
        // Each record is read alone, so a canvas frame or an active canvas can only come from it.
        const auto snap = Windows::readSnapshot(context(), Value::Array{c.rec}, oneScreen);
        ASSERT_TRUE(snap.succeeded());
        // A record without a number is looked up as 0.
        const auto id = static_cast<std::uint32_t>(c.rec[WindowKeys::number].asInteger().value_or(0));
        EXPECT_EQ(hasId(snap.occluders, id), c.occluder);
        EXPECT_EQ(hasId(snap.windows, id), c.window);
        EXPECT_EQ(hasId(snap.floatingPlayers, id), c.player);
        EXPECT_EQ(!snap.systemCanvasFrames.empty(), c.canvasFrame);
        EXPECT_EQ(snap.systemCanvasActive, c.canvasFrame);
    }
}

// The same nameless record yields two different placeholders, so neither may be compared with the
// other to match a window to its occluder.
TEST(WindowsTest, OwnerNameFallbacksDifferBetweenWindowsAndOccluders) {
    const Value r = with(record(7, 100, "x", {0, 0, 300, 300}), WindowKeys::ownerName, Value());
    EXPECT_EQ(Windows::windowInfo(context(), r, oneScreen, 1, 1)->owner, "?");
    EXPECT_EQ(Windows::occluder(context(), r, ownPid, {}, oneScreen)->owner, "App");
}

TEST(WindowsTest, OccludersAdmitOwnWindowsOnlyWhenListed) {
    auto c = context();
    c.ownWindowNumbers = {31}; // ours by number, whatever pid the desktop reports for it
    const Value ownByPid = record(30, ownPid, "Nokto", {0, 0, 300, 300});
    const Value ownByNumber = record(31, 0, "Nokto", {0, 0, 300, 300});
    const Value raycast = record(32, 100, "Raycast", {0, 0, 700, 400}, 23);
    const Value zeroWidth = record(33, 100, "Editor", {0, 0, 0, 300});
    // The same record is refused and then admitted: only its number in the list of admitted
    // windows changes between the two calls.
    EXPECT_FALSE(Windows::occluder(c, ownByPid, ownPid, {}, oneScreen));
    EXPECT_TRUE(Windows::occluder(c, ownByPid, ownPid, {30}, oneScreen));
    EXPECT_FALSE(Windows::occluder(c, ownByNumber, ownPid, {}, oneScreen));
    EXPECT_FALSE(Windows::windowInfo(c, ownByNumber, oneScreen, 1, 1));
    // readSnapshot does take this owner, size and layer as an occluder, as the table above shows;
    // the exception for panel owners is not part of occluder itself.
    EXPECT_FALSE(Windows::occluder(c, raycast, ownPid, {}, oneScreen)) << "no panel-owner exception";
    EXPECT_FALSE(Windows::occluder(c, zeroWidth, ownPid, {}, oneScreen));
}

// Two records with number 40 make the stacking order ambiguous, so no stack is given, yet both
// still count as occluders and windows.
TEST(WindowsTest, RepeatedOrMalformedRecordsLeaveTheStackAbsentButTheListsBuilt) {
    const Value a = record(40, 100, "Editor", {0, 0, 500, 500});
    const Value b = record(40, 101, "Viewer", {600, 0, 500, 500});
    const auto snap = Windows::readSnapshot(context(), Value::Array{a, b}, oneScreen);
    EXPECT_FALSE(snap.stack);
    EXPECT_EQ(snap.occluders.size(), 2u);
    EXPECT_EQ(snap.windows.size(), 2u);

    const Value c = record(41, 100, "Editor", {0, 0, 500, 500});
    const std::vector<std::pair<const char*, Value>> broken{
        {"no onscreen flag", with(c, WindowKeys::isOnscreen, Value())},
        {"onscreen as number", with(c, WindowKeys::isOnscreen, 1)},
        {"number zero", with(c, WindowKeys::number, 0)},
        {"pid zero", with(c, WindowKeys::ownerPid, 0)},
        {"layer as boolean", with(c, WindowKeys::layer, false)},
    };
    // The first record is sound in every round, so one bad record is enough to withhold the whole
    // stack.
    for (const auto& [name, bad] : broken) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Windows::stackSnapshot(Value::Array{a, bad}));
    }
    // An off-screen window is not malformed: it keeps its place in the stack with its flag false.
    const auto stack = Windows::stackSnapshot(Value::Array{a, with(c, WindowKeys::isOnscreen, false)});
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->entries, (std::vector<WindowStackEntry>{{40, 100, 0, true}, {41, 100, 0, false}}));
    // No records still give a stack; its absence is kept for lists with repeated or malformed
    // records.
    EXPECT_TRUE(Windows::stackSnapshot({}));
}

// The range is 1 to 10, and 10 itself passes. 5.0 counts as the whole number 5, but true and the
// text "5" are not converted, and NaN is refused like a fraction.
TEST(WindowsTest, BoundedIntegerAcceptsOnlyWholeNumbersInRange) {
    struct Case {
        Value v;
        std::optional<std::int64_t> expected;
    };
    const std::vector<Case> cases{{5, 5},       {5.0, 5},          {5.5, std::nullopt}, {true, std::nullopt},
                                  {"5", std::nullopt}, {Value(), std::nullopt}, {0, std::nullopt},
                                  {11, std::nullopt},  {10, 10},          {std::numeric_limits<double>::quiet_NaN(), std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(Windows::boundedInteger(c.v, 1, 10), c.expected);
}

// With no screen to compare against, the dock's 1919 x 1079 window is an occluder instead of a
// canvas, and a screen-sized window at layer 3 becomes a floating player, which it is not when a
// screen is known.
TEST(WindowsTest, WithoutScreensSizesStayAndNoScreenSizeTestMatches) {
    Windows::Context c = context(); // no screen list at all
    const auto snap = Windows::readSnapshot(c, Value::Array{record(1, 50, "Dock", {0, 0, 1919, 1079}, 20),
                                                            record(2, 100, "Player", {0, 0, 1920, 1080}, 3)},
                                            std::nullopt);
    EXPECT_FALSE(snap.systemCanvasActive);
    EXPECT_TRUE(hasId(snap.occluders, 1));
    EXPECT_TRUE(hasId(snap.floatingPlayers, 2));
}

TEST(WindowsTest, PanelOwnerTable) {
    for (const char* owner : {"Open and Save Panel Service (Editor)", "QuickLookUIService", "Raycast", "Alfred 5",
                              "SUPERWHISPER", "universalaccessauthwarn", "Emoji & Symbols"})
        EXPECT_TRUE(Windows::isPanelOwner(owner)) << owner;
    // Near misses have to fail: raycast differs from an accepted owner in case alone, and Alfred 4
    // in its number.
    for (const char* owner : {"raycast", "Alfred 4", "Quick Looks", "Editor", ""})
        EXPECT_FALSE(Windows::isPanelOwner(owner)) << owner;
}

// A window list that answers one fixed value for any single-window read.
class FixedWindowList final : public WindowList {
public:
    explicit FixedWindowList(Value answer) : m_answer(std::move(answer)) {}
    Value onScreenWindows() override { return m_answer; }
    Value windowRecord(std::uint32_t) override { return m_answer; }
    std::optional<WindowImage> windowImage(std::uint32_t, const WindowRect&) override { return std::nullopt; }

private:
    // Handed out whatever number is asked for, so a case can return a record the caller did not
    // ask about.
    Value m_answer;
};

// Only an empty list proves that a window is closed. A missing list, two records, a wrong number
// or an unusable pid all give unknown with pid 0, so a failed read is not mistaken for a closed
// window.
TEST(WindowsTest, PresenceAnswersUnknownWheneverTheReadIsAmbiguous) {
    using K = Windows::Presence::Kind;
    const Value one = record(9, 321, "Editor", {0, 0, 100, 100});
    struct Case {
        const char* name;
        Value answer;
        Windows::Presence expected;
    };
    const std::vector<Case> cases{
        {"closed window", Value::Array{}, {K::absent, 0}},
        {"unreadable list", Value(), {K::unknown, 0}},
        {"not a list of records", Value::Array{Value(3)}, {K::unknown, 0}},
        {"two records", Value::Array{one, one}, {K::unknown, 0}},
        {"the window", Value::Array{one}, {K::present, 321}},
        {"another number", Value::Array{with(one, WindowKeys::number, 10)}, {K::unknown, 0}},
        {"pid as boolean", Value::Array{with(one, WindowKeys::ownerPid, true)}, {K::unknown, 0}},
        {"pid zero", Value::Array{with(one, WindowKeys::ownerPid, 0)}, {K::unknown, 0}},
    };
    for (const Case& c : cases) {
        FixedWindowList list(c.answer);
        EXPECT_EQ(Windows::presence(list, 9), c.expected) << c.name;
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
