/*
 * Checks the small pieces of drawing and motion that views are built on, each on its own:
 * environment values passed down the widget tree, the digit font, animated values, shadow blur,
 * drag velocity, observed holders and the card's hover light. Time is passed in as a number or
 * comes from a simulated run loop, so results do not depend on how fast the machine is. Drawing is
 * checked by reading pixels back from images. Tests that build widgets or fonts call application()
 * first, since Qt needs its application object before either.
 */
#include "views/ViewTestSupport.h"

#include "backends/sim/SimRunLoop.h"
#include "ui/AnimatedValue.h"
#include "ui/BlurCache.h"
#include "ui/NightCard.h"
#include "ui/NightFont.h"
#include "ui/KitText.h"
#include "ui/KitView.h"
#include "ui/Shapes.h"
#include "ui/VelocityTracker.h"
#include "ui/ViewFlag.h"
#include "ui/ViewScalar.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace kit_test {

using namespace viewtest;

TEST(ViewEnvironmentTest, DefaultsOutsideAnyWindowAndTheNearestAncestorWins) {
    application();
    QWidget outer;
    auto* middle = new QWidget(&outer);
    auto* inner = new QWidget(middle);
    const EnvironmentValues defaults = ViewEnvironment::resolve(inner);
    EXPECT_FALSE(defaults.plain);
    EXPECT_FALSE(defaults.calm);
    EXPECT_EQ(defaults.motionFPS, 60);
    EXPECT_EQ(defaults.hostScreenMaxFPS, 0);
    EXPECT_FALSE(defaults.oledImmersed);
    EXPECT_FALSE(defaults.flat);
    EXPECT_FALSE(defaults.compact);
    EXPECT_DOUBLE_EQ(defaults.scale, 1);
    defaults.recordActivity(); // does nothing, and is callable

    // The two widgets set different fields, and each field is looked up separately: `middle` sets
    // only `plain`, so `motionFPS` passes through it and still comes from `outer` as 120.
    setEnvironment(outer, [](EnvironmentOverrides& o) {
        o.plain = true;
        o.motionFPS = 120;
    });
    setEnvironment(*middle, [](EnvironmentOverrides& o) { o.plain = false; });
    const EnvironmentValues seen = ViewEnvironment::resolve(inner);
    EXPECT_FALSE(seen.plain) << "the nearest ancestor's value";
    EXPECT_EQ(seen.motionFPS, 120) << "inherited from further up";
}

// A view keeps what it resolved only while nothing it depends on changed: values set above it, a widget that
// set some gone, or a widget above it moved under another parent.
TEST(ViewEnvironmentTest, AViewSeesNewValuesOnceSetAndOnceAWidgetAboveItMoves) {
    application();
    struct PlainView final : KitView {
        using KitView::KitView;
        void paint(QPainter&, const QSizeF&) override {}
    };
    QWidget window;
    setEnvironment(window, [](EnvironmentOverrides& o) { o.scale = 2; });
    QWidget page; // built apart, as pages are, then put in the window
    auto* section = new QWidget(&page);
    auto* view = new PlainView(section);
    EXPECT_DOUBLE_EQ(view->scale(), 1);
    page.setParent(&window);
    EXPECT_DOUBLE_EQ(view->scale(), 2) << "a widget above it moved";
    setEnvironment(window, [](EnvironmentOverrides& o) { o.scale = 3; });
    EXPECT_DOUBLE_EQ(view->scale(), 3) << "a value set above it";
    {
        // `zoomed` lives only in this block and a QWidget deletes its children, so `section` has
        // to go back to `page` before the brace; otherwise `section` and `view` would die with it
        // and the checks below would read a deleted view.
        QWidget zoomed(&window);
        setEnvironment(zoomed, [](EnvironmentOverrides& o) { o.scale = 4; });
        section->setParent(&zoomed);
        EXPECT_DOUBLE_EQ(view->scale(), 4);
        section->setParent(&page);
    }
    EXPECT_DOUBLE_EQ(view->scale(), 3);
    page.setParent(nullptr);
    EXPECT_DOUBLE_EQ(view->scale(), 1);
}

