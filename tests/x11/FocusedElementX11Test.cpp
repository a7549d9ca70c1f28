// The focused element of a real Qt client over AT-SPI, from the focus events the client sends: a line
// edit takes text, a push button does not, and each is read with its frame.
#include "support/x11/QtLineClient.h"
#include "support/x11/X11DesktopFixture.h"
#include "video/ElementReads.h"
#include "video/FocusedElementRead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

namespace nokto {
namespace {
namespace focused_element_x11_test {

class FocusedElementX11Test : public test::X11DesktopFixture {
protected:
    // A Qt window with a line edit (300 × 40) and a push button (120 × 40) after it in the focus chain, its
    // accessibility bridge on.
    void startClient() {
        line = std::make_unique<test::QtLineClient>(test::QtLineClient::Spec{
            .width = 400, .height = 240, .textFile = folder.path() + "/typed.txt", .withButton = true});
        client = line->pid();
    }

    // Waits until the client's focused element reads as `textInput`.
    bool focusReads(bool textInput, FocusedElement& focus) {
        Accessibility& ax = desktop->platform().accessibility;
        return test::waitUntil(
            [&] {
                focus = readFocusedElement(ax, client);
                return focus.isTextInput == textInput && focus.frame;
            },
            10);
    }

    // How far the client sits inside its window as the user sees it: the left and top of its frame.
    RootPoint frameOffset() {
        XConnection& x = desktop->connection();
        const auto clients = x.cardinals(x.root(), x.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
        for (std::uint32_t w : clients.value_or(std::vector<std::uint32_t>{})) {
            const auto owner = x.cardinals(w, x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
            const auto extents = x.cardinals(w, x.atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
            if (owner && !owner->empty() && pid_t(owner->front()) == client && extents && extents->size() == 4)
                return {double((*extents)[0]), double((*extents)[2])};
        }
        return {0, 0};
    }

    std::unique_ptr<test::QtLineClient> line;
    pid_t client = -1;
};

TEST_F(FocusedElementX11Test, TheFocusedElementFollowsTheFocusFromTheEditToTheButton) {
    startClient();
    ASSERT_GT(client, 0);
    Accessibility& ax = desktop->platform().accessibility;
    std::optional<WindowRect> window;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const AXRead read = ax.readAttributes(ax.applicationElement(client), {"AXWindows"}, 0.5);
            const auto* windows = read.values.empty() ? nullptr : std::get_if<std::vector<AXElement>>(&read.values[0]);
            if (windows && !windows->empty())
                window = axWindowFrame(ax, windows->front());
            return window && window->width >= 390;
        },
        10))
        << "the client's window never showed";

    // A click on the window's background activates it; the edit, first in the chain, takes the focus.
    const auto at = [](double v) { return std::to_string(long(std::lround(v))); };
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", at(window->x + 380), at(window->y + 220), "click", "1"}), 0);
    FocusedElement focus;
    ASSERT_TRUE(focusReads(true, focus)) << "the line edit never read as the focused text input";
    const RootPoint inside = frameOffset();
    EXPECT_EQ(focus.frame->size(), (Size{300, 40}));
    EXPECT_NEAR(focus.frame->x, window->x + inside.x + 50, 1);
    EXPECT_NEAR(focus.frame->y, window->y + inside.y + 80, 1);

    ASSERT_EQ(test::run({"xdotool", "key", "Tab"}), 0);
    ASSERT_TRUE(focusReads(false, focus)) << "the button never read as the focused element";
    EXPECT_EQ(focus.frame->size(), (Size{120, 40}));
    EXPECT_NEAR(focus.frame->y, window->y + inside.y + 140, 1);

    ASSERT_EQ(test::run({"xdotool", "key", "shift+Tab"}), 0);
    ASSERT_TRUE(focusReads(true, focus)) << "back in the edit";

    const pid_t gone = client;
    line->end();
    client = -1;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            const AXRead read = ax.readAttributes(ax.applicationElement(gone), {"AXFocusedUIElement"}, 0.3);
            return read.status == AXStatus::ok && std::holds_alternative<std::monostate>(read.values.at(0));
        },
        5))
        << "an app that left the bus has no focused element";
}

} // namespace
} // anonymous namespace
} // namespace nokto
