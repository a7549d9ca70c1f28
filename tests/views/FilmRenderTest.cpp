/*
 * Renders the films offscreen at 640 by 400 and checks the pictures by sampling colours and mean
 * light in chosen regions. Regions are mostly written as fractions of the picture, and the ring
 * test works out its own geometry to find the pixels to read. Two tests call the drawing helpers
 * directly, without a whole film. The last group exercises the shared desk image cache, which
 * outlives a single test and so has to be emptied around each one.
 */
#include "views/ViewTestSupport.h"

#include "films/FilmScripts.h"
#include "films/view/FilmDeskCache.h"
#include "films/view/FilmKit.h"
#include "films/view/FilmPainter.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace nokto {
namespace {
namespace film_render_test {

using namespace viewtest;

constexpr double W = 640;
constexpr double H = 400;

// Frames are kept as images beside the test, for a person to look at.
QImage frameAt(ModeFilmKind kind, double t, std::string_view language = "en") {
    const QImage image = FilmPainter::render(kind, W, H, 1, t, language);
    QDir().mkpath(QStringLiteral("film-frames"));
    // The result of the save is ignored, so an unwritable folder does not fail a test. The
    // language is part of the name, which keeps the Spanish dim frame from replacing the English
    // one at the same time.
    image.save(QStringLiteral("film-frames/%1-%2-%3.png")
                   .arg(QString::fromUtf8(rawValue(kind).data(), int(rawValue(kind).size())))
                   .arg(t, 0, 'f', 2)
                   .arg(QString::fromUtf8(language.data(), int(language.size()))));
    return image;
}

// The weights add up to 1, so the result stays on the 0 to 255 scale of the channels, and every
// threshold below is on that scale.
double luminance(QRgb c) { return 0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c); }

// The mean luminance of a region given in fractions of the picture.
double meanLuminance(const QImage& image, QRectF fraction) {
    // Fractions are cut down to whole pixels: 0.42 of 640 is 268.8 and becomes 268. A side is at
    // least one pixel, so the division at the end never meets a zero area. The region has to lie
    // inside the picture, because pixels are read without a bounds check.
    const QRect r(int(fraction.x() * image.width()), int(fraction.y() * image.height()),
                  std::max(1, int(fraction.width() * image.width())), std::max(1, int(fraction.height() * image.height())));
    double sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            sum += luminance(image.pixel(x, y));
    return sum / (r.width() * r.height());
}

int brightPixels(const QImage& image, QRect r, int threshold = 120) {
    int count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            count += luminance(image.pixel(x, y)) > threshold;
    return count;
}

struct FilmRenders : ::testing::Test {
    ApplicationFirst first;
};

TEST_F(FilmRenders, EveryFilmDrawsAtItsPosterAndKeyTimes) {
    for (ModeFilmKind kind : allModeFilmKinds) {
        const double length = filmLength(kind);
        // A mean above 0.5 only rules out a picture that is black nearly everywhere; it says
        // nothing about what is drawn.
        for (double t : {0.0, 0.3 * length, filmPosterTime(kind), 0.85 * length}) {
            const QImage image = frameAt(kind, t);
            ASSERT_EQ(image.size(), QSize(640, 400));
            EXPECT_GT(meanLuminance(image, {0, 0, 1, 1}), 0.5) << rawValue(kind) << " at " << t;
        }
    }
}

TEST_F(FilmRenders, CoreAtItsPosterIsBlackAroundTheLitVideo) {
    const QImage image = frameAt(ModeFilmKind::core, 3.5);
    // The browser's page and the desktop beside the windows are black.
    EXPECT_LT(meanLuminance(image, {0.08, 0.4, 0.2, 0.3}), 0.5);
    // The region is about 192 by 40 pixels, so a mean of 0.5 leaves room for the light of some 15
    // white pixels, enough for a stray smoothed edge but not for a lit window.
    EXPECT_LT(meanLuminance(image, {0.02, 0.85, 0.3, 0.1}), 0.5);
    // The video picture in the dark video-site window stays lit (its ridges, moon and progress bar).
    EXPECT_GT(meanLuminance(image, {0.42, 0.31, 0.33, 0.3}), 8);
    // The rest of the video site's window is dark.
    EXPECT_LT(meanLuminance(image, {0.8, 0.35, 0.12, 0.3}), 0.5);
}

TEST_F(FilmRenders, FollowAtSixSecondsLightsSixGraceTicksClockwiseFromTwelve) {
    const QImage image = frameAt(ModeFilmKind::follow, 6.0);
    // The AI chat's ring: window (0.04, 0.1, 0.36, 0.42) of the picture.
    const QRectF win(0.04 * W, 0.1 * H, 0.36 * W, 0.42 * H);
    // The window is 230.4 by 168, so the candidates are 14.28, 12.8 and 5.5, and g is 14.28. The
    // centre then falls near (234.8, 61), and the ticks are read 0.74 × 14.28, about 10.6 pixels,
    // away from it.
    const double g = std::max({0.085 * std::min(win.width(), win.height()), 0.032 * H, 5.5});
    const QPointF c(win.right() - g - std::max(0.03 * win.width(), 4.0), win.top() + g + std::max(0.04 * win.height(), 4.0));
    int lit = 0;
    for (int i = 0; i < 12; ++i) {
        // Taking off a quarter turn puts i = 0 at twelve o'clock. With y growing downwards a
        // larger angle goes clockwise, so i = 3 is three o'clock.
        const double theta = 2 * std::numbers::pi * i / 12 - std::numbers::pi / 2;
        const QPointF at = c + QPointF(std::cos(theta), std::sin(theta)) * 0.74 * g;
        const QColor pixel = image.pixelColor(at.toPoint());
        const bool isLit = pixel.blue() > 150;
        EXPECT_EQ(isLit, i < 6) << "tick " << i;
        lit += isLit;
    }
    EXPECT_EQ(lit, 6);
}

TEST_F(FilmRenders, DimAtFourSecondsHalvesTheDesktopAndNamesTheLevelInTheUsersLanguage) {
    const QImage lit = frameAt(ModeFilmKind::dim, 0);
    const QImage dimmed = frameAt(ModeFilmKind::dim, 4.0);
    // The menu bar's paper dot at half its light.
    const QPoint dot(int(0.022 * W), int(std::max(0.044 * H, 5.0) / 2));
    // The dot is read at (14, 8). Dividing by the same pixel of the undimmed frame makes the check
    // independent of the dot's own colour.
    EXPECT_NEAR(luminance(dimmed.pixel(dot)) / luminance(lit.pixel(dot)), 0.5, 0.08);
    // "Dim 50%" under the lit window, at 0.92 of pale accent.
    const QRect label(int(0.1 * W), int(0.83 * H), int(0.32 * W), int(0.07 * H));
    // The maximum is taken because only pixels fully inside a letter reach the text colour;
    // smoothed edges are darker and would pull an average down.
    int brightest = 0;
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x)
            brightest = std::max(brightest, qRed(dimmed.pixel(x, y)));
    EXPECT_NEAR(brightest, over(0.92, 234), 8);
    const QImage spanish = frameAt(ModeFilmKind::dim, 4.0, "es");
    EXPECT_GT(brightPixels(spanish, label), brightPixels(dimmed, label)) << "\"Atenuado 50%\" is the longer word";
}

