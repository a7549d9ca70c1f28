/*
 * Base for the activity tests: it builds the whole program on a simulated desktop and gives tests
 * short ways to its sampler, audio watcher and process table. Tests start processes or apps here,
 * then advance the desktop's run loop to let the program react.
 */
#pragma once

#include "activity/ActivityMonitoring.h"
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <memory>

namespace nokto {

// The program composed on the simulated desktop, with its own activity monitoring.
class ActivityFixture : public ::testing::Test {
protected:
    ActivityFixture() : program(composeProgram(desk.platform())) {}

    Controller& controller() { return program->controller(); }
    // The cast to a reference throws std::bad_cast if the controller holds another kind of
    // activity, so a wrong composition fails the test at once.
    ActivityMonitoring& monitoring() { return dynamic_cast<ActivityMonitoring&>(controller().activity()); }
    Activity& sampler() { return monitoring().sampler(); }
    AudioActivity& watcher() { return monitoring().audioWatcher(); }
    SimProcesses& processes() { return desk.processes(); }

    // A regular app with a process of its own.
    void startApp(pid_t pid, const std::string& bundleId, pid_t parent = 1, double load = 0) {
        processes().start({pid, parent, "/usr/bin/" + bundleId, "", 1000, load});
        desk.addApp(RunningApp{pid, bundleId, bundleId, "/usr/bin/" + bundleId, 0, ActivationPolicy::regular});
    }
    void startProcess(pid_t pid, pid_t parent, const std::string& path, double load = 0, const std::string& name = "") {
        processes().start({pid, parent, path, name, 1000, load});
    }

    // Declared before the program, which is built from its platform and must be destroyed first.
    SimDesktop desk;
    std::unique_ptr<Program> program;
};

} // namespace nokto
