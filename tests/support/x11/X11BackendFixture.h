#pragma once

#include "backends/linux/EwmhWindowList.h"
#include "backends/linux/QtRunLoop.h"
#include "backends/linux/XConnection.h"
#include "backends/linux/XPanels.h"
#include "backends/linux/XrandrScreens.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

#include <memory>

namespace nokto::test {

// The backend pieces of the real desktop a test works with, built in this order up to the last one the
// test asks for. Skips without a display.
class X11BackendFixture : public ::testing::Test {
protected:
    enum class Upto { screens, windowList, panels };

    explicit X11BackendFixture(Upto upto) : m_upto(upto) {}

    // A fixture that builds more calls this first and goes on only when
    // `IsSkipped() || HasFatalFailure()` is false.
    void SetUp() override {
        if (!hasDisplay())
            GTEST_SKIP() << "no X display";
        ensureApplication();
        x = std::make_unique<XConnection>();
        ASSERT_TRUE(x->isConnected());
        runLoop = std::make_unique<QtRunLoop>();
        screens = std::make_unique<XrandrScreens>(*x, *runLoop);
        if (m_upto == Upto::screens)
            return;
        list = std::make_unique<EwmhWindowList>(*x);
        if (m_upto == Upto::windowList)
            return;
        panels = std::make_unique<XPanels>(*x, *runLoop, *runLoop, *list);
    }

    std::unique_ptr<XConnection> x;
    std::unique_ptr<QtRunLoop> runLoop;
    std::unique_ptr<XrandrScreens> screens;
    std::unique_ptr<EwmhWindowList> list;
    std::unique_ptr<XPanels> panels;

private:
    Upto m_upto;
};

} // namespace nokto::test
