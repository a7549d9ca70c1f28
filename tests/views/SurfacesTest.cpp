#include "views/ViewTestSupport.h"

#include "backends/sim/SimRunLoop.h"
#include "ui/KitText.h"
#include "ui/LiveSmoothnessWitness.h"
#include "ui/NightCard.h"
#include "ui/NightPalette.h"
#include "ui/NoktoMark.h"
#include "ui/PillButton.h"
#include "ui/TourDimming.h"

#include <QAccessible>
#include <QPainter>
#include <QThread>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace nokto {
namespace {
namespace surfaces_test {

using namespace viewtest;

TEST(NightPaletteTest, ValuesAreTheTableAndSharedByEveryReader) {
    EXPECT_EQ(NightPalette::ink().rgb(), NightPalette::inkVeil().rgb());
    EXPECT_NEAR(NightPalette::inkVeil().alphaF(), 0.92, 0.001);
    EXPECT_EQ(NightPalette::accent(), QColor(158, 197, 255));
    EXPECT_NEAR(NightPalette::textSecondary().alphaF(), 0.74, 0.001);
    EXPECT_DOUBLE_EQ(NightMotion::snap().duration, 0.18);
    EXPECT_NEAR(NightMotion::snap().curve.valueForProgress(1), 1, 1e-9);
    EXPECT_GT(NightMotion::snap().curve.valueForProgress(0.3), 0.8) << "a fast start, a long soft landing";
    std::vector<const QColor*> seen(8);
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < seen.size(); ++i)
        readers.emplace_back([&seen, i] { seen[i] = &NightPalette::amberPale(); });
    for (std::thread& t : readers)
        t.join();
    for (const QColor* c : seen)
        EXPECT_EQ(c, seen.front());
}

// A 200 × 80 card over the settings backdrop: its fill in the middle and its border along the top.
TEST(NightCardTest, FillAndSheenAgainstPlainBlackWithItsWhiteBorder) {
    application();
    QWidget host;
    auto* card = new NightCard(14, new KitText("Rested", 14, QFont::Normal, Qt::white), &host);
    card->resize(200, 80);
    const QColor backdrop = NightPalette::inkRaised();
    QImage image = renderOver(*card, backdrop);
    // The veil: #0A0B0E at 0.92 over #0C0D10.
    EXPECT_TRUE(near(image.pixelColor(150, 60), 10, 11, 14, 1)) << image.pixelColor(150, 60).name().toStdString();
    const QColor sheenTop = image.pixelColor(100, 0);
    EXPECT_GT(sheenTop.red(), 20) << "the sheen starts at white 0.12";
    EXPECT_LT(sheenTop.red(), 50);
    const QColor sheenBottom = image.pixelColor(100, 79);
    EXPECT_LT(sheenBottom.red(), sheenTop.red()) << "and fades to 0.03 at the bottom";

    setEnvironment(host, [](EnvironmentOverrides& o) { o.plain = true; });
    image = renderOver(*card, backdrop);
    EXPECT_TRUE(near(image.pixelColor(150, 60), 0, 0, 0, 0)) << "plain: pure black";
    EXPECT_TRUE(near(image.pixelColor(100, 0), 255, 255, 255, 2)) << "plain: a 1.5-point white border";
    EXPECT_GT(image.pixelColor(100, 1).red(), 100);
    EXPECT_TRUE(near(image.pixelColor(100, 3), 0, 0, 0, 0));
}

// The card widens its content to the full width inside its padding, so a short row's control stands at the
// card's trailing edge; content that keeps its own size stays at the leading edge.
TEST(NightCardTest, ContentTakesTheFullWidthAtTheLeadingEdge) {
    application();
    QWidget host;
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new KitText("Nokto", 13, QFont::Normal, Qt::white), 1);
    auto* control = new PillButton("Check", false, true, {});
    line->addWidget(control);
    auto* card = new NightCard(10, row, &host);
    auto* fixed = new KitText("Alone", 13, QFont::Normal, Qt::white);
    fixed->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* fixedCard = new NightCard(10, fixed, &host);
    for (NightCard* c : {card, fixedCard})
        c->setGeometry(0, 0, 900, 60);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(control->mapTo(card, QPoint(control->width(), 0)).x(), 890) << "the control at the trailing edge";
    EXPECT_EQ(fixed->x(), 10);
    EXPECT_EQ(fixed->width(), fixed->sizeHint().width());
}