TEST(NightFontTest, DigitsShareOneWidthAtPixelSizes) {
    application();
    const QFont font = nightFont(11, QFont::DemiBold);
    EXPECT_EQ(font.pixelSize(), 11);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans")) << "installed from fonts-dejavu-core";
    const QFontMetricsF metrics(font);
    for (QChar digit : QStringLiteral("0123456789"))
        EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(digit), metrics.horizontalAdvance(QLatin1Char('0'))) << digit.toLatin1();
}

TEST(AnimatedValueTest, CurvesLastTheirDurationSpringsSettleAndReduceMotionJumps) {
    AnimatedValue curve(0);
    curve.set(10, NightMotion::snap(), 5.0, false);
    EXPECT_DOUBLE_EQ(curve.value(5.0), 0);
    EXPECT_GT(curve.value(5.09), 5);
    EXPECT_DOUBLE_EQ(curve.value(5.18), 10) << "0.18 s whatever the distance";
    EXPECT_FALSE(curve.isAnimating(5.18));

    AnimatedValue spring(0);
    spring.set(1, Spring{0.18, 0.8}, 0, false);
    spring.value(0.05);
    spring.set(0, Spring{0.18, 0.8}, 0.05, false); // retargeted in flight: no jump
    // Reading above 0.1 at the very moment of the new target shows that the spring goes on from
    // where it was; a jump would give the new target, 0.
    EXPECT_GT(spring.value(0.05), 0.1);
    EXPECT_NEAR(spring.value(2), 0, 1e-9);

    AnimatedValue reduced(0);
    reduced.set(1, NightMotion::snap(), 0, true);
    EXPECT_DOUBLE_EQ(reduced.value(0), 1);
}

TEST(BlurCacheTest, AShadowIsBlurredOnceAndSpreadsBeyondItsShape) {
    application();
    // The cache is shared by the whole process, so entries left by an earlier test would spoil the
    // counts of 1 below.
    BlurCache::shared().clear();
    QImage target(100, 100, QImage::Format_ARGB32_Premultiplied);
    auto draw = [&] {
        target.fill(Qt::black);
        QPainter p(&target);
        BlurCache::shared().drawShadow(p, Shapes::continuousRect(QRectF(30, 30, 40, 40), 8), Qt::white, 10, {}, 1);
    };
    draw();
    EXPECT_EQ(BlurCache::shared().size(), 1u);
    draw();
    EXPECT_EQ(BlurCache::shared().size(), 1u) << "the second draw comes from the cache";
    EXPECT_GT(target.pixelColor(50, 50).red(), 200) << "solid in the middle";
    // The shape's left edge is at x = 30, so x = 26 lies 4 pixels outside it, within reach of the
    // radius of 10, while (2, 2) is 28 pixels off on both axes and stays black.
    const int outside = target.pixelColor(26, 50).red();
    EXPECT_GT(outside, 10) << "soft beyond the edge";
    EXPECT_LT(outside, 200);
    EXPECT_EQ(target.pixelColor(2, 2).red(), 0);
}


