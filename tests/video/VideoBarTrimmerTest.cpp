/*
 * Checks when the bars found in a window's captured picture come into force, when they are dropped
 * again and what reaches the log. A first scan leaves its bars pending, and a second scan that
 * agrees locks them; the trimmer runs that second scan itself on a timer, so tests scan once and
 * then advance virtual time. The outcome is read from the trimmer's cached entry, from the
 * simulated window list's count of captures and from the log file. The fixture composes the
 * program on the simulated desktop and takes it down before that desktop goes.
 */
#include "LetterboxedPicture.h"

#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/Log.h"
#include "lighting/VideoFrames.h"
#include "video/VideoBarTrimmer.h"
#include "video/VideoDetection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace nokto {
namespace {
namespace video_bar_trimmer_test {

// The program's own trimmer on a simulated desktop, in virtual time, over scripted window captures.
class VideoBarTrimmerTest : public ::testing::Test {
protected:
    SimDesktop desk;
    std::unique_ptr<Program> program;
    // Borrowed from the program's controller, so it dangles once TearDown has reset the program.
    VideoBarTrimmer* trimmer = nullptr;

    void SetUp() override {
        // Set before the launch, so that trimLines finds the program's lines through
        // LogFile::logPath.
        LogFile::configure(desk.paths().logs());
        desk.defaults().set("onboarded", Value(true));
        desk.addScreen({0, 0, 1920, 1080}, "Main", "uuid-main");
        program = composeProgram(desk.platform());
        program->launch();
        trimmer = program->controller().videoDetection().barTrimmer();
        // A fatal failure in SetUp makes googletest skip the test body, so the tests use the
        // pointer without checking it.
        ASSERT_NE(trimmer, nullptr);
    }

    void TearDown() override {
        program.reset();
        LogFile::configure("");
    }

    // A player window whose picture has top and bottom bars of `bar` points.
    std::uint32_t addPlayer(const WindowRect& bounds, int bar) {
        // Players share one pid and owner, so tests tell them apart by the returned id alone.
        SimWindowSpec spec;
        spec.pid = 50;
        spec.owner = "Player";
        spec.bounds = bounds;
        const std::uint32_t id = desk.addWindow(spec);
        // The picture is as large as the window in points, with fractions cut off by the int
        // conversions. Moving or resizing the window later does not redraw it; a test that wants
        // new bars sets a new picture.
        desk.windows().setWindowPicture(id, test::letterboxedPicture(int(bounds.width), int(bounds.height), bar));
        return id;
    }

    // Passes the window's current bounds for both rectangles, so the whole window is what gets
    // trimmed. The result is empty when a capture was refused or its scan was discarded. The id
    // must name an existing window, because the lookup is dereferenced directly.
    std::optional<WindowRect> scan(std::uint32_t id) {
        const WindowRect bounds = desk.windows().window(id)->bounds;
        return trimmer->trimmedFrame(id, bounds, bounds);
    }

    // The trimmer's log lines so far.
    std::vector<std::string> trimLines() const {
        std::vector<std::string> out;
        std::ifstream in(LogFile::logPath());
        for (std::string line; std::getline(in, line);) {
            // Drops the log prefix, which ends at the first "] ", so that tests compare the bare
            // message.
            const std::string message = line.substr(line.find("] ") + 2);
            // rfind from position 0 can match only at the start, so a line that merely mentions
            // these words stays out.
            if (message.rfind("bar trim:", 0) == 0 || message.rfind("video trimmer:", 0) == 0)
                out.push_back(message);
        }
        return out;
    }

    static constexpr WindowRect hd{100, 100, 1280, 720};
};

TEST_F(VideoBarTrimmerTest, BarsApplyAtTheSecondScanAndLock) {
    const std::uint32_t player = addPlayer(hd, 90);
    EXPECT_EQ(scan(player), hd) << "a first detection never applies at once";
    ASSERT_TRUE(trimmer->entry(player));
    EXPECT_FALSE(trimmer->entry(player)->locked);
    // The order is left, right, top, bottom, as in the log line below. Bars drawn 90 pt high are
    // reported as 92, 2 pt more than the black itself.
    EXPECT_EQ(trimmer->entry(player)->pendingInsets, (BarInsets{0, 0, 92, 92}));

    // The two advances bracket the timer: at 0.17 s nothing has locked, at 0.18 s the rescan has
    // run and agreed.
    desk.runLoop().advanceBy(0.17);
    EXPECT_FALSE(trimmer->entry(player)->locked) << "the rescan comes 0.18 s later";
    desk.runLoop().advanceBy(0.01);
    const auto entry = trimmer->entry(player);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->locked);
    EXPECT_EQ(entry->insets, (BarInsets{0, 0, 92, 92}));
    EXPECT_EQ(entry->previousLuma, nullptr) << "a locked entry keeps no sample";
    // The whole list is compared, so this also shows that the pending detection of the first scan
    // wrote no line.
    EXPECT_EQ(trimLines(), std::vector<std::string>{"bar trim: #" + std::to_string(player) +
                                                    " L=0 R=0 T=92 B=92 raw=1280x720 locked=true"});

