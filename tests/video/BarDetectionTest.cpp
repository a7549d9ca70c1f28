/*
 * Checks the steps behind trimming dark bars off a video, each on its own with data made here.
 * lumaSample turns a captured image into a grid of lightness bytes, detectBars finds the bars in
 * such a grid and answers insets in points of the video, and settleTrim decides whether the insets
 * of one scan take effect. No result passes from one step to the next, so a failure points at a
 * single step. Grids are painted with Sample, images hold one flat value, and trim states are
 * written out by hand.
 */
#include "video/BarDetection.h"
#include "video/LumaSample.h"
#include "video/TrimSettling.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nokto {
namespace {
namespace bar_detection_test {

// A generated luma sample: a textured picture everywhere, with bars painted over it.
struct Sample {
    int width;
    int height;
    // One byte per point, row after row from the top.
    std::vector<std::uint8_t> bytes;

    Sample(int w, int h) : width(w), height(h), bytes(std::size_t(w) * std::size_t(h)) {
        // Values run from 60 to 187, so they fit a byte and stay above bars painted at 40. One
        // step sideways or down changes the value by 37 or 91, so no picture line is flat like a
        // bar.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                at(x, y) = std::uint8_t(60 + (x * 37 + y * 91) % 128);
    }
    std::uint8_t& at(int x, int y) { return bytes[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    // The end column and row are left out: rows(0, 64, v) paints rows 0 to 63. The ends must stay
    // within width and height, as `at` indexes the bytes directly. Answering *this lets calls be
    // chained, a later one painting over an earlier one.
    Sample& fill(int x0, int y0, int x1, int y1, std::uint8_t v) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                at(x, y) = v;
        return *this;
    }
    Sample& rows(int from, int to, std::uint8_t v) { return fill(0, from, width, to, v); }
    Sample& columns(int from, int to, std::uint8_t v) { return fill(from, 0, to, height, v); }
    // Bars of `depth` lines at the top and bottom.
    Sample& letterbox(int depth, std::uint8_t v) { return rows(0, depth, v).rows(height - depth, height, v); }
    Sample& pillarbox(int depth, std::uint8_t v) { return columns(0, depth, v).columns(width - depth, width, v); }
};

// In a 512 x 512 sample of this video a column stands for 2.5 pt and a row for about 1.41 pt.
const WindowRect hd{0, 0, 1280, 720};
// Here a row of a 512-row sample is 1.25 pt, so 50 rows are 62.5 pt and, with the 2 pt cut into
// the picture, 64.5.
const WindowRect squarishVideo{0, 0, 800, 640};

// Expected insets name the two sides first, then top and bottom. The portrait case has 175 columns
// at 2.5 pt, 437.5 pt, and 2 pt more make 439.5; the stacked case has 60 rows at 1.25 pt, 75 pt,
// and so 77.
TEST(BarDetectionTest, GeneratedSamplesGiveTheirBars) {
    struct Case {
        const char* name;
        Sample sample;
        WindowRect video;
        BarInsets expected;
        // Empty stands for a first scan. In the moving-content case both pictures are equal and
        // only the bars differ, 40 against 41; that single level is enough to reject them.
        std::optional<Sample> previous = std::nullopt;
    };
    // A letterbox of 64 sample rows in a 1280 x 720 video is 90 pt; the cut reaches 2 pt into the picture.
    const BarInsets hdLetterbox{0, 0, 92, 92};
    // letterbox answers a reference to the temporary Sample, so `logo` must be a copy, made before
    // the temporary ends.
    Sample logo = Sample(512, 512).letterbox(64, 40);
    // A bright block of 100 x 30 points, wholly within the 64 rows of the top bar; the bar must
    // still be cut at full depth.
    logo.fill(20, 10, 120, 40, 200);
    // Bars of 40 and 41 in a fine check pattern: flat enough to look like bars, not uniform enough for a
    // portrait cut.
    Sample dithered = Sample(512, 512).pillarbox(175, 40);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            if ((x < 175 || x >= 337) && (x + y) % 2)
                dithered.at(x, y) = 41;
    // Each bar row is 40 in its left half and 60 in its right, so a bar need not have one value
    // across its whole length.
    Sample twoLevel(512, 512);
    twoLevel.fill(0, 0, 256, 50, 40).fill(256, 0, 512, 50, 60).fill(0, 462, 256, 512, 40).fill(256, 462, 512, 512, 60);
    const Case cases[] = {
        {"letterbox", Sample(512, 512).letterbox(64, 40), hd, hdLetterbox},
        {"pillarbox: 4:3 in 16:9", Sample(512, 512).pillarbox(64, 40), hd, {162, 162, 0, 0}},
        {"dark grey bars of 20 are cut", Sample(512, 512).letterbox(64, 20), hd, hdLetterbox},
        {"pure black bars are not", Sample(512, 512).letterbox(64, 0), hd, {}},
        {"a channel logo in one bar", logo, hd, hdLetterbox},
        {"still bars against the previous scan", Sample(512, 512).letterbox(64, 40), hd, hdLetterbox,
         Sample(512, 512).letterbox(64, 40)},
        {"moving content in a flat-looking bar", Sample(512, 512).letterbox(64, 40), hd, {},
         Sample(512, 512).letterbox(64, 41)},
        {"bars reaching 42 %", Sample(512, 512).letterbox(220, 40), hd, {}},
        {"portrait video in a 16:9 player", Sample(512, 512).pillarbox(175, 40), hd, {439.5, 439.5, 0, 0}},
        {"portrait video with bars not uniform", dithered, hd, {}},
        {"a single bar", Sample(512, 512).rows(0, 64, 40), hd, {}},
        {"less than 120 pt left", Sample(300, 250).letterbox(70, 40), {0, 0, 300, 250}, {}},
        {"enough left", Sample(300, 250).letterbox(40, 40), {0, 0, 300, 250}, {0, 0, 42, 42}},
        {"two-level bars", twoLevel, squarishVideo, {0, 0, 64.5, 64.5}},
        {"stacked bars", Sample(512, 512).rows(0, 30, 40).rows(30, 60, 60).rows(452, 512, 40), squarishVideo,
         {0, 0, 77, 77}},
        {"top and bottom far apart", Sample(512, 512).rows(0, 20, 40).rows(412, 512, 40), hd, {}},
        {"a sample under 32 points", Sample(31, 100).letterbox(20, 40), {0, 0, 310, 1000}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t>* previous = c.previous ? &c.previous->bytes : nullptr;
        EXPECT_EQ(detectBars(c.sample.bytes, c.sample.width, c.sample.height, previous, c.video), c.expected) << c.name;
    }
    const Sample letterbox = Sample(512, 512).letterbox(64, 40);
    // 512 x 511 asks for 512 bytes fewer than the sample holds; the mismatch gives no bars.
    EXPECT_EQ(detectBars(letterbox.bytes, 512, 511, nullptr, hd), BarInsets{}) << "a sample of another size";
    const Sample other(256, 256);
    // With the unusable previous sample left out, the result is that of a first scan.
    EXPECT_EQ(detectBars(letterbox.bytes, 512, 512, &other.bytes, hd), hdLetterbox) << "a previous sample of another size is ignored";
}

// Greys keep their value, while 200, 40, 40 gives 255, more than its brightest channel. The same
// kind of tint at 14, 4, 4 stays at 14, so dark bars with a slight cast still read as dark.
TEST(LumaSampleTest, LightnessOfPixelsAndSampleSize) {
    struct Case {
        const char* name;
        std::uint8_t r, g, b;
        int expected;
    };
    const Case cases[] = {
        {"grey 20", 20, 20, 20, 20},      {"grey 200", 200, 200, 200, 200}, {"black", 0, 0, 0, 0},
        {"strong colour", 200, 40, 40, 255}, {"faint dark tint takes its brightest channel", 14, 4, 4, 14},
        {"dark, barely lit", 10, 10, 10, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lumaOf(c.r, c.g, c.b), c.expected) << c.name;

    // Every byte is 40, so the expected lightness depends neither on channel order nor on which
    // pixels are picked. Width and height are each brought down to 512, which turns a 16:9 capture
    // into a square sample.
    WindowImage image{1920, 1080, std::vector<std::uint8_t>(std::size_t(1920) * 1080 * 4, 40)};
    const auto sample = lumaSample(image);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->width, 512);
    EXPECT_EQ(sample->height, 512);
    EXPECT_EQ(sample->bytes.size(), 512u * 512u);
    EXPECT_EQ(sample->bytes[1000], 40);

    WindowImage small{300, 200, std::vector<std::uint8_t>(std::size_t(300) * 200 * 4, 40)};
    EXPECT_EQ(lumaSample(small)->width, 300) << "small captures keep their size";
    // The same image has just given a sample, so only the HDR flag can be the reason for refusing
    // it.
    small.hdr = true;
    EXPECT_FALSE(lumaSample(small)) << "HDR";
    WindowImage tiny{63, 200, std::vector<std::uint8_t>(std::size_t(63) * 200 * 4, 40)};
    EXPECT_FALSE(lumaSample(tiny)) << "under 64 pixels";
}

TEST(TrimSettlingTest, BarsApplyOnlyWhenTwoScansAgree) {
    const BarInsets none{};
    const BarInsets bars{0, 0, 90, 90};
    // 3 pt and 1 pt away from `bars`, which still counts as the same bars; `other` is 50 pt away
    // and does not.
    const BarInsets close{0, 0, 93, 91};
    const BarInsets other{0, 0, 40, 40};
    struct Case {
        const char* name;
        std::optional<TrimState> former;
        BarInsets detected;
        int attempts;
        TrimSettlement expected;
    };
    // A former state is what is in force, then what is pending. Agreement with the insets in force
    // keeps the old numbers (90, 90), while agreement with the pending ones takes the new (93,
    // 91). In these cases a result is locked exactly when nothing is left pending.
    const Case cases[] = {
        {"first sight: pending", std::nullopt, bars, 1, {none, bars, false}},
        {"no pending, near: stable", TrimState{bars, std::nullopt}, close, 2, {bars, std::nullopt, true}},
        {"no pending, new bars: pending", TrimState{none, std::nullopt}, bars, 2, {none, bars, false}},
        {"confirmed: the newer values apply", TrimState{none, bars}, close, 2, {close, std::nullopt, true}},
        {"back to what is in force", TrimState{bars, other}, close, 2, {bars, std::nullopt, true}},
        {"neither, bars in force stay", TrimState{bars, other}, none, 2, {bars, std::nullopt, true}},
        {"neither, no bar detected", TrimState{none, bars}, none, 2, {none, std::nullopt, true}},
        {"neither, new bars get another try", TrimState{none, other}, bars, 2, {none, bars, false}},
        {"fourth unsettled scan locks", TrimState{none, other}, bars, 4, {none, std::nullopt, true}},
    };
    for (const Case& c : cases) {
        const TrimSettlement got = settleTrim(c.former, c.detected, c.attempts);
        EXPECT_EQ(got.insets, c.expected.insets) << c.name;
        EXPECT_EQ(got.pending, c.expected.pending) << c.name;
        EXPECT_EQ(got.locked, c.expected.locked) << c.name;
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
