#include "effects/Canvas.h"
#include "effects/EffectSample.h"
#include "effects/SampleDesktopDrawing.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace sample_drawing_test {

constexpr double W = 320, H = 200;

Image frameAt(WakeEffect effect, double time, double speed = 0.4) {
    Image image(int(W), int(H), 0);
    Canvas canvas(image);
    EffectSample::drawFrame(canvas, effect, W, H, time, speed, nullptr);
    return image;
}

// The running time stays put, so only the loop time moves the picture.
Image foregroundAt(double t) {
    Image image(int(W), int(H), 0);
    Canvas canvas(image);
    drawSampleForeground(canvas, W, H, t, 0.0, 0.7, 1.1, 0.4);
    return image;
}

int alphaAt(const Image& image, double x, double y) { return int(image.pixel(int(x), int(y)) >> 24); }
bool isBlack(std::uint32_t p) { return p == 0xFF000000u; }

TEST(SampleDrawingTest, DesktopIsOpaqueWithItsMenuBarWindowsAndDock) {
    Image image(int(W), int(H), 0);
    Canvas canvas(image);
    drawSampleDesktop(canvas, W, H);
    for (std::uint32_t p : image.pixels)
        ASSERT_EQ(p >> 24, 0xFFu);
    // The front window's sidebar is lighter than the wallpaper beside it; the status dot is green.
    const std::uint32_t statusDot = image.pixel(int(0.075 * W + 0.505 * W - 8), int(0.16 * H + std::max(0.095 * 0.7 * H, 6.0) / 2));
    EXPECT_GT((statusDot >> 8) & 0xFF, 0xC0u);
    EXPECT_EQ(image.pixels, [] {
        Image again(int(W), int(H), 0);
        Canvas c(again);
        drawSampleDesktop(c, W, H);
        return again.pixels;
    }());
    // Tiny sizes keep every minimum and still draw.
    Image tiny(8, 5, 0);
    Canvas small(tiny);
    drawSampleDesktop(small, 8, 5);
    EXPECT_EQ(tiny.pixel(0, 0) >> 24, 0xFFu);
}

TEST(SampleDrawingTest, ThePointerHidesFromJustBeforeGoingDarkUntilJustBeforeWaking) {
    // Before going dark the pointer wanders; from 0.55 s it is gone, and nothing else moves with the loop time
    // until the caret goes at 0.7 s.
    auto differing = [](const Image& a, const Image& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.pixels.size(); ++i)
            n += a.pixels[i] != b.pixels[i];
        return n;
    };
    EXPECT_GT(differing(foregroundAt(0.5), foregroundAt(0.55)), 20);
    EXPECT_EQ(differing(foregroundAt(0.55), foregroundAt(0.69)), 0);
    EXPECT_EQ(differing(foregroundAt(0.71), foregroundAt(2.07)), 0);
    // Back 0.12 s before the black ends (0.7 + 0.4 + 1.1 = 2.2), at (0.44 W, 0.7 H).
    EXPECT_GT(alphaAt(foregroundAt(2.09), 0.44 * W + 1, 0.7 * H + 4), 0);
}

TEST(SampleDrawingTest, FramesOfTheLoop) {
    const double litX = (0.615 + 0.1) * W, litY = (0.135 + 0.1) * H; // inside the lit window
    const double darkX = 0.3 * W, darkY = 0.4 * H;                   // on the code editor
    // Lead-in: the desktop, no black.
    EXPECT_FALSE(isBlack(frameAt(WakeEffect::snap, 0.3).pixel(int(darkX), int(darkY))));
    // Black phase of every effect: black around the lit window, which stays visible.
    for (WakeEffect effect : allWakeEffects) {
        const double g = EffectSample::scaledLength(effect, 0.4);
        const Image black = frameAt(effect, 0.7 + g + 0.5);
        EXPECT_TRUE(isBlack(black.pixel(int(darkX), int(darkY)))) << rawValue(effect);
        EXPECT_FALSE(isBlack(black.pixel(int(litX), int(litY)))) << rawValue(effect);
    }
    // Fade half-way is half covered; at exactly the end of going dark the picture is pure black.
    const Image half = frameAt(WakeEffect::fade, 0.7 + 0.2);
    EXPECT_FALSE(isBlack(half.pixel(int(darkX), int(darkY))));
    EXPECT_TRUE(isBlack(frameAt(WakeEffect::fade, 0.7 + 0.4).pixel(int(darkX), int(darkY))));
    // The tail shows the desktop again (waking is instant), and the loop repeats.
    EXPECT_FALSE(isBlack(frameAt(WakeEffect::melt, 0.7 + 1.35 + 1.1 + 0.1).pixel(int(darkX), int(darkY))));
    EXPECT_TRUE(isBlack(frameAt(WakeEffect::melt, 3.65 + 0.7 + 1.35 + 0.5).pixel(int(darkX), int(darkY))));
}

} // namespace
} // anonymous namespace
} // namespace nokto
