// The program's bounded read of a small window's element tree, over AT-SPI from a real Qt client.
#include "accessibility/AccessibilityActions.h"
#include "app/Controller.h"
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

class WindowElementTreeX11Test : public test::X11DesktopFixture {
protected:
    void TearDown() override {
        if (client > 0) {
            ::kill(client, SIGKILL);
            waitpid(client, nullptr, 0);
        }
        X11DesktopFixture::TearDown();
    }

    // A Qt window with one line edit (300 x 40), its accessibility bridge on.
    void startLineClient() {
        const std::string path =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "nokto_qt_line_client").string();
        const std::string textFile = folder.path() + "/typed.txt";
        std::vector<std::string> arguments = {path, "0000FF", "100", "120", "400", "200", textFile};
        std::vector<std::string> environment = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", "QT_QPA_PLATFORM=xcb"};
        for (char** e = environ; *e; ++e)
            environment.emplace_back(*e);
        std::vector<char*> argv, envp;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&client, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
            client = -1;
    }

    static const HUDNode* find(const HUDNode& node, const std::function<bool(const HUDNode&)>& match) {
        if (match(node))
            return &node;
        for (const HUDNode& child : node.children)
            if (const HUDNode* found = find(child, match))
                return found;
        return nullptr;
    }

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
            return frame && frame->width >= 390;
        },
        10))
        << "the client's window never showed over AT-SPI";

    // The client's accessibility bridge registers a moment after its window shows.
    std::optional<HUDNode> tree;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            tree = controller->accessibility().hudWindowTree(client, *frame);
            return tree && !tree->children.empty();
        },
        10))
        << "the window's elements never showed over AT-SPI";
    const Seconds began = desktop->platform().clock.uptime();
    tree = controller->accessibility().hudWindowTree(client, *frame);
    EXPECT_LT(desktop->platform().clock.uptime() - began, 0.3) << "the read keeps to its quarter second";
    ASSERT_TRUE(tree) << "a window with one edit reads in full";
    EXPECT_EQ(tree->role, "AXWindow");
    EXPECT_EQ(tree->size, (Size{frame->width, frame->height}));
    const HUDNode* edit = find(*tree, [](const HUDNode& n) { return n.size == Size{300, 40}; });
    EXPECT_TRUE(edit) << "the line edit is read with its size";

    const WindowRect elsewhere{frame->x + 50, frame->y, frame->width, frame->height};
    EXPECT_FALSE(controller->accessibility().hudWindowTree(client, elsewhere)) << "no window at other bounds";
}

} // namespace
} // namespace nokto
