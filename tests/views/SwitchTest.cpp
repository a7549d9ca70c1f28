#include "views/ViewTestSupport.h"

#include "backends/sim/SimRunLoop.h"
#include "ui/Switch.h"

#include <QAccessible>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace nokto {
namespace {
namespace switch_test {

using namespace viewtest;

// A parent that records the keys its child passed on.
class KeyWitness final : public QWidget {
public:
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

struct SwitchFixture : ::testing::Test {
    SwitchFixture() {
        application();
        setEnvironment(parent, [this](EnvironmentOverrides& o) {
            o.clock = &clock;
            o.recordActivity = [this] { calls.push_back("activity"); };
        });
        toggle = new Switch("Stay awake", {[this] { return on; }, [this](bool v) {
                                               calls.push_back(v ? "on" : "off");
                                               on = v;
                                           }},
                            &parent);
        toggle->resize(62, 44); // room around the 42 × 24 switch for its glow
    }
    QColor pixel(int x, int y) { return renderOver(*toggle).pixelColor(x, y); }

    ApplicationFirst first;
    SimRunLoop clock;
    KeyWitness parent;
    Switch* toggle;
    bool on = false;
    std::vector<std::string> calls;
};

TEST_F(SwitchFixture, AClickRecordsActivityThenSetsTheValueAndTheKnobSpringsAcross) {
    click(*toggle, {31, 22});
    EXPECT_EQ(calls, (std::vector<std::string>{"activity", "on"}));
    EXPECT_NEAR(toggle->knobProgress(), 0, 0.01) << "the spring starts where the knob was";
    clock.advanceBy(0.06);
    const double midway = toggle->knobProgress();
    EXPECT_GT(midway, 0.2);
    EXPECT_LT(midway, 1);
    clock.advanceBy(1);
    EXPECT_DOUBLE_EQ(toggle->knobProgress(), 1);
}

TEST_F(SwitchFixture, ReduceMotionMovesTheKnobAtOnce) {
    setEnvironment(parent, [](EnvironmentOverrides& o) { o.reduceMotion = true; });
    click(*toggle, {31, 22});
    EXPECT_DOUBLE_EQ(toggle->knobProgress(), 1);
}

TEST_F(SwitchFixture, SpaceAndReturnFlipAFocusedSwitchAndGoNoFurther) {
    for (int key : {Qt::Key_Space, Qt::Key_Return}) {
        const bool before = on;
        sendKey(*toggle, key);
        EXPECT_NE(on, before) << key;
    }
    EXPECT_TRUE(parent.keys.empty());
    EXPECT_EQ(calls.size(), 4u) << "activity before each change";
}

TEST_F(SwitchFixture, ADisabledSwitchChangesNothingPassesItsKeysOnAndDrawsAtFortyPercent) {
    on = true;
    toggle->refresh();
    clock.advanceBy(1);
    const QColor enabledKnob = pixel(41, 17);
    toggle->setEnabled(false);
    EXPECT_EQ(toggle->focusPolicy(), Qt::NoFocus);
    click(*toggle, {31, 22});
    sendKey(*toggle, Qt::Key_Space);
    sendKey(*toggle, Qt::Key_Return);
    EXPECT_TRUE(on);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(parent.keys, (std::vector<int>{Qt::Key_Space, Qt::Key_Return}));
    const QColor disabledKnob = pixel(41, 17);
    EXPECT_NEAR(disabledKnob.red(), enabledKnob.red() * 0.4, 4) << "the on colours kept at 40 %";
}

// The colour table at its clearest points: the track beside the knob, the knob's face, the glow above the track.
TEST_F(SwitchFixture, DrawsTheColourTable) {
    struct Case {
        const char* name;
        bool on;
        bool plain;
        QPoint at;
        int r, g, b;
    };
    const Case cases[] = {
        {"off track", false, false, {47, 22}, 11, 12, 15},
        {"on track", true, false, {15, 22}, 18, 21, 28},
        {"plain track", false, true, {47, 22}, 0, 0, 0},
        {"off knob, gradient middle", false, false, {22, 22}, 47, 50, 59},
        {"on knob", true, false, {41, 17}, 244, 245, 247},
        {"on knob dot", true, false, {40, 22}, 11, 12, 15},
        {"plain off knob", false, true, {22, 18}, over(0.45, 255), over(0.45, 255), over(0.45, 255)},
        {"plain on knob", true, true, {41, 17}, 244, 245, 247},
        {"off: no glow", false, false, {31, 6}, 0, 0, 0},
        {"plain: no glow", true, true, {31, 6}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        on = c.on;
        setEnvironment(parent, [&c](EnvironmentOverrides& o) { o.plain = c.plain; });
        toggle->refresh();
        clock.advanceBy(1);
        EXPECT_TRUE(near(pixel(c.at.x(), c.at.y()), c.r, c.g, c.b, 6)) << c.name << ": " << pixel(c.at.x(), c.at.y()).name().toStdString();
    }
}

TEST_F(SwitchFixture, TheLightUnderThePointerBrightensTheRimAndTheGlowButNotWhenCalm) {
    on = true;
    toggle->refresh();
    clock.advanceBy(1);
    const QColor glowAtRest = pixel(31, 7);
    EXPECT_GT(glowAtRest.blue(), 0) << "an on switch glows";
    hover(*toggle, {31, 22});
    clock.advanceBy(1);
    EXPECT_TRUE(toggle->isLit());
    EXPECT_GT(pixel(31, 7).blue(), glowAtRest.blue() + 2) << "glow 0.32 instead of 0.18";

    setEnvironment(parent, [](EnvironmentOverrides& o) { o.calm = true; });
    toggle->refresh();
    clock.advanceBy(1);
    EXPECT_FALSE(toggle->isLit());
    EXPECT_NEAR(pixel(31, 7).blue(), glowAtRest.blue(), 2);
    click(*toggle, {31, 22});
    EXPECT_FALSE(on) << "a calm switch still works";
}

TEST_F(SwitchFixture, AssistiveTechnologiesSeeOneToggleNamedByItsTitle) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(toggle);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::CheckBox);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Stay awake"));
    EXPECT_FALSE(a->state().checked);
    EXPECT_EQ(a->childCount(), 0);
    a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(on);
    EXPECT_TRUE(a->state().checked);
}

} // namespace
} // anonymous namespace
} // namespace nokto
