#pragma once

#include "hub/ShellFixture.h"
#include "settings/ProgramAppWindows.h"

namespace nokto {

// The shell with the program's own windows provider (the settings window, the pickers) in place of the
// recording one, launched; `beforeLaunch` lets a fixture set up the desktop first.
class ProgramWindowsFixture : public ShellFixture {
protected:
    Providers recordingProviders() override { return {.host = &host}; }
    virtual void beforeLaunch() {}

    void SetUp() override {
        ShellFixture::SetUp();
        windows = dynamic_cast<ProgramAppWindows*>(&c().appWindows());
        ASSERT_NE(windows, nullptr) << "the program's own windows provider";
        beforeLaunch();
        launch();
    }

    ProgramAppWindows* windows = nullptr;
};

} // namespace nokto
