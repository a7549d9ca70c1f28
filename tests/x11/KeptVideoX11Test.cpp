// The kept browser window's video on the real desktop: Chromium, started with its accessibility on, plays a
// local page with a video in a player box; once the screens go black, only the picture stays lit.
#include "activity/ActivityMonitor.h"
#include "support/x11/BrowserProcess.h"
#include "support/x11/X11DesktopFixture.h"
#include "video/ElementReads.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace nokto {
namespace {
namespace kept_video_x11_test {

using test::videoColour;
constexpr std::uint32_t black = 0x000000;

// Media detection that names the browser as the app that plays: its window is kept for its media.
struct BrowserPlays : NoActivityMonitor {
    // Filled by the test once the browser's process id is known; until then no app is reported as
    // playing.
    MediaResult media;
    MediaResult readMediaNow() override { return media; }
};

class KeptVideoX11Test : public test::X11DesktopFixture {
protected:
    // Only the activity source is replaced; the other providers keep their defaults.
    Providers replacements() override { return {.activity = &activity}; }

    std::string writePage() {
        const std::string path = folder.path() + "/video.html";
        std::ofstream(path) << test::videoPage("Nokto kept video");
        return "file://" + path;
    }

    // The page's window as the browser's tree gives it, once its title names the page.
    std::optional<WindowRect> pageWindow(pid_t pid) {
        // Polls for up to 15 seconds, since the browser builds its window and tree in its own
        // time. Each read may come back empty meanwhile, so every result is checked before use. A
        // window counts only if its title names the page and it is wider than 600, which the 900
        // asked for at launch meets. On a timeout the result is empty.
        Accessibility& ax = desktop->platform().accessibility;
        std::optional<WindowRect> found;
        test::waitUntil([&] {
            const AXRead read = ax.readAttributes(ax.applicationElement(pid), {"AXWindows"}, 0.5);
            const auto* windows = read.values.empty() ? nullptr : std::get_if<std::vector<AXElement>>(&read.values[0]);
            for (AXElement w : windows ? *windows : std::vector<AXElement>{}) {
                const AXRead title = ax.readAttributes(w, {"AXTitle"}, 0.25);
                const std::string* text = title.values.empty() ? nullptr : axText(title.values[0]);
                const auto frame = axWindowFrame(ax, w);
                if (text && text->find("Nokto kept video") != std::string::npos && frame && frame->width > 600)
                    found = frame;
            }
            return found.has_value();
        }, 15);
        return found;
    }

    // Takes a new screenshot on each call, so polling with it sees the screen as it is now.
    std::uint32_t pixel(int x, int y) { return test::rgbAt(test::screenshot(desktop->connection()), x, y); }

    BrowserPlays activity;
};

TEST_F(KeptVideoX11Test, OnlyThePictureOfTheKeptChromiumWindowStaysLit) {
    const std::string chromium = test::programPath("chromium");
    if (chromium.empty())
        GTEST_SKIP() << "chromium is not installed";
    // The profile lies in the test's own folder, so no browser already running on another profile
    // takes over the page and leaves this process without a window.
    test::BrowserProcess browser({chromium, "--no-sandbox", "--user-data-dir=" + folder.path() + "/chromium",
                                  "--force-renderer-accessibility", "--no-first-run", "--disable-gpu",
                                  "--window-position=0,0", "--window-size=900,600", writePage()});
    ASSERT_GT(browser.pid(), 0);
    ASSERT_TRUE(pageWindow(browser.pid())) << "the browser shows no window with the page";
    // Measured before the blackout, while the page is still fully visible; the later checks use
    // this box as their reference.
    std::optional<WindowRect> picture;
    ASSERT_TRUE(test::waitUntil([&] {
        return (picture = test::colourBox(test::screenshot(desktop->connection()), videoColour)).has_value();
    }, 10));

    // Must be set before the blackout starts, so that the browser is already reported as playing
    // when the controller asks.
    activity.media.appPIDs = {browser.pid()};
    activity.media.reasons[browser.pid()] = "video power assertion";
    controller->performBlackOutNow();
    // Black alone is not enough: the video's frame must have been found too, as it is read below.
    ASSERT_TRUE(test::waitUntil([&] { return controller->isBlackShown() && controller->lighting.video.has_value(); }, 15))
        << "no video was lit";

    const int cx = static_cast<int>(picture->x + picture->width / 2);
    const int cy = static_cast<int>(picture->y + picture->height / 2);
    EXPECT_TRUE(test::waitUntil([&] { return pixel(cx, cy) == videoColour; }, 5)) << "the picture is lit";
    EXPECT_TRUE(test::waitUntil([&] {
        // Samples 60 pixels beyond the right and the bottom edge. For a box at x 100 and 320 wide,
        // the centre is x 260 and the right sample x 480.
        return pixel(static_cast<int>(picture->x + picture->width + 60), cy) == black &&
               pixel(cx, static_cast<int>(picture->y + picture->height + 60)) == black;
    }, 5)) << "the page around the picture is dark";
    // Only the size is compared, within 2 pixels; the position is covered by the lit centre and
    // the dark samples.
    EXPECT_NEAR(controller->lighting.video->frame.width, picture->width, 2);
    EXPECT_NEAR(controller->lighting.video->frame.height, picture->height, 2);

    test::keepScreenshot("kept-video-chromium.png");
}

} // namespace
} // anonymous namespace
} // namespace nokto