    const std::size_t captures = desk.windows().captureCount();
    desk.runLoop().advanceBy(5);
    EXPECT_EQ(desk.windows().captureCount(), captures) << "a locked trim is not rescanned by the trimmer";
    EXPECT_FALSE(trimmer->needsScan(player, hd, hd));
    // Served with the locked insets: the top moves from 100 to 192 and the height shrinks from 720
    // to 720 - 2 * 92 = 536.
    EXPECT_EQ(scan(player), (WindowRect{100, 192, 1280, 536}));
}

// A picture whose height wavers by 1 pt stays comparable, but each sample differs in size from the last, so
// no motion is measured and every scan sees its own bars.
TEST_F(VideoBarTrimmerTest, BarsThatChangeOnEveryScanLockAfterTheFourth) {
    const std::uint32_t player = addPlayer({100, 100, 640, 480}, 30);
    // The test never advances the run loop, so the timed rescan does not step in and the four
    // attempts are the four calls of scan.
    for (int i = 0; i < 4; ++i) {
        const double height = i % 2 ? 481 : 480;
        desk.windows().moveWindow(player, {100, 100, 640, height});
        desk.windows().setWindowPicture(player, test::letterboxedPicture(640, int(height), i % 2 ? 60 : 30));
        EXPECT_EQ(scan(player), (WindowRect{100, 100, 640, height})) << i;
        const auto entry = trimmer->entry(player);
        ASSERT_TRUE(entry);
        // Two scans in a row never agree here, so it is the fourth attempt that ends the search
        // and locks, not a match.
        EXPECT_EQ(entry->locked, i == 3) << i;
        EXPECT_EQ(entry->attempts, i + 1);
    }
    // Giving up keeps the insets that applied before and drops the pending ones, and since nothing
    // changed no trim line is logged.
    EXPECT_EQ(trimmer->entry(player)->insets, BarInsets{}) << "what was in force: nothing, for a window seen the first time";
    EXPECT_FALSE(trimmer->entry(player)->pendingInsets);
    EXPECT_TRUE(trimLines().empty());
}

TEST_F(VideoBarTrimmerTest, AResizeOfMoreThanTwoPointsStartsOver) {
    const std::uint32_t player = addPlayer(hd, 90);
    scan(player);
    // Past the 0.18 s of the automatic rescan, so the entry is locked before the window is
    // resized.
    desk.runLoop().advanceBy(0.2);
    ASSERT_TRUE(trimmer->entry(player)->locked);

    desk.windows().moveWindow(player, {100, 100, 1282, 720});
    EXPECT_FALSE(trimmer->needsScan(player, {100, 100, 1282, 720}, {100, 100, 1282, 720})) << "2 pt is the same size";
    desk.windows().moveWindow(player, {100, 100, 1284, 720});
    // The width is compared with the 1280 of the cached scan, not with the 1282 just asked about:
    // 4 pt is a new size, while 2 pt from 1282 would not be.
    EXPECT_EQ(scan(player), (WindowRect{100, 100, 1284, 720})) << "starts over without bars";
    EXPECT_FALSE(trimmer->entry(player)->locked);
    EXPECT_EQ(trimmer->entry(player)->attempts, 1);
    desk.runLoop().advanceBy(0.2);
    EXPECT_TRUE(trimmer->entry(player)->locked) << "until two scans agree again";
    EXPECT_EQ(trimmer->entry(player)->insets.top, 92);
}

TEST_F(VideoBarTrimmerTest, AFailedCaptureHoldsThatWindowForFiveSecondsOnly) {
    const std::uint32_t failing = addPlayer(hd, 90);
    const std::uint32_t other = addPlayer({100, 900, 1280, 720}, 90);
    desk.windows().setCaptureFails(failing, true);
    // Goes through litVideoFrame rather than the trimmer directly, then drains the loop so that
    // work it queued has finished before captures are counted.
    const auto layout = [&](std::uint32_t id) {
        const WindowRect bounds = desk.windows().window(id)->bounds;
        litVideoFrame(*trimmer, id, std::nullopt, bounds, bounds, desk.runLoop().uptime(), TrimThread::main);
        desk.runLoop().runUntilIdle();
    };
    layout(failing);
    ASSERT_EQ(desk.windows().captureCount(), 1u);
    // Captures would succeed from here on, so only the hold can keep the count at 1 in the next
    // layout.
    desk.windows().setCaptureFails(failing, false);
    desk.runLoop().advanceBy(4.9);
    layout(failing);
    EXPECT_EQ(desk.windows().captureCount(), 1u) << "held off for 5 s";
    layout(other);
    EXPECT_EQ(desk.windows().captureCount(), 2u) << "another window is scanned";
    desk.runLoop().advanceBy(0.2);
    layout(failing);
    // One failed capture, the other window's first scan, its rescan within the 0.2 s just
    // advanced, and this one make at least four. The failure now lies 5.1 s back.
    EXPECT_GE(desk.windows().captureCount(), 4u) << "scanned again after 5 s";
    EXPECT_TRUE(trimmer->entry(failing));
}

TEST_F(VideoBarTrimmerTest, ARefusalGivesOneNoticePerDenial) {
    const std::uint32_t player = addPlayer(hd, 90);
    desk.windows().setCaptureAllowed(false);
    EXPECT_FALSE(scan(player));
    // Well past the 5 s hold of a failed capture, so the missing second notice is not just that
    // hold at work.
    desk.runLoop().advanceBy(11);
    EXPECT_FALSE(scan(player));
    desk.runLoop().runUntilIdle();
    const std::string notice = "video trimmer: Screen Recording permission not granted; black bar trimming skipped";
    EXPECT_EQ(trimLines(), std::vector<std::string>{notice});
    // A refusal is noticed before capturing, so no capture is even tried.
    EXPECT_EQ(desk.windows().captureCount(), 0u);

    desk.windows().setCaptureAllowed(true);
    EXPECT_TRUE(scan(player));
    desk.windows().setCaptureAllowed(false);
    EXPECT_FALSE(scan(player));
    desk.runLoop().runUntilIdle();
    EXPECT_EQ(trimLines(), (std::vector<std::string>{notice, notice})) << "access seen again re-arms the notice";
}

TEST_F(VideoBarTrimmerTest, ForgetAndContentChangesDiscardAScanInFlight) {
    const std::uint32_t player = addPlayer(hd, 90);
    // Each action runs from the capture observer, in the middle of a scan. The result then belongs
    // to content that is no longer shown, so it must be neither returned nor cached.
    const std::vector<std::pair<const char*, std::function<void()>>> interruptions = {
        {"forget", [&] { trimmer->forget(player); }},
        {"the window's content", [&] { trimmer->noteContent("video-2", player, ""); }},
        {"an area's content", [&] { trimmer->noteContent("page-2", 0, "42:0,0,1280,720"); }},
        {"the page's content", [&] { trimmer->noteContent("page-b", 0, ""); }},
    };
    // Seeds one key for the window, one for an area and one for the page, so that each
    // interruption is a change from a known key and not a first sighting. The area names another
    // pid and place than the player's, and a change there still discards the scan.
    trimmer->noteContent("video-1", player, "");
    trimmer->noteContent("page-1", 0, "42:0,0,1280,720");
    trimmer->noteContent("page-a", 0, "");
    for (const auto& [name, interrupt] : interruptions) {
        desk.windows().setCaptureObserver([&](std::uint32_t) { interrupt(); });
        EXPECT_FALSE(scan(player)) << name;
        EXPECT_FALSE(trimmer->entry(player)) << name;
    }
    // The observer refers to the loop's own variable, which is gone by now, so it must be removed
    // before the next scan.
    desk.windows().setCaptureObserver(nullptr);
    EXPECT_TRUE(scan(player)) << "the same content again changes nothing";
}

TEST_F(VideoBarTrimmerTest, ForgettingABarredWindowReportsNoBars) {
    const std::uint32_t barred = addPlayer(hd, 90);
    const std::uint32_t plain = addPlayer({100, 900, 1280, 720}, 0);
    scan(barred);
    scan(plain);
    // Lets both windows rescan and lock, so that the barred one has insets in force when it is
    // forgotten.
    desk.runLoop().advanceBy(0.2);
    const std::size_t before = trimLines().size();
    trimmer->forget(plain);
    EXPECT_EQ(trimLines().size(), before) << "no bar, nothing to report";
    trimmer->forget(barred);
    // Forgetting writes one last line with all insets at zero, so the log does not end on bars
    // that no longer apply.
    EXPECT_EQ(trimLines().back(), "bar trim: #" + std::to_string(barred) + " L=0 R=0 T=0 B=0 raw=1280x720 locked=false");
    EXPECT_FALSE(trimmer->entry(barred));
}

TEST_F(VideoBarTrimmerTest, TheCacheKeepsTheNewest64) {
    std::vector<std::uint32_t> players;
    for (int i = 0; i < 70; ++i) {
        players.push_back(addPlayer({double(i), 0, 400, 300}, 0));
        scan(players.back());
        // A second for each window keeps their times apart and lets its 0.18 s rescan finish
        // before the next one arrives.
        desk.runLoop().advanceBy(1);
    }
    // 70 windows less 64 places leaves six evicted, the oldest, with indices 0 to 5.
    EXPECT_EQ(trimmer->cachedWindowCount(), 64u);
    for (int i = 0; i < 70; ++i)
        EXPECT_EQ(trimmer->entry(players[std::size_t(i)]).has_value(), i >= 6) << i;
}

} // namespace
} // anonymous namespace
} // namespace nokto