// The blur sums only where the picture has spread so far: a picture blurred on its own gives the pixels of the
// same picture blurred with transparent room all round it, which the blur sums whole. A sum cut short anywhere
// (a line, a column or a reach left out) would show as a difference.
TEST(BlurCacheTest, APictureBlurredAloneMatchesItBlurredInsideTransparentRoom) {
    const struct {
        QSize size;
        double radius;
    } cases[] = {{{23, 9}, 5}, {{1, 1}, 5}, {{40, 31}, 10}, {{7, 18}, 2.5}, {{12, 12}, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1x%2 blurred %3").arg(c.size.width()).arg(c.size.height()).arg(c.radius).toStdString());
        // A diagonal stroke of mixed colours and opacities.
        QImage alone(c.size, QImage::Format_ARGB32_Premultiplied);
        alone.fill(Qt::transparent);
        // A pixel belongs to the stroke when |x·h − y·w| ≤ 2w: in the 23 × 9 picture, row 0 takes
        // x·9 ≤ 46, so x from 0 to 5. setPixel stores the number unchanged in this format, hence
        // qPremultiply.
        for (int y = 0; y < alone.height(); ++y)
            for (int x = 0; x < alone.width(); ++x)
                if (std::abs(x * alone.height() - y * alone.width()) <= alone.width() * 2)
                    alone.setPixel(x, y, qPremultiply(qRgba(40 + 7 * x % 200, 255 - 5 * y % 200, 90, 120 + 3 * x % 135)));
        constexpr int room = 30;
        QImage roomy(alone.size() + QSize(2 * room, 2 * room), QImage::Format_ARGB32_Premultiplied);
        roomy.fill(Qt::transparent);
        QPainter(&roomy).drawImage(room, room, alone);
        const QImage a = BlurCache::blurred(alone, c.radius), b = BlurCache::blurred(roomy, c.radius);
        EXPECT_GT(a.width(), alone.width()) << "grown by the blur's reach";
        // Both results grow by the same reach r on each side: pixel (0, 0) of `a` stands for (−r,
        // −r) of `alone`, which is (30 − r, 30 − r) in `roomy` and lands at (30, 30) in `b`. So
        // the copy starts at `room`, with r cancelled out.
        EXPECT_TRUE(a == b.copy(room, room, a.width(), a.height())) << "the same pixels";
    }
}
TEST(VelocityTrackerTest, MeasuresTheRecentVelocityAndPredictsWhereADragComesToRest) {
    VelocityTracker tracker;
    for (int i = 0; i <= 10; ++i)
        tracker.add(QPointF(i * 10, 0), i * 0.01);
    EXPECT_NEAR(tracker.velocity().x(), 1000, 1e-6);
    // Steps of 10 every 0.01 s make 1000 per second. The rest point is the last position, 100,
    // plus 998 / 2 = 499, so 599.
    EXPECT_NEAR(tracker.predictedEnd().x(), 100 + 1000 * 0.998 / (1000 * 0.002), 1e-6);
    tracker.reset();
    EXPECT_EQ(tracker.velocity(), QPointF());
}

TEST(ViewStateHoldersTest, FlagsStartOffScalarsStartAtOneAndEverySetIsTold) {
    ViewFlag flag;
    ViewScalar scalar;
    EXPECT_FALSE(flag.on());
    EXPECT_DOUBLE_EQ(scalar.value(), 1.0);
    int told = 0;
    flag.observe([&told] { ++told; });
    scalar.observe([&told] { ++told; });
    flag.setOn(false);
    scalar.setValue(1.0);
    EXPECT_EQ(told, 2) << "also when the value does not change";
}

// The card's light follows the pointer; calm or plain cards never light.
TEST(SoftHoverTest, ACardGlowsUnderThePointerUnlessCalmOrPlain) {
    application();
    SimRunLoop clock;
    QWidget host;
    // The card finds this clock through its host, so its light changes with advanceBy and not with
    // real time. The clock is declared before `host` and so outlives it.
    setEnvironment(host, [&clock](EnvironmentOverrides& o) { o.clock = &clock; });
    NightCard card(14, new KitText("", 14, QFont::Normal, Qt::white), &host);
    card.resize(200, 80);
    const int atRest = renderOver(card).pixelColor(150, 60).red();
    hover(card, {150, 60});
    clock.advanceBy(0.2);
    const int lit = renderOver(card).pixelColor(150, 60).red();
    EXPECT_GE(lit, atRest + 5) << "white at 0.035 under the pointer";
    for (bool calm : {true, false}) {
        // The pointer has not left the card, so only the environment can put the light out. Each
        // pass sets both fields, so `calm` from the first pass is cleared before `plain` is tried
        // on its own.
        setEnvironment(host, [calm](EnvironmentOverrides& o) {
            o.calm = calm;
            o.plain = !calm;
        });
        EXPECT_EQ(renderOver(card).pixelColor(150, 60).red(), calm ? atRest : 0) << (calm ? "calm" : "plain");
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