TEST(NoktoMarkTest, SizesAndColoursAtTwentyFourAndTenPoints) {
    application();
    EXPECT_NEAR(NoktoMark::strokeWidth(24), 3.96, 1e-9);
    EXPECT_NEAR(NoktoMark::ringDiameter(24), 20.04, 1e-9);
    EXPECT_NEAR(NoktoMark::sparkWidth(24), 2.16, 1e-9);
    EXPECT_DOUBLE_EQ(NoktoMark::strokeWidth(10), 2.2);
    EXPECT_DOUBLE_EQ(NoktoMark::sparkWidth(10), 1.6);

    QWidget host;
    setEnvironment(host, [](EnvironmentOverrides& o) { o.scale = 4; });
    for (double size : {24.0, 10.0}) {
        NoktoMark mark(size, &host);
        mark.resize(mark.sizeHint());
        const int px = mark.width();
        EXPECT_EQ(px, int(size * 4));
        QImage image = renderOver(mark, Qt::black);
        const double ringBottom = (size / 2 + NoktoMark::ringDiameter(size) / 2) * 4; // the ring's lowest point
        const QColor ring = image.pixelColor(px / 2, int(ringBottom) - 1);
        EXPECT_GT(ring.blue(), 200) << size << " accent ring: " << ring.name().toStdString();
        EXPECT_GT(ring.blue(), ring.red() + 40) << size;
        EXPECT_TRUE(near(image.pixelColor(px / 2, px / 2 + px / 8), 0, 0, 0, 8)) << size << " black disc";
        const QColor top = image.pixelColor(px / 2, int((size / 2 - NoktoMark::ringDiameter(size) / 2) * 4) + 1);
        EXPECT_GT(top.red(), 200) << size << " the paper arc over the top: " << top.name().toStdString();

        setEnvironment(host, [](EnvironmentOverrides& o) { o.plain = true; });
        image = renderOver(mark, Qt::black);
        EXPECT_TRUE(near(image.pixelColor(px / 2, int(ringBottom) - 1), 255, 255, 255, 30)) << size << " plain: white ring";
        setEnvironment(host, [](EnvironmentOverrides& o) { o.plain = false; });
    }
    NoktoMark mark(24);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&mark)->state().invisible);
}

TEST(SmoothnessWitnessTest, ReadsTheRateAndFrameTimeAndRestsWhenStopped) {
    application();
    struct Case {
        int fps;
        const char* readout;
    };
    const Case cases[] = {{60, "60 Hz · 16.7"}, {120, "120 Hz · 8.3"}, {30, "30 Hz · 33.3"}, {0, "24 Hz · 41.7"}, {12, "24 Hz · 41.7"}};
    for (const Case& c : cases) {
        LiveSmoothnessWitness witness(c.fps, false);
        EXPECT_EQ(witness.readout(), QString::fromUtf8(c.readout)) << c.fps;
    }
    LiveSmoothnessWitness sixty(60, false);
    EXPECT_EQ(sixty.accessibleName(), QStringLiteral("Live smoothness witness: 60 Hz, 16.7 ms/frame"));
    EXPECT_EQ(sixty.objectName(), QStringLiteral("smoothness.witness.rail"));

    SimRunLoop clock(0);
    QWidget host;
    setEnvironment(host, [&clock](EnvironmentOverrides& o) { o.clock = &clock; });
    LiveSmoothnessWitness witness(60, true, &host);
    clock.advanceBy(0.5001);
    EXPECT_NEAR(witness.knobPosition(), 0.5 + 0.44 * std::sin(2.1 * 0.5), 1e-9) << "time held to whole frames";
    clock.advanceBy(0.01);
    EXPECT_NEAR(witness.knobPosition(), 0.5 + 0.44 * std::sin(2.1 * 30 / 60.0), 1e-9) << "still in frame 30";
    setEnvironment(host, [](EnvironmentOverrides& o) { o.reduceMotion = true; });
    EXPECT_DOUBLE_EQ(witness.knobPosition(), 0.5);
    setEnvironment(host, [](EnvironmentOverrides& o) {
        o.reduceMotion = false;
        o.calm = true;
    });
    EXPECT_DOUBLE_EQ(witness.knobPosition(), 0.5);
}

// A white panel holding a pill button, dimmed for the tour.
TEST(TourDimmingTest, DimmedContentDrawsFadedAndTakesNoClick) {
    application();
    QWidget window;
    window.resize(200, 100);
    auto* content = new QWidget(&window);
    content->setGeometry(0, 0, 200, 100);
    content->setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    content->setPalette(palette);
    int actions = 0;
    auto* pill = new PillButton("Try", true, false, [&actions] { ++actions; }, content);
    pill->setGeometry(120, 30, 70, 40);
    EXPECT_EQ(window.childAt(150, 50), pill);

    struct Case {
        bool plain;
        int level;
    };
    for (const Case& c : {Case{false, over(0.14, 255)}, Case{true, over(0.22, 255)}}) {
        setEnvironment(window, [&c](EnvironmentOverrides& o) { o.plain = c.plain; });
        setTourDimmed(content, true);
        const QImage image = renderOver(window, Qt::black);
        EXPECT_NEAR(image.pixelColor(10, 10).red(), c.level, 3) << (c.plain ? "plain" : "not plain");
        EXPECT_NE(window.childAt(150, 50), pill) << "clicks pass to what lies below";
        EXPECT_NE(window.childAt(10, 10), content);
        setTourDimmed(content, false);
        EXPECT_EQ(renderOver(window, Qt::black).pixelColor(10, 10), QColor(Qt::white)) << "undimmed: unchanged";
        EXPECT_EQ(window.childAt(150, 50), pill);
    }
    // Colour loses most of its saturation.
    palette.setColor(QPalette::Window, QColor(255, 0, 0));
    content->setPalette(palette);
    setEnvironment(window, [](EnvironmentOverrides& o) { o.plain = false; });
    setTourDimmed(content, true);
    const QColor red = renderOver(window, Qt::black).pixelColor(10, 10);
    EXPECT_GT(red.green(), 3) << "saturation 0.15 mixes in grey";
    EXPECT_LT(red.red(), 20);
}

} // namespace
} // anonymous namespace
} // namespace nokto
