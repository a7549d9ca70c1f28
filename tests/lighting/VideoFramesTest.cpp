/*
 * Checks how a found video's frame becomes the frame that is lit: black bars are cut off, and a
 * known result follows its window when that moves or shrinks. The trimmer tests draw a letterboxed
 * picture into a simulated window, let the trim lock, then ask litVideoFrame for a frame and
 * compare the capture count before and after. That count tells a cached answer from a fresh
 * measure. Time comes from the desk's run loop or from the moment passed in, so ages and holds are
 * exact.
 */
#include "lighting/VideoFrames.h"

#include "backends/sim/SimDesktop.h"
#include "video/LetterboxedPicture.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace video_frames_test {

TEST(VideoFramesTest, BarsCutOnlyWhenTheyMatterAndLeaveEnough) {
    const WindowRect r{0, 0, 800, 450};
    struct Case {
        const char* name;
        VideoBarTrimmer::EdgeInsets insets;
        WindowRect expected;
    };
    // The insets are left, right, then the two vertical ones. In the second case a single 4 lets
    // the 3s count too: 800 - 4 - 3 = 793 and 450 - 3 - 3 = 444. In the third, 450 - 120.8 = 329.2
    // becomes 329. In the last, 450 - 320 leaves only 130, so the frame stays whole.
    const Case cases[] = {
        {"3 pt everywhere is noise", {3, 3, 3, 3}, r},
        {"4 pt on one side applies all four", {4, 3, 3, 3}, {4, 3, 793, 444}},
        {"letterbox, on whole points", {0, 0, 60.4, 60.4}, {0, 60, 800, 329}},
        {"less than 140 pt left", {0, 0, 160, 160}, r},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frameInsideBars(c.insets, r), c.expected) << c.name;
}

// The lighting's entry into the trimmer, over a trimmer of its own on a simulated desktop.
struct Trimmer : ::testing::Test {
    SimDesktop desk;
    // Built from desk, which therefore has to be declared first. Both loop arguments are the same
    // simulated loop, so queued work runs only when a test advances it.
    VideoBarTrimmer trimmer{{desk.runLoop(), desk.runLoop(), desk.windows()}};

    std::uint32_t addPlayer(const WindowRect& bounds, int bar) {
        SimWindowSpec spec;
        spec.bounds = bounds;
        const std::uint32_t id = desk.addWindow(spec);
        desk.windows().setWindowPicture(id, test::letterboxedPicture(int(bounds.width), int(bounds.height), bar));
        return id;
    }
    // Scans until the trim locks.
    void settle(std::uint32_t id, const WindowRect& video) {
        trimmer.trimmedFrame(id, video, video);
        desk.runLoop().advanceBy(0.2);
        // A failed ASSERT returns from this helper only; the calling test carries on with an
        // unlocked trim.
        ASSERT_TRUE(trimmer.entry(id) && trimmer.entry(id)->locked);
    }
    Seconds now() { return desk.runLoop().uptime(); }
};

TEST_F(Trimmer, CachedTrimScalesWithTheWindowAndAsksForAFreshMeasure) {
    const WindowRect big{0, 0, 1280, 720};
    const std::uint32_t player = addPlayer(big, 90);
    settle(player, big);
    const std::size_t captures = desk.windows().captureCount();
    const WindowRect small{0, 0, 640, 360};
    desk.windows().moveWindow(player, small);
    // Half of the 90 pt bar is 45, and the cut goes 1 pt further: y = 46, height 360 - 2 * 46 =
    // 268.
    EXPECT_EQ(litVideoFrame(trimmer, player, std::nullopt, small, small, now(), TrimThread::background),
              (WindowRect{0, 46, 640, 268}))
        << "the bars scaled by one half";
    EXPECT_EQ(desk.windows().captureCount(), captures) << "younger than 0.15 s";
    // Only the moment passed in moves on, not the loop. On the background thread the capture
    // happens within the call, so the count can be read right after it.
    litVideoFrame(trimmer, player, std::nullopt, small, small, now() + 0.15, TrimThread::background);
    EXPECT_EQ(desk.windows().captureCount(), captures + 1);
}

TEST_F(Trimmer, PicturesOutsideTheirWindowOrTooSmallAreNeverMeasured) {
    const WindowRect window{0, 0, 800, 450};
    const std::uint32_t player = addPlayer(window, 50);
    settle(player, window);
    const std::size_t captures = desk.windows().captureCount();
    // Starts 100 pt left of the window. The 50 s added to the time make the cached trim old, so a
    // missing capture is due to the frame and not to a fresh cache.
    const WindowRect video{-100, 0, 800, 450};
    EXPECT_EQ(litVideoFrame(trimmer, player, std::nullopt, video, window, now() + 50, TrimThread::background),
              (WindowRect{-100, 52, 800, 346}))
        << "trimmed from the cache";
    EXPECT_EQ(litVideoFrame(trimmer, player, std::nullopt, {0, 0, 199, 300}, window, now() + 50, TrimThread::background),
              (WindowRect{0, 0, 199, 300}));
    EXPECT_EQ(desk.windows().captureCount(), captures);
}

