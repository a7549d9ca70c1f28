#include "views/ViewTestSupport.h"

#include "backends/sim/SimRunLoop.h"
#include "settings/home/OrbButton.h"
#include "settings/StatsModel.h"
#include "ui/BlurCache.h"
#include "ui/NightPalette.h"
#include "ui/Orb.h"
#include "ui/ProgressGlow.h"
#include "ui/Shapes.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace nokto {
namespace {
namespace orb_button_test {

using namespace viewtest;

// An orb button of size 160 (211.2 square) in a host whose environment the test sets, on a virtual clock.
struct OrbButtonFixture : ::testing::Test {
    OrbButtonFixture() {
        setEnvironment(host, [this](EnvironmentOverrides& o) {
            o.clock = &clock;
            o.recordActivity = [this] { calls.push_back("activity"); };
        });
    }
    OrbButton* make(HeroState state, std::optional<QString> actionTitle = std::nullopt) {
        auto* button = new OrbButton(stats, state, 160, actionTitle, [this] {
            calls.push_back("action");
            flashDuringAction = buttons.back()->flash();
        }, &host);
        buttons.push_back(button);
        button->resize(button->sizeHint());
        return button;
    }
    void quiet(bool calm, bool reduceMotion) {
        setEnvironment(host, [&](EnvironmentOverrides& o) {
            o.calm = calm;
            o.reduceMotion = reduceMotion;
        });
    }

    // A point given in the button's own square, in the view.
    static QPointF at(const OrbButton* b, double x, double y) { return b->buttonRect().topLeft() + QPointF(x, y); }

