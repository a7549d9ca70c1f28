// Measuring a browser's bars through its accessibility tree: the largest visible page area of the window,
// found within half a second, 3000 elements and three unanswered reads in a row, and the strip above it.
#include "video/BrowserBarReads.h"

#include "backends/sim/SimAccessibility.h"
#include "backends/sim/SimRunLoop.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>

namespace nokto {
namespace {
namespace browser_bar_reads_test {

using json = nlohmann::json;

// Any number would do, as long as the fixture is loaded and searched under the same one.
constexpr pid_t browserPid = 71;
// Reaches from 100 to 1380 across and from 100 to 900 down, so a page starting at 170 with a
// height of 730 ends on its lower edge.
const WindowRect window{100, 100, 1280, 800};

json frame(const WindowRect& r) {
    return json::array({{r.x, r.y}, {r.width, r.height}});
}
// The braces become a JSON object because each inner pair starts with a string; lists of children
// are built with json::array so that they stay arrays.
json node(const std::string& role, const WindowRect& r, json children = json::array()) {
    return json{{"role", role}, {"frame", frame(r)}, {"children", std::move(children)}};
}
json page(const WindowRect& r, json children = json::array()) {
    return node("AXWebArea", r, std::move(children));
}
// Has no frame, so the walk must pass through elements whose place is unknown to reach a page
// below them.
json group(json children) {
    return json{{"role", "AXGroup"}, {"children", std::move(children)}};
}
json app(const WindowRect& bounds, json children) {
    return json{{"windows", json::array({node("AXWindow", bounds, std::move(children))})}};
}

// `loop` must stay declared before `ax`, which is built from it. Each webArea call loads its
// fixture under the same pid and then walks it.
struct Reads {
    SimRunLoop loop;
    SimAccessibility ax{loop};
    std::optional<WindowRect> webArea(const json& fixture, const WindowRect& bounds = window) {
        ax.loadApp(browserPid, fixture);
        return findWebArea(ax, loop, browserPid, bounds);
    }
};

struct TreeCase {
    const char* name;
    json fixture;
    std::optional<WindowRect> found;
    WindowRect bounds = window;
};

TEST(BrowserBarReadsTest, TheLargestVisiblePageAreaOfTheWindow) {
    // Sizes are judged by the visible part: the scrolled page runs from -195 to 535, and its
    // scroll area starts at 170, which leaves 365 pt. In the nested case the outer page is too
    // small and the inner one would qualify, so finding nothing shows that the walk stops at a
    // page.
    const WindowRect main{100, 170, 1280, 730};
    const TreeCase cases[] = {
        {"a page 70 pt below the top", app(window, json::array({group(json::array()), page(main)})), main},
        {"a side panel narrower than half the window and 240 pt",
         app(window, json::array({page({100, 170, 230, 730})})), std::nullopt},
        {"a page 75 pt tall in a window 300 pt tall",
         app({100, 100, 800, 300}, json::array({page({100, 170, 800, 75})})), WindowRect{100, 170, 800, 75},
         WindowRect{100, 100, 800, 300}},
        {"the larger of two pages",
         app(window, json::array({page({100, 170, 640, 400}), page({740, 170, 640, 730})})),
         WindowRect{740, 170, 640, 730}},
        {"a page scrolled half out of its scroll area",
         app(window, json::array({node("AXScrollArea", {100, 170, 1280, 730},
                                       json::array({page({100, -195, 1280, 730})}))})),
         WindowRect{100, 170, 1280, 365}},
        {"a page inside a page is never walked",
         app(window, json::array({page({100, 170, 200, 100}, json::array({page(main)}))})), std::nullopt},
        {"no page at all", app(window, json::array({group(json::array())})), std::nullopt},
        {"no window at the bounds", app({2000, 100, 1280, 800}, json::array({page(main)})), std::nullopt},
    };
    for (const TreeCase& c : cases) {
        // A new loop and tree for each case, so no simulated time or loaded app carries over.
        Reads reads;
        EXPECT_EQ(reads.webArea(c.fixture, c.bounds), c.found) << c.name;
    }
}

// A chain of groups before the page, each read taking `delay`.
json slowChain(double delay) {
    json inner = json::array({page({100, 170, 1280, 730})});
    // Built from the inside out: each turn wraps the tree so far in one more slow group. Three
    // groups must be read before the page, so a delay of 0.2 s uses up the half second during the
    // third.
    for (int i = 0; i < 3; ++i)
        inner = json::array({json{{"role", "AXGroup"}, {"delay", delay}, {"children", inner}}});
    return app(window, inner);
}

// `groups` empty groups before the page, all children of the window.
json wideWindow(int groups) {
    json children = json::array();
    for (int i = 0; i < groups; ++i)
        children.push_back(group(json::array()));
    // The page goes in last, so the window and all groups count before it: 1 + 2998 + 1 makes
    // 3000.
    children.push_back(page({100, 170, 1280, 730}));
    return app(window, children);
}

TEST(BrowserBarReadsTest, TheWalkEndsAtHalfASecondAndAfterThreeThousandElements) {
    // All four walks share one loop, so the half second has to be counted from the start of each
    // walk.
    Reads reads;
    EXPECT_TRUE(reads.webArea(slowChain(0.1))) << "0.3 s of reads before the page";
    EXPECT_FALSE(reads.webArea(slowChain(0.2))) << "0.6 s of reads: the page comes after the deadline";
    // The window and its groups come first: the page is the 3000th element, or the 3001st.
    EXPECT_TRUE(reads.webArea(wideWindow(2998)));
    EXPECT_FALSE(reads.webArea(wideWindow(2999)));
}

// An app that answers some elements with "cannot complete" at once, as a busy app does.
class BusyElements final : public Accessibility {
public:
    explicit BusyElements(SimAccessibility& inner) : m_inner(inner) {}
    // Ordered by id alone, so two handles with the same id are the same element. Filled by the
    // test before the walk.
    std::set<AXElement, decltype([](AXElement a, AXElement b) { return a.id < b.id; })> busy;

