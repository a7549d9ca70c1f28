/*
 * Checks the starry sky behind the program's views: how many stars it shows, when it bakes them
 * anew, when it asks for frames and how it answers the pointer. Each test makes a Sky inside a
 * shown host and reads the counters of its live star layer. Time comes from a virtual clock handed
 * down through the host's environment, so a test steps it and then calls frame() where it needs a
 * drawing. A sky that is not live has no star layer, and those tests look at the drawn image or at
 * the pointer being null.
 */
#include "views/ViewTestSupport.h"

#include "backends/sim/SimRunLoop.h"
#include "ui/Sky.h"
#include "ui/SkyStarsView.h"

#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace sky_test {

using namespace viewtest;

// A sky of 900 × 760 points filling a shown host, on a virtual clock.
struct SkyFixture : ::testing::Test {
    // The clock is put into the host's environment before any sky exists, so a sky made as its
    // child runs on virtual time from the start.
    SkyFixture() {
        host.setAttribute(Qt::WA_DontShowOnScreen);
        setEnvironment(host, [this](EnvironmentOverrides& o) { o.clock = &clock; });
        host.resize(900, 760);
    }
    Sky* make(Sky::Options options, SkyTuning tuning = {}) {
        // The host owns the sky as its Qt parent. A test that needs several skies in turn may
        // delete one earlier, which also takes it out of the host.
        auto* sky = new Sky(options, tuning, &host);
        sky->resize(900, 760);
        host.show();
        return sky;
    }

    // The order of the members is needed: ApplicationFirst comes before the first widget, and the
    // clock outlives the host and the skies in it, as members are destroyed in reverse.
    ApplicationFirst first;
    SimRunLoop clock;
    QWidget host;
};

TEST_F(SkyFixture, AMinimalLiveSkyShowsHalfTheStarsAndNeverTwinkles) {
    Sky* sky = make({.count = 101, .moving = true, .fps = 60, .minimal = true, .live = true});
    SkyStarsView* stars = sky->liveStars();
    ASSERT_NE(stars, nullptr);
    // Half of 101 is rounded down to 50.
    EXPECT_EQ(stars->starCount(), 50);
    EXPECT_TRUE(stars->isPaused());
    EXPECT_FALSE(stars->isTicking());
    stars->pointerMoved({100, 100});
    EXPECT_TRUE(stars->swollen().empty()) << "a minimal sky ignores the pointer";
    Sky* still = make({.count = 101, .moving = true, .fps = 60, .minimal = true, .live = false});
    EXPECT_EQ(still->liveStars(), nullptr) << "the still field draws all 101 stars itself";
}

TEST_F(SkyFixture, TwinkleGroupsAndTheRateFollowTheTuning) {
    struct Case {
        SkyTuning tuning;
        int fps;
        int groups;
        double rate;
    };
    // The first case keeps the sky's own 30 frames per second. The second asks for 10 and gets 24,
    // so low rates are raised. The third asks for 30, but the tuning's 90 wins.
    const std::vector<Case> cases{{{std::nullopt, 2}, 30, 2, 30}, {{std::nullopt, 1}, 10, 1, 24}, {{90.0, 1}, 30, 1, 90}};
    for (const Case& k : cases) {
        Sky* sky = make({.count = 320, .moving = true, .fps = k.fps}, k.tuning);
        SkyStarsView* stars = sky->liveStars();
        EXPECT_EQ(stars->twinkleGroups(), k.groups);
        // Each twinkle group bakes three bitmaps, so two groups make six and one group makes
        // three.
        EXPECT_EQ(stars->bakedBitmaps(), 3 * k.groups) << "at most six bitmaps";
        EXPECT_DOUBLE_EQ(stars->animationRate(), k.rate);
        delete sky;
    }
}

