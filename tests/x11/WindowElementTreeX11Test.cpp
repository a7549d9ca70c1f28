// The program's bounded read of a small window's element tree, over AT-SPI from a real Qt client.
#include "accessibility/AccessibilityActions.h"
#include "hub/Controller.h"
#include "support/x11/QtLineClient.h"
#include "support/x11/X11DesktopFixture.h"
#include "video/ElementReads.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>

namespace nokto {
namespace {
namespace window_element_tree_x11_test {

class WindowElementTreeX11Test : public test::X11DesktopFixture {
protected:
    // A Qt window with one line edit (300 x 40), its accessibility bridge on.
    void startLineClient() {
        line = std::make_unique<test::QtLineClient>(
            test::QtLineClient::Spec{.textFile = folder.path() + "/typed.txt"});
        client = line->pid();
    }

    // Searches depth first, testing a node before its children. The pointer returned points into
    // the tree passed in, so it holds only while that tree is neither changed nor destroyed.
    static const HUDNode* find(const HUDNode& node, const std::function<bool(const HUDNode&)>& match) {
        if (match(node))
            return &node;
        for (const HUDNode& child : node.children)
            if (const HUDNode* found = find(child, match))
                return found;
        return nullptr;
    }

    // Owned by the fixture, so the client outlives startLineClient and keeps running for the whole
    // test body.
    std::unique_ptr<test::QtLineClient> line;
    pid_t client = -1;
};

TEST_F(WindowElementTreeX11Test, ASmallQtWindowIsReadWithinItsBounds) {
    startLineClient();
    ASSERT_GT(client, 0);
    Accessibility& ax = desktop->platform().accessibility;
    std::optional<WindowRect> frame;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const AXRead read = ax.readAttributes(ax.applicationElement(client), {"AXWindows"}, 0.5);
            const auto* windows = read.values.empty() ? nullptr : std::get_if<std::vector<AXElement>>(&read.values[0]);
            if (windows && !windows->empty())
                frame = axWindowFrame(ax, windows->front());
            // The frame is read again on each poll until it is at least 390 wide, so a smaller
            // size seen while the window is still being laid out is not kept.
            return frame && frame->width >= 390;
        },
        10))
        << "the client's window never showed over AT-SPI";

    // The client's accessibility bridge registers a moment after its window shows.
    std::optional<HUDNode> tree;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // A tree without children is not accepted yet: the window can be readable before its
            // elements are.
            tree = controller->accessibility().hudWindowTree(client, *frame);
            return tree && !tree->children.empty();
        },
        10))
        << "the window's elements never showed over AT-SPI";
    // Only this read is timed. The polling above has already absorbed the client's start-up, and
    // the limit of 0.3 leaves 0.05 seconds over the quarter second for the call itself.
    const Seconds began = desktop->platform().clock.uptime();
    tree = controller->accessibility().hudWindowTree(client, *frame);
    EXPECT_LT(desktop->platform().clock.uptime() - began, 0.3) << "the read keeps to its quarter second";
    ASSERT_TRUE(tree) << "a window with one edit reads in full";
    EXPECT_EQ(tree->role, "AXWindow");
    EXPECT_EQ(tree->size, (Size{frame->width, frame->height}));
    // The edit is recognised by its size of 300 x 40 alone, so a match shows both that the node
    // was reached and that its size was read.
    const HUDNode* edit = find(*tree, [](const HUDNode& n) { return n.size == Size{300, 40}; });
    EXPECT_TRUE(edit) << "the line edit is read with its size";

    // Only the left edge differs, by 50 pixels; process and size are the same. An empty result
    // therefore shows that the position has to match too.
    const WindowRect elsewhere{frame->x + 50, frame->y, frame->width, frame->height};
    EXPECT_FALSE(controller->accessibility().hudWindowTree(client, elsewhere)) << "no window at other bounds";
}

} // namespace
} // anonymous namespace
} // namespace nokto
