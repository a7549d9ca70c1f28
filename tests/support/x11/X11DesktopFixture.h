#pragma once

#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/linux/LinuxDesktop.h"
#include "overlay/Overlay.h"
#include "support/x11/X11FolderFixture.h"
#include "support/x11/X11Session.h"

#include <cstdint>
#include <memory>
#include <unistd.h>

namespace nokto::test {

// The real desktop with the program composed and launched on it, its settings and logs in a private
// folder, the first launch's tour kept away. A fixture replaces providers and stores settings before the
// launch through the two hooks below; a test wires what more it needs after this SetUp.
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
        p.defaults.set("onboarded", Value(true));
        storeSettings(p.defaults);
        program = composeProgram(p, replacements());
        controller = &program->controller();
        overlay = controller->overlay;
        program->launch();
    }

    void TearDown() override {
        program.reset();
        controller = nullptr;
        overlay = nullptr;
        desktop.reset();
        X11FolderFixture::TearDown();
    }

    virtual Providers replacements() { return {}; }
    virtual void storeSettings(Defaults&) {}

    std::uint32_t pixel(int x, int y) { return rgbAt(screenshot(desktop->connection()), x, y); }

    std::unique_ptr<LinuxDesktop> desktop;
    Overlay* overlay = nullptr;
    std::unique_ptr<Program> program;
    Controller* controller = nullptr;
};

} // namespace nokto::test
