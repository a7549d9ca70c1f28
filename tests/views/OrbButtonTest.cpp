#include "views/ViewTestSupport.h"

#include "backends/sim/SimRunLoop.h"
#include "settings/home/OrbButton.h"
#include "settings/StatsModel.h"
#include "ui/BlurCache.h"
#include "ui/CentredTextLine.h"
#include "ui/KeptGlyphs.h"
#include "ui/NightFont.h"
#include "ui/NightPalette.h"
#include "ui/Orb.h"
#include "ui/OrbPainter.h"
#include "ui/ProgressArc.h"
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

// A redraw of part of the orb shows there what the whole orb's drawing shows: the ring's end, a stretch of it,
// its start, past its end, two places at once and the countdown.
TEST_F(OrbButtonFixture, APartialRedrawShowsTheRingAsTheWholeDrawsIt) {
    stats.setProgress(0.63);
    stats.setLeft(111);
    OrbButton* orb = make(HeroState::ready);
    QImage whole(orb->size(), QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    orb->render(&whole);
    const QPointF c(orb->width() / 2.0, orb->height() / 2.0);
    const auto onRing = [&](double turn) { return Shapes::pointOnCircle(c, 80, turn, -90).toPoint(); };
    const auto around = [](QPoint p, int r) { return QRect(p - QPoint(r, r), p + QPoint(r, r)); };
    struct Case {
        const char* what;
        QRegion area;
    };
    for (const Case& k : {Case{"the ring's end", around(onRing(0.63), 12)},
                          Case{"a stretch of the ring", around(onRing(0.3), 9)},
                          Case{"its start, at the top", around(onRing(0.0), 10)},
                          Case{"past its end", around(onRing(0.7), 10)},
                          Case{"two places", QRegion(around(onRing(0.2), 6)) + around(onRing(0.5), 6)},
                          Case{"the countdown", around(c.toPoint(), 20)}}) {
        SCOPED_TRACE(k.what);
        QImage part(orb->size(), QImage::Format_ARGB32_Premultiplied);
        part.fill(Qt::transparent);
        orb->render(&part, k.area.boundingRect().topLeft(), k.area);
        int worst = 0;
        for (const QRect& r : k.area)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QRgb a = whole.pixel(x, y), b = part.pixel(x, y);
                    worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                }
        EXPECT_EQ(worst, 0);
    }
}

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

// The progress ring's glow and its stroke, each kept step by step as the progress grows and started again when
// it falls back, against the whole round-ended stroke drawn at once (blurred, for the glow): at its least, on a
// kept step's edge, just past one, nearly full and back at a quarter. The rest to the end is laid over the kept
// steps rather than added, a few levels fainter where they meet; a wide stroke makes any end gone wrong stand
// out, and a seam between steps shows as a row of pixels off by half the colour.
TEST(OrbTest, TheProgressArcMatchesTheWholeRingDrawnAtOnceAtAnyProgress) {
    application();
    const QPointF centre(100, 100);
    const QColor colour = NightPalette::withOpacity(NightPalette::accent(), 0.65);
    // Two pixels a point, as the arcs are drawn.
    const auto render = [&](const std::function<void(QPainter&)>& draw) {
        QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
        return image;
    };
    struct Case {
        const char* what;
        double blur;
        int tolerance; // the smoothing's own differences, well under a missing or doubled end's
    };
    // A missing or doubled round end differs by 38 or more in the glow, by 58 or more in the stroke.
    for (const Case& k : {Case{"the glow", 5, 24}, Case{"the stroke", 0, 32}}) {
        ProgressArc arc;
        for (double progress : {0.02, 0.25, 0.2501, 0.6, 0.99, 0.25}) {
            SCOPED_TRACE(std::string(k.what) + " at " + std::to_string(progress));
            const QImage inStretches =
                render([&](QPainter& p) { arc.paint(p, centre, {80, 6, colour, k.blur, 2}, progress); });
            const QImage whole = render([&](QPainter& p) {
                // In short arcs: the toolkit lays a long curve's stroke in a few straight pieces, its edges
                // up to a third of a pixel inside the circle.
                QPainterPath ring = Shapes::trimmedCircle(centre, 80, 0, std::min(progress, 0.005), -90);
                for (double at = 0.005; at < progress; at += 0.005)
                    ring.connectPath(Shapes::trimmedCircle(centre, 80, at, std::min(at + 0.005, progress), -90));
                if (k.blur == 0) {
                    p.strokePath(ring, QPen(colour, 6, Qt::SolidLine, Qt::RoundCap));
                    return;
                }
                QPainterPathStroker stroker;
                stroker.setWidth(6);
                stroker.setCapStyle(Qt::RoundCap);
                BlurCache::shared().drawShadow(p, stroker.createStroke(ring), colour, k.blur, {}, 2);
            });
            int worst = 0, lit = 0;
            for (int y = 0; y < whole.height(); ++y)
                for (int x = 0; x < whole.width(); ++x) {
                    const QRgb a = inStretches.pixel(x, y), b = whole.pixel(x, y);
                    lit += qAlpha(b) > 8;
                    worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                                      std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                }
            EXPECT_GT(lit, 50) << "the arc shows";
            EXPECT_LE(worst, k.tolerance);
        }
    }
}

