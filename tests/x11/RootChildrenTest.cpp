/*
 * Checks that RootChildren, following the notices of one X connection, keeps the order the server
 * has while a second connection changes the root's children. x is the watching side: its listener
 * hands each event to children. other stands for another program and sends the requests.
 * followsTheServer() brings both connections up to date, hands out the notices and compares the
 * kept order with a fresh query of the server. The test calls it once for the starting order and
 * then after each step, so the first wrong step is named.
 */
#include "backends/linux/RootChildren.h"
#include "backends/linux/XReply.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace nokto {
namespace {
namespace root_children_test {

// The order kept from the server's notices must be the order the server has, whatever another program
// does to the root's children: made, restacked beside a sibling, to the top or the bottom, circulated,
// reparented away and back, destroyed.
class RootChildrenTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::hasDisplay())
            GTEST_SKIP() << "no X display";
        test::ensureApplication();
        x = std::make_unique<XConnection>();
        ASSERT_TRUE(x->isConnected());
        // Selected before RootChildren exists, so no change can slip in unnoticed between its
        // reading of the order and the first notice.
        x->selectRootEvents(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
        children = std::make_unique<RootChildren>(*x);
        listener = x->addListener([this](const xcb_generic_event_t& event) {
            children->follow(event, [](xcb_window_t) { return false; });
        });
        other.reset(xcb_connect(nullptr, nullptr));
        // xcb_connect does not return null on failure; the error has to be asked for.
        ASSERT_EQ(xcb_connection_has_error(other.get()), 0);
        root = xcb_setup_roots_iterator(xcb_get_setup(other.get())).data->root;
    }
    void TearDown() override {
        // SetUp may have skipped before x was made. The listener uses children, so it is removed
        // before the members go.
        if (x && listener)
            x->removeListener(listener);
    }

    xcb_window_t make(bool overrideRedirect = true) {
        const xcb_window_t window = xcb_generate_id(other.get());
        // Override-redirect keeps a window manager from stepping in when the window is mapped or
        // restacked, so the requests take effect as sent.
        const std::uint32_t values[] = {overrideRedirect ? 1u : 0u};
        xcb_create_window(other.get(), XCB_COPY_FROM_PARENT, window, root, 10, 10, 50, 40, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
        return window;
    }
    void restack(xcb_window_t window, std::uint32_t mode, std::optional<xcb_window_t> sibling = std::nullopt) {
        if (sibling) {
            // The values must follow the order of the mask bits, sibling before stack mode.
            // Without a sibling the mode means the top or the bottom of the whole stack.
            const std::uint32_t values[] = {*sibling, mode};
            xcb_configure_window(other.get(), window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
        } else {
            xcb_configure_window(other.get(), window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
        }
    }
    // Waits for the other program's requests, hands out the notices they caused, and tells whether the
    // order kept is the server's.
    ::testing::AssertionResult followsTheServer() {
        // A reply proves that the server has handled everything sent before it on that connection.
        // First other's requests are carried out, then x's round trip brings in the notices they
        // caused; the other way round, some could still be missing.
        free(xcb_get_input_focus_reply(other.get(), xcb_get_input_focus(other.get()), nullptr));
        free(xcb_get_input_focus_reply(x->raw(), xcb_get_input_focus(x->raw()), nullptr));
        x->dispatchPending();
        const std::vector<xcb_window_t> kept = children->bottomToTop();
        // The server lists the children from bottom to top, the same direction as the kept order,
        // so the two can be compared as they are.
        auto tree = own(xcb_query_tree_reply(x->raw(), xcb_query_tree(x->raw(), x->root()), nullptr));
        const xcb_window_t* first = xcb_query_tree_children(tree.get());
        const std::vector<xcb_window_t> server(first, first + xcb_query_tree_children_length(tree.get()));
        if (kept == server)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "kept " << kept.size() << " children, the server has " << server.size()
                                             << (kept.size() == server.size() ? " in another order" : "");
    }

    // Declared before children, and so destroyed after it, since children was made from this
    // connection.
    std::unique_ptr<XConnection> x;
    std::unique_ptr<RootChildren> children;
    SubscriptionId listener = 0;
    // Closing it makes the server destroy the windows made on it, so the test need not.
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> other{nullptr, &xcb_disconnect};
    xcb_window_t root = 0;
};

TEST_F(RootChildrenTest, TheOrderFollowedFromNoticesIsTheServersOwn) {
    std::vector<xcb_window_t> w;
    for (int i = 0; i < 5; ++i)
        w.push_back(make());
    for (xcb_window_t window : w)
        xcb_map_window(other.get(), window);
    ASSERT_TRUE(followsTheServer()); // read here, followed from now on
    // Made after the first reading, so its own creation is checked along with the first step.
    const xcb_window_t holder = make(false);

    struct Step {
        const char* what;
        std::function<void()> act;
    };
    // The steps build on each other: the first adds w[5], which a later one uses as a sibling, and
    // w[0] must not be used once destroyed.
    const std::vector<Step> steps = {
        {"made", [&] { w.push_back(make()); }},
        {"raised to the top", [&] { restack(w[0], XCB_STACK_MODE_ABOVE); }},
        {"lowered to the bottom", [&] { restack(w[3], XCB_STACK_MODE_BELOW); }},
        {"above a sibling", [&] { restack(w[4], XCB_STACK_MODE_ABOVE, w[1]); }},
        {"below a sibling", [&] { restack(w[2], XCB_STACK_MODE_BELOW, w[5]); }},
        {"moved and resized in its place",
         [&] {
             // Neither sibling nor stack mode is given, so a notice comes but the order must stay.
             const std::uint32_t values[] = {30, 40, 70, 60};
             xcb_configure_window(other.get(), w[1], XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                                         XCB_CONFIG_WINDOW_HEIGHT, values);
         }},
        {"circulated up and down",
         [&] {
             // Circulating acts only on mapped windows that overlap, which is why all are made at
             // the same place and w[1] above still overlaps the others after its move.
             xcb_circulate_window(other.get(), XCB_CIRCULATE_RAISE_LOWEST, root);
             xcb_circulate_window(other.get(), XCB_CIRCULATE_LOWER_HIGHEST, root);
         }},
        {"reparented away", [&] { xcb_reparent_window(other.get(), w[3], holder, 0, 0); }},
        {"reparented back", [&] { xcb_reparent_window(other.get(), w[3], root, 5, 5); }},
        {"destroyed", [&] { xcb_destroy_window(other.get(), w[0]); }},
        {"made, raised and destroyed in one go",
         [&] {
             // All these notices are handed out together, so the early ones speak of a window the
             // server has already destroyed.
             const xcb_window_t passing = make();
             restack(passing, XCB_STACK_MODE_BELOW, w[4]);
             restack(w[4], XCB_STACK_MODE_ABOVE);
             xcb_destroy_window(other.get(), passing);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // An expectation, not an assertion, so the later steps still run after a mismatch.
        EXPECT_TRUE(followsTheServer());
    }
}

} // namespace root_children_test
} // namespace
} // namespace nokto
