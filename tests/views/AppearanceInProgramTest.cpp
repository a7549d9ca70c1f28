/*
 * Composes the program on a simulated desktop and follows the appearance flags from there to a
 * shown switch. The controller answers from the current flags at once, while the view changes
 * after the run loop has delivered the notice. Each change is therefore made in the order set,
 * advance, look.
 */
#include "views/ViewTestSupport.h"

#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "ui/AppearanceBinding.h"
#include "ui/Switch.h"

#include <gtest/gtest.h>

#include <memory>

namespace nokto {
namespace {
namespace appearance_in_program_test {

using namespace viewtest;

// The program composed on the sim: the desktop's scripted flags reach `prefersPlainSurfaces` and, through
// their change notice, a shown view bound to the program's appearance.
TEST(AppearanceInProgramTest, ScriptedFlagsReachThePlainTestAndAShownView) {
    application();
    // Declared before the program, so that it is destroyed after the program that runs on its
    // platform.
    SimDesktop desk;
    std::unique_ptr<Program> program = composeProgram(desk.platform());
    Controller& controller = program->controller();
    EXPECT_FALSE(controller.prefersPlainSurfaces());

    QWidget window;
    bool value = true;
    auto* toggle = new Switch("Stay awake", {[&value] { return value; }, [&value](bool v) { value = v; }}, &window);
    toggle->resize(62, 44);
    bindAppearance(&window, controller.appearance(), [&controller] { return controller.prefersPlainSurfaces(); });
    window.show();
    EXPECT_FALSE(toggle->environment().plain);
    // Left of the middle and at half height (22 of 44), where the track shows while the switch is
    // on.
    const QColor onTrack = renderOver(*toggle).pixelColor(15, 22);
    EXPECT_TRUE(near(onTrack, 18, 21, 28, 6));

    desk.appearance().setFlags({.increaseContrast = true});
    EXPECT_TRUE(controller.prefersPlainSurfaces()) << "read on each call";
    EXPECT_FALSE(toggle->environment().plain) << "the view waits for the notice";
    desk.runLoop().advanceBy(0);
    EXPECT_TRUE(toggle->environment().plain);
    EXPECT_TRUE(near(renderOver(*toggle).pixelColor(15, 22), 0, 0, 0, 0)) << "the plain track is black";

    // The flags are given as a whole set, so contrast falls back to its default and the plain
    // check below rests on reduced motion.
    desk.appearance().setFlags({.reduceMotion = true});
    desk.runLoop().advanceBy(0);
    EXPECT_TRUE(toggle->environment().reduceMotion);
    EXPECT_TRUE(toggle->environment().plain) << "reduced motion asks for plain surfaces too";
    // The switch was on, so this click turns it off. The clock is not advanced before the check:
    // the knob must already be at 0.
    click(*toggle, {31, 22});
    EXPECT_DOUBLE_EQ(toggle->knobProgress(), 0) << "no animation under Reduce Motion";
}

} // namespace
} // anonymous namespace
} // namespace nokto
