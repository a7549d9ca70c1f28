#include "lighting/VideoFrames.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {

TEST(VideoFramesTest, BarsCutOnlyWhenTheyMatterAndLeaveEnough) {
    const WindowRect r{0, 0, 800, 450};
    struct Case {
        const char* name;
        VideoBarTrimmer::EdgeInsets insets;
        WindowRect expected;
    };
    const Case cases[] = {
        {"3 pt everywhere is noise", {3, 3, 3, 3}, r},
        {"4 pt on one side applies all four", {4, 3, 3, 3}, {4, 3, 793, 444}},
        {"letterbox, on whole points", {0, 0, 60.4, 60.4}, {0, 60, 800, 329}},
        {"less than 140 pt left", {0, 0, 160, 160}, r},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frameInsideBars(c.insets, r), c.expected) << c.name;
}

struct Trimmer : ::testing::Test {
    VideoBarTrimmer trimmer;
    std::vector<std::uint32_t> measured;
    void SetUp() override {
        trimmer.trimmedFrame = [this](std::uint32_t w, const WindowRect&, const WindowRect&) {
            measured.push_back(w);
            return std::optional<WindowRect>();
        };
    }
    void cache(std::uint32_t w, Size raw, Size window, VideoBarTrimmer::EdgeInsets insets, Seconds at) {
        trimmer.cache[w] = {raw, window, insets, false, at};
    }
};

TEST_F(Trimmer, CachedTrimScalesWithTheWindowAndAsksForAFreshMeasure) {
    cache(1, {1280, 720}, {1280, 720}, {0, 0, 40, 40}, 100);
    const WindowRect small{0, 0, 640, 360};
    EXPECT_EQ(litVideoFrame(trimmer, 1, std::nullopt, small, small, 100.1, TrimThread::background),
              (WindowRect{0, 20, 640, 320}));
    EXPECT_TRUE(measured.empty()) << "younger than 0.15 s";
    litVideoFrame(trimmer, 1, std::nullopt, small, small, 100.2, TrimThread::background);
    EXPECT_EQ(measured, std::vector<std::uint32_t>{1});
}

TEST_F(Trimmer, PicturesOutsideTheirWindowOrTooSmallAreNeverMeasured) {
    cache(2, {800, 450}, {800, 450}, {0, 0, 40, 40}, 0);
    const WindowRect video{-100, 0, 800, 450};
    const WindowRect window{0, 0, 800, 450};
    EXPECT_EQ(litVideoFrame(trimmer, 2, std::nullopt, video, window, 50, TrimThread::background),
              (WindowRect{-100, 40, 800, 370}))
        << "trimmed from the cache";
    EXPECT_EQ(litVideoFrame(trimmer, 3, std::nullopt, {0, 0, 199, 300}, window, 50, TrimThread::background),
              (WindowRect{0, 0, 199, 300}));
    EXPECT_TRUE(measured.empty());
}

TEST_F(Trimmer, HeldTrimmerMeasuresNothing) {
    const WindowRect video{0, 0, 800, 450};
    trimmer.holdUntil = 10;
    litVideoFrame(trimmer, 4, std::nullopt, video, video, 5, TrimThread::background);
    trimmer.failures[4] = 20;
    litVideoFrame(trimmer, 4, std::nullopt, video, video, 15, TrimThread::background);
    EXPECT_TRUE(measured.empty());
    litVideoFrame(trimmer, 4, std::nullopt, video, video, 25, TrimThread::background);
    EXPECT_EQ(measured.size(), 1u);
}

TEST(ScaledFoundTest, FoundVideosFollowTheirWindow) {
    const VideoFinder::Found found{{100, 100, 800, 450}, {100, 100, 800, 450}, "video", VideoFinder::Step::video,
                                   WindowRect{100, 100, 800, 450}, {{100, 500, 800, 50}}};
    const WindowRect old{0, 0, 1000, 700};

    const auto moved = scaledFound(old, {200, 50, 1000, 700}, found);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->frame, (WindowRect{300, 150, 800, 450}));
    EXPECT_EQ(moved->rawFrame, (WindowRect{300, 150, 800, 450}));
    EXPECT_EQ(moved->overlayMasks, (std::vector<WindowRect>{{300, 550, 800, 50}})) << "the same size only moves";

    const auto half = scaledFound(old, {0, 0, 500, 350}, found);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->frame, (WindowRect{50, 50, 400, 225}));
    EXPECT_EQ(half->overlayMasks, (std::vector<WindowRect>{{50, 250, 400, 25}})) << "a proportional shrink keeps masks";
    EXPECT_EQ(half->label, "video");

    const auto wider = scaledFound(old, {0, 0, 1200, 700}, found);
    EXPECT_FALSE(wider) << "neither moved nor shrunk proportionally: nothing to carry";
    EXPECT_FALSE(scaledFound(old, {5000, 0, 1000, 700}, VideoFinder::Found{{2000, 0, 10, 10}, {2000, 0, 10, 10}, "",
                                                                         VideoFinder::Step::video, std::nullopt, {}}))
        << "a frame outside the window";
}

} // namespace
} // namespace nokto