    ApplicationFirst first;
    SimRunLoop clock;
    StatsModel stats; // outlives the buttons that observe it
    QWidget host;
    std::vector<OrbButton*> buttons;
    std::vector<std::string> calls;
    double flashDuringAction = -1;
};

TEST_F(OrbButtonFixture, AClickWhileReadyFlashesRunsTheActionThenEasesTheFlashBackAfterTheNextTurn) {
    OrbButton* button = make(HeroState::ready);
    click(*button, at(button, 105, 105));
    EXPECT_EQ(calls, (std::vector<std::string>{"activity", "action"}));
    EXPECT_DOUBLE_EQ(flashDuringAction, 1) << "the action runs before the flash fades";
    EXPECT_DOUBLE_EQ(button->flash(), 1) << "nothing fades inside the click itself";
    QCoreApplication::processEvents();
    clock.advanceBy(0.045);
    EXPECT_GT(button->flash(), 0);
    EXPECT_LT(button->flash(), 1);
    clock.advanceBy(0.05);
    EXPECT_DOUBLE_EQ(button->flash(), 0) << "back to rest after 0.09 s";
}

TEST_F(OrbButtonFixture, NoFlashNoAngleUnderCalmOrReduceMotionOrOutsideReady) {
    struct Case {
        const char* name;
        HeroState state;
        bool calm, reduceMotion;
    };
    const std::vector<Case> cases{{"calm", HeroState::ready, true, false},
                                  {"reduce motion", HeroState::ready, false, true},
                                  {"black", HeroState::black, false, false},
                                  {"paused", HeroState::paused, false, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        quiet(k.calm, k.reduceMotion);
        OrbButton* button = make(k.state);
        hover(*button, at(button, 30, 105));
        EXPECT_TRUE(button->motion().hovered) << "the hover title still shows";
        if (k.calm || k.reduceMotion) {
            EXPECT_FALSE(button->motion().hoverAngle);
            EXPECT_EQ(button->motion().sparkOffset, 0);
        }
        calls.clear();
        click(*button, at(button, 105, 105));
        EXPECT_EQ(calls, (std::vector<std::string>{"activity", "action"}));
        EXPECT_EQ(flashDuringAction, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(button->flash(), 0);
    }
}

TEST_F(OrbButtonFixture, HoverTurnsTheBezelAndSparkAndSwapsTheTitle) {
    stats.setLeft(65);
    OrbButton* button = make(HeroState::ready);
    EXPECT_EQ(button->texts().title, "1:05");
    EXPECT_EQ(button->toolTip(), QStringLiteral("Black out now"));
    clock.advanceBy(1);
    hover(*button, at(button, 105.6, 10));
    ASSERT_TRUE(button->motion().hoverAngle);
    EXPECT_NEAR(*button->motion().hoverAngle, -std::numbers::pi / 2, 1e-9);
    EXPECT_NEAR(button->motion().sparkOffset, -8.8, 1e-9);
    EXPECT_EQ(button->texts().title, "Black out now");
    EXPECT_FALSE(button->texts().caption);
    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), at(button, 105.6, 10));
    QCoreApplication::sendEvent(button, &leave);
    EXPECT_FALSE(button->motion().hovered);
    EXPECT_FALSE(button->motion().hoverAngle);
    EXPECT_EQ(button->texts().title, "1:05");
}

TEST_F(OrbButtonFixture, HoverUpdatesComeAtMostAtTheMotionRate) {
    for (int fps : {10, 60}) {
        setEnvironment(host, [fps](EnvironmentOverrides& o) { o.motionFPS = fps; });
        OrbButton* button = make(HeroState::ready);
        int updates = 0;
        double tick = button->motion().lastHoverTick;
        // The pointer circles the orb, a move every virtual millisecond for a second.
        for (int ms = 0; ms < 1000; ++ms) {
            clock.advanceBy(0.001);
            hover(*button, at(button, 105.6 + 60 * std::cos(ms / 50.0), 105.6 + 60 * std::sin(ms / 50.0)));
            if (button->motion().lastHoverTick != tick) {
                ++updates;
                tick = button->motion().lastHoverTick;
            }
        }
        EXPECT_LE(updates, std::max(fps, 24)) << fps;
        EXPECT_GE(updates, std::max(fps, 24) - 1) << fps;
    }
}

TEST_F(OrbButtonFixture, OnlyTheInscribedCircleTakesClicks) {
    OrbButton* button = make(HeroState::ready);
    EXPECT_NEAR(button->buttonRect().width(), 211.2, 1e-9);
    click(*button, at(button, 4, 4));
    EXPECT_TRUE(calls.empty()) << "a corner of the square is outside the circle";
    click(*button, at(button, 105, 2));
    EXPECT_EQ(calls, (std::vector<std::string>{"activity", "action"}));
}

TEST_F(OrbButtonFixture, TheDetentPressesTheLabelExceptUnderReduceMotion) {
    OrbButton* button = make(HeroState::ready);
    press(*button, at(button, 105, 105));
    clock.advanceBy(1);
    EXPECT_NEAR(button->detentScale(), 0.962, 1e-3);
    release(*button, at(button, 105, 105));
    clock.advanceBy(1);
    EXPECT_NEAR(button->detentScale(), 1, 1e-3);
    quiet(false, true);
    press(*button, at(button, 105, 105));
    EXPECT_DOUBLE_EQ(button->detentScale(), 1);
    release(*button, at(button, 105, 105));
}

// --- Drawing -----------------------------------------------------------------------------------------------------

TEST(TrimmedCircleTest, RunsClockwiseOnScreenFromItsTurnedStart) {
    const QPainterPath quarter = Shapes::trimmedCircle({0, 0}, 10, 0, 0.25, -90);
    EXPECT_NEAR(quarter.pointAtPercent(0).x(), 0, 1e-6);
    EXPECT_NEAR(quarter.pointAtPercent(0).y(), -10, 1e-6) << "starts at the top";
    EXPECT_NEAR(quarter.pointAtPercent(1).x(), 10, 1e-6) << "and ends at the right: clockwise";
    EXPECT_NEAR(quarter.pointAtPercent(1).y(), 0, 1e-6);
    const QPainterPath halo = Shapes::trimmedCircle({0, 0}, 10, 0.6, 0.98, 28);
    const QPointF start = halo.pointAtPercent(0);
    const double degrees = std::atan2(start.y(), start.x()) * 180 / std::numbers::pi;
    EXPECT_NEAR(std::fmod(degrees + 360, 360), 0.6 * 360 + 28, 0.05);
}

QImage renderOrb(HeroState state, bool plain) {
    QWidget host;
    setEnvironment(host, [plain](EnvironmentOverrides& o) { o.plain = plain; });
    auto* orb = new Orb(state, 100, true, &host);
    orb->resize(orb->sizeHint());
    return renderOver(*orb);
}

TEST(OrbTest, PlainShowsOnlyTheBodyAndRimAndPermissionTurnsAmber) {
    application();
    const QImage rich = renderOrb(HeroState::ready, false);
    const QImage plain = renderOrb(HeroState::ready, true);
    ASSERT_EQ(rich.size(), QSize(130, 130));
    // Just outside the rim, below the body: the glow lights it unless plain.
    const QPoint glowProbe(65, 65 + 55);
    EXPECT_GT(rich.pixelColor(glowProbe).blue(), 8);
    EXPECT_TRUE(near(plain.pixelColor(glowProbe), 0, 0, 0, 1));
    EXPECT_TRUE(near(plain.pixelColor(65, 65), 0, 0, 0, 1)) << "the black body";
    const QColor rim = plain.pixelColor(65, 65 + 49);
    const QColor accent = NightPalette::accent();
    EXPECT_TRUE(near(rim, accent.red(), accent.green(), accent.blue(), 40)) << rim.name().toStdString();

    const QColor amberRim = renderOrb(HeroState::permission, true).pixelColor(65, 65 + 49);
    const QColor amber = NightPalette::amber();
    EXPECT_TRUE(near(amberRim, amber.red(), amber.green(), amber.blue(), 40)) << amberRim.name().toStdString();
}

// The progress ring's glow, kept step by step as the progress grows and started again when it falls back,
// against the blur of the whole round-ended stroke: at its least, on a kept step's edge, just past one, nearly
// full and back at a quarter. The rest to the end is laid over the kept steps rather than added, a few levels
// fainter where they meet; a wide stroke makes any end gone wrong stand out.
TEST(OrbTest, TheProgressGlowMatchesTheWholeRingsBlurAtAnyProgress) {
    application();
    const QPointF centre(100, 100);
    const QColor colour = NightPalette::withOpacity(NightPalette::accent(), 0.65);
    const auto render = [&](const std::function<void(QPainter&)>& draw) {
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
        return image;
    };
    ProgressGlow glow;
    for (double progress : {0.02, 0.25, 0.2501, 0.6, 0.99, 0.25}) {
        SCOPED_TRACE(progress);
        const QImage inStretches = render([&](QPainter& p) { glow.paint(p, centre, {80, 6, colour, 5, 2}, progress); });
        const QImage whole = render([&](QPainter& p) {
            QPainterPathStroker stroker;
            stroker.setWidth(6);
            stroker.setCapStyle(Qt::RoundCap);
            BlurCache::shared().drawShadow(p, stroker.createStroke(Shapes::trimmedCircle(centre, 80, 0, progress, -90)),
                                           colour, 5, {}, 2);
        });
        int worst = 0, lit = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                const QRgb a = inStretches.pixel(x, y), b = whole.pixel(x, y);
                lit += qAlpha(b) > 8;
                worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                                  std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_GT(lit, 50) << "the glow shows";
        EXPECT_LE(worst, 24) << "a missing or doubled round end differs by 38 or more";
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
