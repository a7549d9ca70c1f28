/*
 * Checks how the desktop's appearance preferences reach the composed program. One test sets the
 * simulated flags and asks the controller whether surfaces should be plain; the other counts
 * change notices and reads the motion preference. Each test composes its own program on its own
 * desktop.
 */
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/SettingsReaders.h"

#include <gtest/gtest.h>

#include <memory>

namespace nokto {
namespace {
namespace appearance_test {

// Which of the desktop's preferences ask for plain surfaces, read through the composed program.
TEST(ProgramAppearanceTest, PlainSurfacesFollowTheDesktopsPreferences) {
    SimDesktop desk;
    std::unique_ptr<Program> program = composeProgram(desk.platform());
    const Controller& controller = program->controller();
    struct Case {
        const char* name;
        AppearanceFlags flags;
        bool plain;
    };
    // Four flags ask for plain surfaces, and one of them is enough. Low power alone does not.
    const Case cases[] = {
        {"nothing asked", {}, false},
        {"reduced transparency", {.reduceTransparency = true}, true},
        {"increased contrast", {.increaseContrast = true}, true},
        {"reduced motion", {.reduceMotion = true}, true},
        {"differentiate without colour", {.differentiateWithoutColour = true}, true},
        {"low power alone", {.lowPower = true}, false},
    };
    for (const Case& c : cases) {
        // The whole set of flags is replaced, so a flag from the previous case is not left on.
        desk.appearance().setFlags(c.flags);
        EXPECT_EQ(controller.prefersPlainSurfaces(), c.plain) << c.name;
    }
}

TEST(ProgramAppearanceTest, ChangesAreAnnouncedOnceAndReduceMotionReachesTheMotionPreference) {
    SimDesktop desk;
    std::unique_ptr<Program> program = composeProgram(desk.platform());
    Appearance& appearance = program->controller().appearance();
    int notices = 0;
    appearance.onChange([&notices] { ++notices; });
    desk.appearance().setReducesMotion(true);
    // The second call repeats the value already set, so it must not count as another change.
    desk.appearance().setReducesMotion(true);
    // Advancing by zero gives work that is already due a chance to run before the notices are
    // counted.
    desk.runLoop().advanceBy(0);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(motionPreference(appearance), MotionPreference::reduced);
}

} // namespace
} // anonymous namespace
} // namespace nokto