TEST_F(SkyFixture, TheLayersRebuildOnlyOnAChangeOfCountSizeOrRate) {
    Sky* sky = make({.count = 120, .moving = true, .fps = 60});
    SkyStarsView* stars = sky->liveStars();
    // The builds made while the sky was set up are taken as the base; the checks below count only
    // what each change adds.
    const int built = stars->builds();
    sky->setOptions({.count = 120, .moving = true, .fps = 60});
    // Motion alone is no reason to rebuild: moving goes from true to false here and the baked
    // layers stay.
    sky->setOptions({.count = 120, .moving = false, .fps = 60});
    EXPECT_EQ(stars->builds(), built) << "the same count and rate, or another motion, keep the layers";
    sky->setOptions({.count = 121, .moving = false, .fps = 60});
    EXPECT_EQ(stars->builds(), built + 1);
    sky->setOptions({.count = 121, .moving = false, .fps = 120});
    EXPECT_EQ(stars->builds(), built + 2);
    sky->resize(901, 760);
    EXPECT_EQ(stars->builds(), built + 3);
    setEnvironment(host, [](EnvironmentOverrides& o) { o.scale = 2; });
    EXPECT_EQ(stars->builds(), built + 4) << "a new zoom (pixel scale and size in points at once) bakes the stars anew, once";
}