TEST_F(FilmRenders, ScreensAtFourSecondsHasTwoCoveredMonitorsBlackAndOneLit) {
    const QImage image = frameAt(ModeFilmKind::screens, 4.0);
    // Turns a part of one monitor into the fractions of the whole picture that meanLuminance
    // expects. For a monitor at x = 100 and 200 wide, a part starting at 0.5 starts at (100 + 100)
    // / 640 = 0.3125.
    auto screenLuminance = [&](int index, QRectF part) {
        const FilmScreenRect s = screensMonitorRect(index, W, H);
        return meanLuminance(image, {(s.x + part.x() * s.w) / W, (s.y + part.y() * s.h) / H, part.width() * s.w / W,
                                     part.height() * s.h / H});
    };
    // The index is not the screen's number: index 0 is Screen 2 and index 1 is Screen 1.
    EXPECT_LT(screenLuminance(0, {0.05, 0.05, 0.9, 0.9}), 0.5) << "Screen 2 covered";
    EXPECT_LT(screenLuminance(1, {0.07, 0.3, 0.25, 0.4}), 0.5) << "Screen 1 covered beside the video";
    EXPECT_GT(screenLuminance(2, {0.15, 0.25, 0.7, 0.5}), 8) << "Screen 3 left alone";
    EXPECT_GT(screenLuminance(1, {0.43, 0.32, 0.32, 0.3}), 6) << "the video on Screen 1 stays lit";
}

