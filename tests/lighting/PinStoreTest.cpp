/*
 * Tests the store that pins windows by number and remembers them by app and title, so that pins
 * outlive a restart. Toggling a window changes ids() at once and, where the window can be
 * described by a pick, updates the pinMemory setting. After launch() builds a new store, ids() is
 * empty and the picks come from that setting; rematch() or forgetGone() then looks for windows
 * that fit them and finishes on the run loop. The last test checks the matching function by
 * itself, without a desktop.
 */
#include "lighting/PinStore.h"

#include "common/Log.h"
#include "backends/sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace nokto {

namespace {
namespace pin_store_test {

// The desktop's window list, except that chosen windows answer "unknown" to a presence query.
class UnsureWindowList final : public WindowList {
public:
    // Holds a reference, so the wrapped list must outlive this object.
    explicit UnsureWindowList(WindowList& inner) : m_inner(inner) {}
    std::set<std::uint32_t> unsure;
    Value onScreenWindows() override { return m_inner.onScreenWindows(); }
    // An unsure window yields a missing Value in place of its record. The on-screen list still
    // passes through unchanged, so just the query by number is in doubt.
    Value windowRecord(std::uint32_t n) override { return unsure.count(n) ? Value() : m_inner.windowRecord(n); }
    std::optional<WindowImage> windowImage(std::uint32_t n, const WindowRect& area) override { return m_inner.windowImage(n, area); }

private:
    WindowList& m_inner;
};

// Builds an entry in the stored form: a dictionary with the string keys app and title.
Value pick(const std::string& app, const std::string& title) {
    Value::Object o;
    o.emplace("app", Value(app));
    o.emplace("title", Value(title));
    return Value(std::move(o));
}

class PinStoreTest : public ::testing::Test {
protected:
    // Declared first because list refers to desk.windows() and the store refers to both; members
    // are destroyed in reverse order.
    SimDesktop desk;
    UnsureWindowList list{desk.windows()};
    std::unique_ptr<PinStore> store;

    void SetUp() override {
        LogFile::configure(desk.paths().logs());
        desk.addScreen({0, 0, 1920, 1080});
        desk.addApp({101, "org.example.editor", "Editor", "/usr/bin/editor", 0, ActivationPolicy::regular});
        desk.addApp({202, "org.example.term", "Term", "/usr/bin/term", 0, ActivationPolicy::regular});
        // This app has no identifier, which leaves the windows of process 303 without a pick.
        desk.addApp({303, "", "Nameless", "/usr/bin/nameless", 0, ActivationPolicy::regular});
        launch();
    }
    void TearDown() override {
        store.reset();
        LogFile::configure("");
    }

    // A fresh store over the same settings, as after a quit and a new launch.
    void launch() {
        // The old store is destroyed before the new one is built, so two stores don't work on the
        // same settings and run loop at once.
        store.reset();
        store = std::make_unique<PinStore>(PinStore::Services{desk.defaults(), list, desk.workspace(), desk.runLoop(),
                                                              [this] {
                                                                  // Built afresh on each call, with pointers into
                                                                  // desk. The lambda captures this, so the store must
                                                                  // not outlive the fixture.
                                                                  Windows::Context c;
                                                                  c.ownPid = desk.workspace().ownPid();
                                                                  c.screens = &desk.screens();
                                                                  c.workspace = &desk.workspace();
                                                                  return c;
                                                              }});
    }

    // Windows of a process other than 101 get the owner name Term, those of 303 included. The
    // picks don't depend on it: they hold the app's identifier, such as org.example.editor.
    std::uint32_t window(pid_t pid, const std::string& title, WindowRect bounds = {100, 100, 800, 600}) {
        SimWindowSpec spec;
        spec.pid = pid;
        spec.owner = pid == 101 ? "Editor" : "Term";
        spec.title = title;
        spec.bounds = bounds;
        return desk.addWindow(spec);
    }

    // Reads the setting, not the store's memory, so it shows what a later launch would find.
    std::vector<PinStore::Pick> stored() { return PinStore::loadPicks(desk.defaults().value("pinMemory")); }