TEST_F(Trimmer, OnTheMainThreadTheLayoutQueuesOneScanAndAnswersAtOnce) {
    const WindowRect video{0, 0, 800, 450};
    const std::uint32_t player = addPlayer(video, 50);
    EXPECT_EQ(litVideoFrame(trimmer, player, std::nullopt, video, video, now(), TrimThread::main), video);
    EXPECT_EQ(litVideoFrame(trimmer, player, std::nullopt, video, video, now(), TrimThread::main), video);
    EXPECT_EQ(desk.windows().captureCount(), 0u) << "nothing captured on the layout's thread";
    // Both calls above returned the whole video and left one scan between them; it runs once the
    // loop does.
    desk.runLoop().runUntilIdle();
    EXPECT_EQ(desk.windows().captureCount(), 1u) << "one scan queued for the window";
    desk.runLoop().advanceBy(0.2);
    EXPECT_EQ(litVideoFrame(trimmer, player, std::nullopt, video, video, now(), TrimThread::main),
              (WindowRect{0, 52, 800, 346}));
}

TEST_F(Trimmer, HeldTrimmerMeasuresNothing) {
    const WindowRect video{0, 0, 800, 450};
    const std::uint32_t player = addPlayer(video, 50);
    const auto layout = [&] { litVideoFrame(trimmer, player, std::nullopt, video, video, now(), TrimThread::background); };
    desk.windows().setCaptureAllowed(false);
    layout();
    // Allowing captures again does not end the hold: it runs for 10 s from the refused attempt,
    // which itself is not counted as a capture.
    desk.windows().setCaptureAllowed(true);
    desk.runLoop().advanceBy(9.9);
    layout();
    EXPECT_EQ(desk.windows().captureCount(), 0u) << "10 s after a refusal";
    desk.runLoop().advanceBy(0.1);
    // Switched on only after the first hold has run out, and off again right after one attempt.
    // The 5 s that follow are thus kept by the hold alone; the failed attempt does count as a
    // capture.
    desk.windows().setCaptureFails(player, true);
    layout();
    desk.windows().setCaptureFails(player, false);
    EXPECT_EQ(desk.windows().captureCount(), 1u);
    desk.runLoop().advanceBy(4.9);
    layout();
    EXPECT_EQ(desk.windows().captureCount(), 1u) << "5 s after a failed capture";
    desk.runLoop().advanceBy(0.1);
    layout();
    EXPECT_EQ(desk.windows().captureCount(), 2u);
}

TEST(ScaledFoundTest, FoundVideosFollowTheirWindow) {
    const VideoFinder::Found found{{100, 100, 800, 450}, {100, 100, 800, 450}, "video", VideoFinder::Step::video,
                                   WindowRect{100, 100, 800, 450}, {{100, 500, 800, 50}}};
    const WindowRect old{0, 0, 1000, 700};

    // The window moves by (200, 50), and so do both frames and the mask: 100 + 200 = 300, 500 + 50
    // = 550.
    const auto moved = scaledFound(old, {200, 50, 1000, 700}, found);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->frame, (WindowRect{300, 150, 800, 450}));
    EXPECT_EQ(moved->rawFrame, (WindowRect{300, 150, 800, 450}));
    EXPECT_EQ(moved->overlayMasks, (std::vector<WindowRect>{{300, 550, 800, 50}})) << "the same size only moves";

    // Both sides shrink by one half, so offsets from the window's origin and sizes are halved
    // alike.
    const auto half = scaledFound(old, {0, 0, 500, 350}, found);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->frame, (WindowRect{50, 50, 400, 225}));
    EXPECT_EQ(half->overlayMasks, (std::vector<WindowRect>{{50, 250, 400, 25}})) << "a proportional shrink keeps masks";
    EXPECT_EQ(half->label, "video");

    // The width grows by 1.2 while the height stays, so no single scale fits.
    const auto wider = scaledFound(old, {0, 0, 1200, 700}, found);
    EXPECT_FALSE(wider) << "neither moved nor shrunk proportionally: nothing to carry";
    // A pure move, yet the frame at x = 2000 was already outside the old window, which ends at
    // 1000, so nothing is carried over.
    EXPECT_FALSE(scaledFound(old, {5000, 0, 1000, 700}, VideoFinder::Found{{2000, 0, 10, 10}, {2000, 0, 10, 10}, "",
                                                                         VideoFinder::Step::video, std::nullopt, {}}))
        << "a frame outside the window";
}

} // namespace
} // anonymous namespace
} // namespace nokto