TEST_F(FilmRenders, TheLogoRimRunsOverTheTopOnTheYDownCanvas) {
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        // The inner scope ends the painter before any pixel is read back.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        FilmKit::logoGlyph(p, 100, 100, 40);
    }
    // The pale rim covers the top of the ring; the bottom keeps the accent.
    EXPECT_TRUE(near(image.pixelColor(100, 60), 0xea, 0xf2, 0xff, 12)) << image.pixelColor(100, 60).name().toStdString();
    // The samples lie 40 pixels from the centre, on the ring itself. A rim swept the other way
    // round would turn this bottom one pale.
    EXPECT_TRUE(near(image.pixelColor(100, 140), 0x9e, 0xc5, 0xff, 12)) << image.pixelColor(100, 140).name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(60, 100), 0x9e, 0xc5, 0xff, 12));
}

TEST_F(FilmRenders, TheArcHelperRunsClockwiseForIncreasingAngles) {
    const QPainterPath quarter = FilmKit::arc({0, 0}, 10, 0, std::numbers::pi / 2, ArcDirection::increasing);
    // From three o'clock down to six o'clock on a y-down canvas.
    EXPECT_NEAR(quarter.pointAtPercent(0).x(), 10, 1e-6);
    // Half of a quarter turn is 45°, and 10 × sin 45° is 7.07. The tolerance is wider here because
    // the path approximates the circle with curves.
    EXPECT_NEAR(quarter.pointAtPercent(0.5).y(), 7.07, 0.05);
    EXPECT_NEAR(quarter.pointAtPercent(1).y(), 10, 1e-6);
    const QPainterPath back = FilmKit::arc({0, 0}, 10, 0, std::numbers::pi / 2, ArcDirection::decreasing);
    // Going the other way covers 270°, so its middle is at −135°, where y is −7.07.
    EXPECT_NEAR(back.pointAtPercent(0.5).y(), -7.07, 0.05) << "the long way round through the top";
}

struct DeskCacheFixture : FilmRenders {
    // The base fixture is built before this runs and destroyed after the destructor below, so both
    // clears happen while its member is alive.
    DeskCacheFixture() { FilmDeskCache::shared().clear(); }
    ~DeskCacheFixture() override { FilmDeskCache::shared().clear(); }
    void drawDesk(double w, double h, double scale) {
        // The tiny target is enough, since the cache goes by the requested size times the
        // painter's scale and not by the image drawn on.
        QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        p.scale(scale, scale);
        FilmDeskCache::shared().draw(p, w, h);
    }
};

TEST_F(DeskCacheFixture, HoldsOneImagePerPixelSizeAndScale) {
    drawDesk(400, 250, 2);
    drawDesk(400, 250, 2);
    EXPECT_EQ(FilmDeskCache::shared().size(), 1u);
    EXPECT_TRUE(FilmDeskCache::shared().contains("800x500@2.0"));
    drawDesk(400, 250, 1);
    EXPECT_TRUE(FilmDeskCache::shared().contains("400x250@1.0"));
    // keyFor takes sizes already in pixels and does not multiply them by the scale.
    EXPECT_EQ(FilmDeskCache::keyFor(601, 376, 1.5), "601x376@1.5");
}

TEST_F(DeskCacheFixture, ATwentySixthKeyEmptiesTheCacheFirst) {
    for (int i = 0; i < 25; ++i)
        drawDesk(20 + i, 10, 1);
    EXPECT_EQ(FilmDeskCache::shared().size(), 25u);
    // The widths 20 to 44 gave 25 different keys. A single entry afterwards shows that all of them
    // went, not just the oldest.
    drawDesk(100, 10, 1);
    EXPECT_EQ(FilmDeskCache::shared().size(), 1u);
    EXPECT_TRUE(FilmDeskCache::shared().contains("100x10@1.0"));
}

TEST_F(DeskCacheFixture, AKeyThatWouldPassFourMegapixelsEmptiesItAndHugeSizesAreNotCached) {
    drawDesk(1024, 1024, 1);
    // At scale 2 this is 2048 × 2048 = 4,194,304 pixels, and with the 1,048,576 already held the
    // sum would be 5,242,880.
    drawDesk(1024, 1024, 2);
    EXPECT_EQ(FilmDeskCache::shared().size(), 1u) << "1 + 4 megapixels is past the limit";
    EXPECT_LE(FilmDeskCache::shared().pixelTotal(), FilmDeskCache::maxPixels);
    // Oversized, infinite, not-a-number and zero sizes must leave the count at 1: storing one
    // would add an entry, and clearing for one would lose the entry held.
    drawDesk(1e7, 1e7, 1);
    drawDesk(std::numeric_limits<double>::infinity(), 100, 1);
    drawDesk(std::nan(""), 100, 1);
    drawDesk(0, 100, 1);
    EXPECT_EQ(FilmDeskCache::shared().size(), 1u);
}

} // namespace
} // anonymous namespace
} // namespace nokto