    std::vector<std::string> logs() const {
        std::vector<std::string> out;
        std::ifstream in(LogFile::logPath());
        // Keeps the text after the first "] ", which cuts off the prefix of the log line. Lines
        // are expected to contain that mark.
        for (std::string line; std::getline(in, line);)
            out.push_back(line.substr(line.find("] ") + 2));
        return out;
    }
};

TEST_F(PinStoreTest, StoredPicksLoadOnlyFromArraysOfStringDictionaries) {
    struct Case {
        std::string name;
        Value stored;
        std::vector<PinStore::Pick> expected;
    };
    Value::Object appOnly;
    appOnly.emplace("app", Value("a"));
    Value::Object extra;
    extra.emplace("app", Value("a"));
    extra.emplace("title", Value("t"));
    extra.emplace("width", Value(3));
    // There are two degrees of strictness. An element of the wrong type, or a dictionary holding a
    // number, voids the whole list, even when its app and title are fine. A dictionary of strings
    // that lacks a title is skipped by itself, and its neighbour still loads.
    const Case cases[] = {
        {"missing", Value(), {}},
        {"not an array", Value("a"), {}},
        {"second element a number", Value(Value::Array{pick("a", "t"), Value(2)}), {}},
        {"a dictionary with a number", Value(Value::Array{Value(extra)}), {}},
        {"one without a title is skipped", Value(Value::Array{Value(appOnly), pick("b", "u")}), {{"b", "u"}}},
        {"order kept", Value(Value::Array{pick("b", "u"), pick("a", "t")}), {{"b", "u"}, {"a", "t"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PinStore::loadPicks(c.stored), c.expected) << c.name;
}

TEST_F(PinStoreTest, TogglingPinsRemembersAndUnpins) {
    const auto a = window(101, "notes.txt");
    const auto b = window(101, "notes.txt", {200, 200, 800, 600});
    int changes = 0;
    // Three toggles give three notices, also for the second one, which leaves the stored picks as
    // they were.
    store->onIdsChanged = [&] { ++changes; };

    store->toggle(a);
    EXPECT_EQ(store->ids(), (std::set<std::uint32_t>{a}));
    EXPECT_EQ(stored(), (std::vector<PinStore::Pick>{{"org.example.editor", "notes.txt"}}));

    // Same app and title: pinned, but remembered once.
    store->toggle(b);
    EXPECT_EQ(store->ids(), (std::set<std::uint32_t>{a, b}));
    EXPECT_EQ(stored().size(), 1u);

    // Unpinning one forgets the pick for both; the other stays pinned until it closes.
    store->toggle(a);
    EXPECT_EQ(store->ids(), (std::set<std::uint32_t>{b}));
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(changes, 3);
}

TEST_F(PinStoreTest, WindowsWithoutAPickArePinnedButNotRemembered) {
    const auto untitled = window(101, "");
    const auto nameless = window(303, "doc");
    const auto tiny = window(202, "tiny", {0, 0, 100, 80});
    // In turn: no title, no app identifier, a size of just 100 x 80, and a number that none of
    // these windows has. The u suffix gives 9999 the same type as the others, which the braced
    // list needs.
    for (auto id : {untitled, nameless, tiny, 9999u}) {
        store->toggle(id);
        EXPECT_TRUE(store->ids().count(id)) << id;
    }
    EXPECT_TRUE(store->remembered().empty());
    EXPECT_TRUE(store->pickOf().empty());
    // Missing, not an empty list: these toggles haven't written the setting at all.
    EXPECT_TRUE(desk.defaults().value("pinMemory").isMissing());
}

TEST_F(PinStoreTest, UnpinAllStoresAnEmptyList) {
    store->toggle(window(101, "notes.txt"));
    store->unpinAll();
    EXPECT_TRUE(store->ids().empty());
    // An empty array is stored, which differs from the missing value of a setting that was never
    // written.
    EXPECT_EQ(desk.defaults().value("pinMemory"), Value(Value::Array{}));
}

TEST_F(PinStoreTest, ForgetGoneDropsClosedWindowsButKeepsTheirPicks) {
    const auto closed = window(101, "notes.txt");
    const auto unsure = window(202, "shell");
    store->toggle(closed);
    store->toggle(unsure);
    desk.windows().closeWindow(closed);
    // A failed query isn't proof that a window closed, so this window keeps its pin while the
    // closed one loses its own.
    list.unsure.insert(unsure);

    store->forgetGone();
    EXPECT_EQ(store->ids(), (std::set<std::uint32_t>{unsure}));
    EXPECT_EQ(store->remembered().size(), 2u);
}

TEST_F(PinStoreTest, PinsAreFoundAgainAfterALaunch) {
    window(101, "notes.txt");
    const auto shell = window(202, "shell");
    store->toggle(shell);

    // A new launch: the old numbers are gone, a window with the same app and title comes back twice.
    desk.windows().closeWindow(shell);
    // One stored pick claims one window, so this rear window stays unpinned although its app and
    // title fit too.
    window(202, "shell", {300, 300, 800, 600});
    const auto front = window(202, "shell", {400, 400, 800, 600}); // added last: in front
    launch();
    EXPECT_TRUE(store->ids().empty());

    store->rematch();
    EXPECT_TRUE(store->rematching());
    // Has no effect while a search is under way, so the log below reports a single window found.
    store->rematch(); // one at a time
    desk.runLoop().runUntilIdle();
    EXPECT_FALSE(store->rematching());
    EXPECT_EQ(store->ids(), (std::set<std::uint32_t>{front}));
    EXPECT_EQ(logs().back(), "pins: found again 1 remembered window");

    // Everything remembered is pinned: no window list is read.
    const auto reads = desk.windows().windowListReads();
    store->rematch();
    EXPECT_EQ(desk.windows().windowListReads(), reads);
}

TEST_F(PinStoreTest, TwoFoundAgainLogThePlural) {
    store->toggle(window(101, "notes.txt"));
    store->toggle(window(202, "shell"));
    launch();
    desk.windows().closeWindowsOf(101);
    desk.windows().closeWindowsOf(202);
    const auto a = window(101, "notes.txt"), b = window(202, "shell");
    // forgetGone starts the search for remembered windows by itself; the test makes no call to
    // rematch.
    store->forgetGone();
    desk.runLoop().runUntilIdle();
    EXPECT_EQ(store->ids(), (std::set<std::uint32_t>{a, b}));
    EXPECT_EQ(logs().back(), "pins: found again 2 remembered windows");
}

TEST_F(PinStoreTest, AnUnreadableWindowListEndsTheRematchQuietly) {
    store->toggle(window(101, "notes.txt"));
    launch();
    desk.windows().setWindowListFails(true);
    // The failure shows at once: rematching() is false without the run loop having run.
    store->rematch();
    EXPECT_FALSE(store->rematching());
    EXPECT_TRUE(store->ids().empty());
}

TEST(PinStoreMatchTest, MatchRemembered) {
    using Pick = PinStore::Pick;
    using Titled = PinStore::Titled;
    const std::vector<Titled> windows{{1, "a", "x"}, {2, "a", "x"}, {3, "b", "y"}};
    struct Case {
        std::string name;
        std::vector<Pick> remembered, taken;
        std::size_t limit;
        std::vector<std::uint32_t> expected;
    };
    // The windows are listed front to back. With {a, x} stored twice, the first pick takes window
    // 1 and the second window 2. With {a, x} taken, {b, y} is left and gives 3. A limit of 1 ends
    // the matching after window 1. App and title must both fit, so {b, x} finds nothing although
    // app b has a window.
    const Case cases[] = {
        {"nothing remembered", {}, {}, 10, {}},
        {"front window wins", {{"a", "x"}}, {}, 10, {1}},
        {"a pick stored twice claims two windows", {{"a", "x"}, {"a", "x"}}, {}, 10, {1, 2}},
        {"taken picks are skipped", {{"a", "x"}, {"b", "y"}}, {{"a", "x"}}, 10, {3}},
        {"limit", {{"a", "x"}, {"b", "y"}}, {}, 1, {1}},
        {"no such title", {{"b", "x"}}, {}, 10, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PinStore::matchRemembered(c.remembered, c.taken, windows, c.limit), c.expected) << c.name;
}

} // namespace
} // anonymous namespace
} // namespace nokto
