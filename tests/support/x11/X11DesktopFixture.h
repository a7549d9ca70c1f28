#pragma once

#include "app/Controller.h"
#include "backends/linux/LinuxDesktop.h"
#include "blackout/BlackoutWiring.h"
#include "overlay/Overlay.h"
#include "support/x11/X11FolderFixture.h"
#include "support/x11/X11Session.h"

#include <cstdint>
#include <memory>
#include <unistd.h>

namespace nokto::test {

// The real desktop with the controller and the overlay, the black-out wired to the scene and to the
// overlay as the launch wiring does, its settings and logs in a private folder. A test wires what more
// it needs after this SetUp.
class X11DesktopFixture : public X11FolderFixture {
protected:
    // A fixture that builds more calls this first and goes on only when
    // `IsSkipped() || HasFatalFailure()` is false.
    void SetUp() override {
        X11FolderFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        desktop = std::make_unique<LinuxDesktop>();
        ASSERT_TRUE(desktop->isConnected());
        Platform p = desktop->platform();
        overlay = std::make_unique<Overlay>(
            OverlayServices{p.panels, p.runLoop, p.clock, p.screens, p.input, static_cast<std::int32_t>(getpid())});
        controller = std::make_unique<Controller>(p);
        connectBlackoutToScene(*controller);
        connectOverlay(*controller, *overlay);
    }

    void TearDown() override {
        controller.reset();
        overlay.reset();
        desktop.reset();
        X11FolderFixture::TearDown();
    }

    std::uint32_t pixel(int x, int y) { return rgbAt(screenshot(desktop->connection()), x, y); }

    std::unique_ptr<LinuxDesktop> desktop;
    std::unique_ptr<Overlay> overlay;
    std::unique_ptr<Controller> controller;
};

} // namespace nokto::test