// The bezel's ticks kept as a picture and relit in place as the countdown lights one more (or, started again,
// fewer) draw the pixels of a picture made afresh for the ticks now lit, the centre off the pixel grid included.
TEST(OrbTest, RelitTicksMatchTheirPictureMadeAfresh) {
    application();
    // Whether the ticks came from the picture, and what they look like.
    const auto render = [](BezelTicksPicture& kept, double progress) {
        BezelInput in;
        in.state = HeroState::ready;
        in.progress = progress;
        in.size = 160;
        in.tickCount = 48;
        QImage image(240, 240, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(1.25, 1.25);
        const bool fromPicture = kept.draw(p, QPointF(96.3, 95.7), in, 1.25);
        return std::pair(fromPicture, image);
    };
    // Seen once, then made.
    const auto madeAfresh = [&](double progress) {
        BezelTicksPicture fresh;
        EXPECT_FALSE(render(fresh, progress).first);
        const auto [fromPicture, image] = render(fresh, progress);
        EXPECT_TRUE(fromPicture);
        return image;
    };
    BezelTicksPicture kept;
    render(kept, 0.5);
    const QImage first = render(kept, 0.5).second;
    EXPECT_TRUE(first == madeAfresh(0.5));
    for (double progress : {0.53, 0.56, 0.9, 0.1}) {
        SCOPED_TRACE(progress);
        const auto [fromPicture, relit] = render(kept, progress);
        EXPECT_TRUE(fromPicture) << "relit at once";
        EXPECT_TRUE(relit == madeAfresh(progress)) << "relit pixel for pixel";
        EXPECT_FALSE(relit == first) << "a tick more or fewer lit shows";
    }
}

// The countdown's title and caption laid out once draw the pixels of the painter's own centred, word-wrapped
// text; what takes more than a line, or holds a tab or a line break, is left to the painter.
TEST(OrbTest, ATitleLaidOutOnceDrawsAsThePainterDrawsIt) {
    application();
    QImage image(300, 80, QImage::Format_ARGB32_Premultiplied);
    const auto draw = [&](const std::function<void(QPainter&)>& text) {
        image.fill(Qt::black);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(1.5, 1.5);
        p.setPen(Qt::white);
        text(p);
        p.end();
        return image.copy();
    };
    using Vertically = CentredTextLine::Vertically;
    struct Case {
        QString text;
        double size;
        QRectF box;
        Vertically vertically;
    };
    for (const Case& c : {Case{"4:59", 30.4, QRectF(20.3, 5.6, 131.2, 40), Vertically::centred},
                          Case{"12:07", 22, QRectF(0, 0, 190, 30), Vertically::centred},
                          Case{"Black out now", 16.8, QRectF(7.5, 10.25, 131.2, 22), Vertically::centred},
                          Case{"Click to black out", 12, QRectF(20.3, 20.7, 131.2, 25), Vertically::top}}) {
        SCOPED_TRACE(c.text.toStdString());
        const QFont font = nightFont(c.size, c.vertically == Vertically::top ? QFont::Normal : QFont::Light);
        const QSizeF box(c.box.width(), c.vertically == Vertically::top ? c.box.height() : QFontMetricsF(font).height());
        const auto line = CentredTextLine::layOut(c.text, font, box, &image, Qt::LeftToRight, c.vertically);
        ASSERT_TRUE(line);
        const QRectF at(c.box.topLeft(), box);
        const int flags = c.vertically == Vertically::top ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignCenter;
        const QImage once = draw([&](QPainter& p) { line->draw(p, at); });
        const QImage painter = draw([&](QPainter& p) {
            p.setFont(font);
            p.drawText(at, flags | Qt::TextWordWrap, c.text);
        });
        EXPECT_TRUE(once == painter);
        EXPECT_NEAR(line->advance(), QFontMetricsF(font, &image).horizontalAdvance(c.text), 0.01);
    }
    const QFont font = nightFont(30, QFont::Light);
    const QSizeF box(100, QFontMetricsF(font).height());
    for (const QString& text : {QString("Black out the screens now"), QString("4\t59"), QString("4\n59"), QString()})
        EXPECT_FALSE(CentredTextLine::layOut(text, font, box, &image, Qt::LeftToRight, Vertically::centred))
            << text.toStdString();
    EXPECT_FALSE(CentredTextLine::layOut("4:59", font, QSizeF(100, box.height() - 1), &image, Qt::LeftToRight,
                                         Vertically::centred))
        << "taller than its box";
}

// A countdown set from its characters' glyphs, kept once, draws the pixels of the painter's own centred text for
// every second of an hour and more, at the title's sizes and off the pixel grid; a character not kept, or a
// font that sets a pair of them otherwise, is shaped as before.
TEST(OrbTest, ACountdownSetFromKeptGlyphsDrawsAsThePainterDrawsIt) {
    application();
    QImage image(240, 70, QImage::Format_ARGB32_Premultiplied);
    const auto draw = [&](double scale, const std::function<void(QPainter&)>& text) {
        image.fill(Qt::black);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(scale, scale);
        p.setPen(Qt::white);
        text(p);
        p.end();
        return image.copy();
    };
    struct Case {
        double size, scale;
        QPointF at;
    };
    for (const Case& c : {Case{30.4, 1.5, {3.3, 1.6}}, Case{22, 1, {0, 0}}, Case{41.8, 1, {7.25, 2.5}}}) {
        const QFont font = nightFont(c.size, QFont::Light);
        const KeptGlyphs kept(QStringLiteral("0123456789:"), font, &image);
        ASSERT_TRUE(kept.kept()) << c.size;
        const QRectF box(c.at, QSizeF(131.2, QFontMetricsF(font).height()));
        std::vector<std::string> differing;
        for (int left = 0; left <= 3700; left += left < 3590 ? 7 : 1) {
            const QString text = QString::asprintf("%d:%02d", left / 60, left % 60);
            const auto line = CentredTextLine::layOut(text, font, box.size(), &image, Qt::LeftToRight,
                                                      CentredTextLine::Vertically::centred, &kept);
            ASSERT_TRUE(line);
            EXPECT_NEAR(line->advance(), QFontMetricsF(font, &image).horizontalAdvance(text), 0.01);
            const QImage set = draw(c.scale, [&](QPainter& p) { line->draw(p, box); });
            const QImage painter = draw(c.scale, [&](QPainter& p) {
                p.setFont(font);
                p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, text);
            });
            if (!(set == painter))
                differing.push_back(text.toStdString());
        }
        EXPECT_EQ(differing, std::vector<std::string>{}) << c.size;
    }
    const QFont font = nightFont(30, QFont::Light);
    EXPECT_FALSE(KeptGlyphs(QStringLiteral("0123456789:"), font, &image).set("4:5a")) << "a character not kept";
    EXPECT_FALSE(KeptGlyphs(QStringLiteral("fi"), font, &image).kept()) << "a pair set as one glyph";
    EXPECT_FALSE(KeptGlyphs(QStringLiteral("AV"), font, &image).kept()) << "a kerned pair";
}

