#pragma once

#include "app/Composition.h"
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

// The real desktop with the controller and the overlay, the black-out wired to the overlay as the launch
// wiring does, its settings and logs in a private folder. A test wires what more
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
        program = composeProgram(p);
        controller = &program->controller();
        overlay = controller->overlay;
        connectOverlay(*controller, *overlay);
    }

    void TearDown() override {
        program.reset();
        controller = nullptr;
        overlay = nullptr;
        desktop.reset();
        X11FolderFixture::TearDown();
    }

    std::uint32_t pixel(int x, int y) { return rgbAt(screenshot(desktop->connection()), x, y); }

    std::unique_ptr<LinuxDesktop> desktop;
    Overlay* overlay = nullptr;
    std::unique_ptr<Program> program;
    Controller* controller = nullptr;
};

} // namespace nokto::test