TEST_F(SkyFixture, FreezingKeepsTheTwinklePhaseAndAStillSkyDrawsNoFrames) {
    Sky* sky = make({.count = 320, .moving = true, .fps = 60});
    SkyStarsView* stars = sky->liveStars();
    EXPECT_TRUE(stars->isTicking()) << "twinkling needs frames";
    clock.advanceBy(3);
    sky->setOptions({.count = 320, .moving = false, .fps = 60});
    // Three seconds of twinkling have passed. The five standing seconds below add nothing, and
    // after one more moving second the time is 4, not 9.
    const double frozen = stars->twinkleTime();
    EXPECT_NEAR(frozen, 3, 1e-9);
    clock.advanceBy(5);
    EXPECT_DOUBLE_EQ(stars->twinkleTime(), frozen);
    sky->setOptions({.count = 320, .moving = true, .fps = 60});
    clock.advanceBy(1);
    EXPECT_NEAR(stars->twinkleTime(), frozen + 1, 1e-9) << "resumed from where it stood";

    sky->setOptions({.count = 320, .moving = false, .fps = 60});
    // With the pointer taken away and its easing finished, one last frame brings the drawing up to
    // date. The frame count read after it is then the base for the 100 steps of 0.1 s.
    stars->pointerReaction(std::nullopt);
    clock.advanceBy(2); // the pointer's eased moves end
    stars->frame();
    const int drawn = stars->framesDrawn();
    for (int i = 0; i < 100; ++i) {
        clock.advanceBy(0.1);
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(stars->isTicking());
    EXPECT_EQ(stars->framesDrawn(), drawn) << "a standing sky costs no frame over 10 s";
}

// What a frame asks to redraw is all that changed: a screen that takes only those areas from each frame never
// strays from the whole drawing by more than a step of 8-bit colour, while most frames redraw less than all.
TEST_F(SkyFixture, AFrameRedrawsOnlyWhatChangedByAVisibleStep) {
    Sky* sky = make({.count = 320, .moving = true, .fps = 60});
    SkyStarsView* stars = sky->liveStars();
    clock.advanceBy(2); // the window's shift has landed
    stars->frame();
    // The first frame takes in the two seconds that passed; the second finds the same time and has
    // nothing left to change.
    stars->frame();
    EXPECT_TRUE(stars->lastFrameArea().isEmpty()) << "a second frame at the same instant redraws nothing";

    // The screen starts as a full drawing and from here on receives only the areas the frames
    // report. A change left out of an area stays on it as an old pixel and is found by the
    // comparison.
    QImage screen = renderOver(*sky);
    int partial = 0;
    const int frames = 120;
    for (int i = 0; i < frames; ++i) {
        clock.advanceBy(1.0 / 60);
        stars->frame();
        const QRegion area = stars->lastFrameArea();
        if (area != QRegion(stars->rect()))
            ++partial;
        const QImage truth = renderOver(*sky);
        {
            // The clip lets through only the reported area of the full drawing. The block ends the
            // painter before the pixels are read.
            QPainter p(&screen);
            p.setClipRegion(area);
            p.drawImage(0, 0, truth);
        }
        for (int y = 0; y < truth.height(); ++y) {
            const auto* shown = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
            const auto* drawn = reinterpret_cast<const QRgb*>(truth.constScanLine(y));
            for (int x = 0; x < truth.width(); ++x)
                ASSERT_TRUE(near(QColor(shown[x]), qRed(drawn[x]), qGreen(drawn[x]), qBlue(drawn[x]), 2))
                    << "frame " << i << " left a stale pixel at " << x << "," << y;
        }
    }
    // Of 120 frames at least 13 must redraw less than the whole view.
    EXPECT_GT(partial, frames / 10) << "frames where only hero stars changed redraw just those";
}

TEST_F(SkyFixture, SparksSwellNearThePointerAndLingerBeforeTheyGo) {
    Sky* sky = make({.count = 320, .moving = false, .fps = 60});
    SkyStarsView* stars = sky->liveStars();
    clock.advanceBy(1);
    stars->pointerMoved({450, 380});
    ASSERT_FALSE(stars->swollen().empty());
    // Any swollen star will do, so the first entry is taken. Its key finds the spark's serial,
    // which tells the same spark from a new one.
    const int star = stars->swollen().begin()->first;
    const std::optional<int> serial = stars->sparkSerial(star);
    ASSERT_TRUE(serial);
    EXPECT_TRUE(stars->isTicking()) << "the eased moves need frames";

    stars->pointerReaction(std::nullopt);
    // Half a second is less than the 0.8 s a spark lingers, so the pointer's return finds it still
    // there and its serial is unchanged.
    clock.advanceBy(0.5);
    stars->frame();
    stars->pointerReaction(QPointF(450, 380));
    EXPECT_EQ(stars->sparkSerial(star), serial) << "swollen again within 0.8 s: the same spark";

    stars->pointerReaction(std::nullopt);
    // This time 0.9 s pass, longer than the 0.8 s, and the next frame removes the spark.
    clock.advanceBy(0.9);
    stars->frame();
    EXPECT_FALSE(stars->sparkSerial(star)) << "gone 0.8 s after it shrank";
}

TEST_F(SkyFixture, PointerReactionsKeepToTheFrameGrid) {
    Sky* sky = make({.count = 320, .moving = false, .fps = 30});
    SkyStarsView* stars = sky->liveStars();
    clock.advanceBy(1);
    stars->pointerMoved({100, 100});
    const auto first = stars->swollen();
    stars->pointerMoved({700, 600}); // the same instant: dropped
    EXPECT_EQ(stars->swollen(), first);
    clock.advanceBy(0.02);
    stars->pointerMoved({700, 600}); // within the same 1/30-s frame: dropped
    EXPECT_EQ(stars->swollen(), first);
    // The two steps add up to 0.04 s, past the 0.033 s of a frame at 30 per second, so this third
    // move counts.
    clock.advanceBy(0.02);
    stars->pointerMoved({700, 600});
    EXPECT_NE(stars->swollen(), first);
}

TEST_F(SkyFixture, AClickOnTheSkyReachesTheControlBehindIt) {
    auto* button = new QPushButton(QStringLiteral("Behind"), &host);
    button->setGeometry(100, 100, 120, 40);
    Sky* sky = make({.count = 50, .moving = true, .fps = 60});
    sky->raise();
    // childAt passes over widgets that let the mouse through. The raised sky covers both points,
    // yet the first gives the button and the second gives nothing, not the sky.
    EXPECT_EQ(host.childAt(QPoint(150, 120)), button);
    EXPECT_EQ(host.childAt(QPoint(600, 600)), nullptr);
}

TEST_F(SkyFixture, PlainIsPureBlackAndTheHazeCacheStaysSmall) {
    setEnvironment(host, [](EnvironmentOverrides& o) { o.plain = true; });
    Sky* sky = make({.count = 200, .moving = true, .fps = 60, .live = false});
    // The red backdrop would show wherever the sky left a pixel unpainted. The loops sample a
    // coarse grid, each point of which must be pure black.
    const QImage plain = renderOver(*sky, Qt::red);
    for (int y = 0; y < plain.height(); y += 37)
        for (int x = 0; x < plain.width(); x += 41)
            ASSERT_TRUE(near(plain.pixelColor(x, y), 0, 0, 0, 0)) << x << "," << y;
    EXPECT_EQ(sky->liveStars(), nullptr);

    // Thirty different widths are asked for one after another, while at most nine images may stay
    // in the cache.
    for (int w = 100; w < 130; ++w)
        ASSERT_FALSE(Sky::hazeImage(w, 100).isNull());
    EXPECT_LE(Sky::hazeCacheSize(), 9);
    // The haze comes in a size of its own, not the size asked for.
    EXPECT_EQ(Sky::hazeImage(900, 760).size(), QSize(1080, 608));
}

} // namespace
} // anonymous namespace
} // namespace nokto