    bool isTrusted() override { return true; }
    bool isEnabled() const override { return true; }
    AXElement applicationElement(pid_t pid) override { return m_inner.applicationElement(pid); }
    // A busy element is answered without asking the simulation, so its read costs no simulated
    // time and the walk can only end by the count of unanswered reads, not by the deadline.
    AXRead readAttributes(AXElement e, const std::vector<std::string>& names, Seconds timeout) override {
        if (busy.count(e))
            return {AXStatus::cannotComplete, {}};
        return m_inner.readAttributes(e, names, timeout);
    }
    AXHit elementAtPoint(AXElement a, WindowPoint p, Seconds timeout) override {
        return m_inner.elementAtPoint(a, p, timeout);
    }
    AXStatus performAction(AXElement e, const std::string& action, Seconds timeout) override {
        return m_inner.performAction(e, action, timeout);
    }

private:
    // Not owned; the simulation must outlive this wrapper.
    SimAccessibility& m_inner;
};

TEST(BrowserBarReadsTest, ThreeUnansweredReadsInARowEndTheWalk) {
    struct Case {
        const char* name;
        std::vector<bool> busyBeforePage; // the window's children before the page: busy or answering
        bool found;
    };
    // The last case has four unanswered reads in all but never more than two in a row, so an
    // answer must set the count back to zero.
    const Case cases[] = {
        {"two unanswered", {true, true}, true},
        {"three unanswered", {true, true, true}, false},
        {"an answer between", {true, true, false, true, true}, true},
    };
    for (const Case& c : cases) {
        SimRunLoop loop;
        SimAccessibility sim(loop);
        json children = json::array();
        for (std::size_t i = 0; i < c.busyBeforePage.size(); ++i)
            children.push_back(
                json{{"id", "child" + std::to_string(i)}, {"role", "AXGroup"}, {"children", json::array()}});
        children.push_back(page({100, 170, 1280, 730}));
        sim.loadApp(browserPid, app(window, children));
        BusyElements ax(sim);
        // The ids are looked up in the loaded tree, so this has to come after loadApp.
        for (std::size_t i = 0; i < c.busyBeforePage.size(); ++i)
            if (c.busyBeforePage[i])
                ax.busy.insert(sim.element("child" + std::to_string(i)));
        EXPECT_EQ(findWebArea(ax, loop, browserPid, window).has_value(), c.found) << c.name;
    }
}

struct StripCase {
    const char* name;
    std::optional<WindowRect> web;
    std::optional<WindowRect> bars;
};

// The strip takes its left edge and width from the window, and its height is the page's top minus
// the window's: 170 - 100 gives 70. Of the 800 pt window a strip may take exactly half, 400 pt,
// but not 401. The page at 1000 lies below the window's lower edge at 900.
TEST(BrowserBarReadsTest, TheStripAboveThePage) {
    const StripCase cases[] = {
        {"70 pt below the top", WindowRect{100, 170, 1280, 730}, WindowRect{100, 100, 1280, 70}},
        {"8 pt below the top", WindowRect{100, 108, 1280, 792}, WindowRect{100, 100, 1280, 8}},
        {"6 pt below the top", WindowRect{100, 106, 1280, 794}, std::nullopt},
        {"half the window below the top", WindowRect{100, 500, 1280, 400}, WindowRect{100, 100, 1280, 400}},
        {"more than half the window below the top", WindowRect{100, 501, 1280, 399}, std::nullopt},
        {"outside the window", WindowRect{100, 1000, 1280, 400}, std::nullopt},
        {"no width", WindowRect{100, 170, 0, 730}, std::nullopt},
        {"no page", std::nullopt, std::nullopt},
    };
    for (const StripCase& c : cases)
        EXPECT_EQ(barsFromWebArea(c.web, window), c.bars) << c.name;
}

} // namespace
} // anonymous namespace
} // namespace nokto