// A countdown's next second changes only its last digits: the redraw is as narrow as those, while any other
// change of a title (another length, letters) redraws the whole of it.
TEST(OrbTest, ACountdownsNextSecondChangesOnlyItsLastDigits) {
    application();
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    const QFont font = nightFont(30.4, QFont::Light);
    const double width = 131.2;
    const auto line = [&](const QString& text) {
        return CentredTextLine::layOut(text, font, QSizeF(width, 40), &device, Qt::LeftToRight,
                                       CentredTextLine::Vertically::centred);
    };
    const auto span = [&](const QString& before, const QString& now) { return line(now)->changedSpan(*line(before), width); };
    const auto whole = line("4:59");
    const double start = (width - whole->advance()) / 2;
    const auto lastDigit = span("4:59", "4:58");
    ASSERT_TRUE(lastDigit);
    const double digit = QFontMetricsF(font, &device).horizontalAdvance("8");
    EXPECT_NEAR(lastDigit->second - lastDigit->first, digit, 0.5) << "one digit wide";
    EXPECT_NEAR(lastDigit->second, start + whole->advance(), 0.5) << "at the end";
    const auto minute = span("5:00", "4:59");
    ASSERT_TRUE(minute);
    EXPECT_NEAR(minute->first, start, 0.5) << "every digit";
    EXPECT_FALSE(span("10:00", "9:59")) << "another length moves every glyph";
    EXPECT_FALSE(span("Allow", "Black")) << "letters";

    // Set from kept glyphs, the ink's rows are known too: the next second drawn over the last within the
    // changed digits and those rows (a point more each way, for the smoothing) shows the next second's pixels.
    const KeptGlyphs kept(QStringLiteral("0123456789:"), font, &device);
    const auto set = [&](const QString& text) {
        return CentredTextLine::layOut(text, font, QSizeF(width, 40), &device, Qt::LeftToRight,
                                       CentredTextLine::Vertically::centred, &kept);
    };
    EXPECT_FALSE(line("4:59")->inkRows(QRectF(0, 0, width, 40))) << "shaped: not known";
    QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
    const QRectF box(10.3, 5.6, width, 40);
    const auto draw = [&](const QString& text, const std::optional<QRectF>& within) {
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(1.25, 1.25);
        if (within) {
            p.setClipRect(*within);
            p.fillRect(*within, Qt::black);
        }
        p.setPen(Qt::white);
        set(text)->draw(p, box);
    };
    for (const auto& [before, now] : {std::pair("4:59", "4:58"), std::pair("5:00", "4:59"), std::pair("0:10", "0:09")}) {
        SCOPED_TRACE(now);
        const auto changed = set(now)->changedSpan(*set(before), width);
        const auto rowsBefore = set(before)->inkRows(box), rowsNow = set(now)->inkRows(box);
        ASSERT_TRUE(changed && rowsBefore && rowsNow);
        const QRectF within(box.x() + changed->first - 3, std::min(rowsBefore->first, rowsNow->first) - 1,
                            changed->second - changed->first + 6,
                            std::max(rowsBefore->second, rowsNow->second) - std::min(rowsBefore->first, rowsNow->first) + 2);
        EXPECT_LT(within.height(), QFontMetricsF(font).height()) << "the glyphs' rows, not the line's";
        image.fill(Qt::black);
        draw(before, std::nullopt);
        draw(now, within);
        const QImage redrawn = image.copy();
        image.fill(Qt::black);
        draw(now, std::nullopt);
        EXPECT_TRUE(redrawn == image);
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
