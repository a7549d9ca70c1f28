#include "backends/linux/ToolkitRootNotices.h"
#include "backends/linux/XReply.h"
#include "support/x11/X11BackendFixture.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <vector>

namespace nokto {
namespace {
namespace toolkit_root_notices_test {

class ToolkitRootNoticesTest : public test::X11BackendFixture {
protected:
    ToolkitRootNoticesTest() : X11BackendFixture(Upto::screens) {}

    void SetUp() override {
        X11BackendFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        qt = ToolkitRootNotices::qtConnection();
        ASSERT_NE(qt, nullptr);
        workArea = x->cardinals(x->root(), x->atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL).value_or(
            std::vector<std::uint32_t>{});
    }

    void TearDown() override {
        if (workArea.size() >= 4)
            setWorkArea(workArea[2], workArea[3]);
    }

    // Qt's own mask for the root window, as its connection asks for it.
    std::uint32_t qtRootMask() {
        auto attributes = own(xcb_get_window_attributes_reply(qt, xcb_get_window_attributes(qt, x->root()), nullptr));
        return attributes ? attributes->your_event_mask : 0;
    }

    void setWorkArea(std::uint32_t width, std::uint32_t height) {
        const std::uint32_t area[] = {0, 0, width, height};
        xcb_change_property(x->raw(), XCB_PROP_MODE_REPLACE, x->root(), x->atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL,
                            32, 4, area);
        x->flush();
    }

    xcb_connection_t* qt = nullptr;
    std::vector<std::uint32_t> workArea; // the window manager's, put back afterwards
};

// While our connection is paced, Qt's stops hearing of the root's property changes; afterwards it hears of
// them again, and of a work area that changed meanwhile.
TEST_F(ToolkitRootNoticesTest, QtHearsOfTheRootsPropertiesAgainAndOfAWorkAreaChangedMeanwhile) {
    if (workArea.size() < 4)
        GTEST_SKIP() << "the window manager names no work area";
    ToolkitRootNotices notices(*x, qt);
    ASSERT_TRUE(qtRootMask() & XCB_EVENT_MASK_PROPERTY_CHANGE);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const int height = screen->availableGeometry().height();

    x->setNoticesPaced(true);
    EXPECT_FALSE(qtRootMask() & XCB_EVENT_MASK_PROPERTY_CHANGE);
    setWorkArea(workArea[2], std::uint32_t(height - 40));
    EXPECT_FALSE(test::waitUntil([&] { return screen->availableGeometry().height() != height; }, 0.5));

    x->setNoticesPaced(false);
    EXPECT_TRUE(qtRootMask() & XCB_EVENT_MASK_PROPERTY_CHANGE);
    EXPECT_TRUE(test::waitUntil([&] { return screen->availableGeometry().height() == height - 40; }));
}

} // namespace toolkit_root_notices_test
} // namespace
} // namespace nokto
