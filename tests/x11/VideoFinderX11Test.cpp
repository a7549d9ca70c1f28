// The video finder on the real desktop: a browser started with its accessibility on shows a local page
// with a 640 x 360 video in a player box, and the program composed on this desktop finds it.
#include "hub/AccessibilityProbe.h"
#include "support/x11/BrowserProcess.h"
#include "support/x11/X11DesktopFixture.h"
#include "video/ElementReads.h"
#include "video/VideoDetection.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace nokto {
namespace {
namespace video_finder_x11_test {

using test::BrowserProcess;
using test::colourBox;
using test::programPath;
using test::videoColour;

class VideoFinderX11Test : public test::X11DesktopFixture {
protected:
    // The stream is a temporary that closes at the end of its statement, so the page is completely
    // written before its address is returned.
    std::string writePage() {
        const std::string path = folder.path() + "/video.html";
        std::ofstream(path) << test::videoPage("Nokto video page");
        return "file://" + path;
    }

    // The browser's window showing the page: its element and bounds once its title names the page.
    std::optional<std::pair<AXElement, WindowRect>> pageWindow(pid_t pid) {
        Accessibility& ax = desktop->platform().accessibility;
        // Filled only when a window passes every check, so a timeout after 15 seconds shows up as
        // an empty result.
        std::optional<std::pair<AXElement, WindowRect>> found;
        test::waitUntil([&] {
            const AXRead read = ax.readAttributes(ax.applicationElement(pid), {"AXWindows"}, 0.5);
            const auto* windows = read.values.empty() ? nullptr : std::get_if<std::vector<AXElement>>(&read.values[0]);
            for (AXElement w : windows ? *windows : std::vector<AXElement>{}) {
                const AXRead title = ax.readAttributes(w, {"AXTitle"}, 0.25);
                const std::string* text = title.values.empty() ? nullptr : axText(title.values[0]);
                const auto frame = axWindowFrame(ax, w);
                // The title is searched for the page's name, not compared whole, since browsers
                // add their own name to it. The width check passes over windows too narrow for the
                // 640-pixel video.
                if (text && text->find("Nokto video page") != std::string::npos && frame && frame->width > 600) {
                    found = std::pair{w, *frame};
                    return true;
                }
            }
            return false;
        }, 15);
        return found;
    }

    // Holds the whole check for one browser. The ASSERT macros return from this helper only, so
    // the tests call it as their last step.
    void findsTheVideo(const std::vector<std::string>& browserArguments, const char* shotName) {
        BrowserProcess browser(browserArguments);
        ASSERT_GT(browser.pid(), 0);
        const auto window = pageWindow(browser.pid());
        ASSERT_TRUE(window) << "the browser shows no window with the page";
        const WindowRect bounds = window->second;

        // The browser builds its tree while the page loads: search until the video is there.
        VideoDetection& finder = controller->videoDetection();
        std::optional<VideoFinder::Found> video;
        // The finder can also answer with a step other than video, so polling goes on until that
        // step is reached. On a timeout the last answer stays: an empty one leads to the walk's
        // log below, another step fails the expectation after it.
        test::waitUntil([&] {
            video = finder.findVideo(browser.pid(), bounds).video;
            return video && video->step == VideoFinder::Step::video;
        }, 10);
        if (!video) {
            std::string lines;
            // Walks the tree once more with a line callback, only to collect what the finder saw
            // for the failure message, which is cut to 6000 characters.
            VideoFinder::find(VideoFinder::Services{desktop->platform().accessibility, desktop->platform().clock,
                                                    desktop->platform().defaults},
                              browser.pid(), bounds, [&](const std::string& line) { lines += line + "\n"; });
            ADD_FAILURE() << "no video found; the walk saw:\n" << lines.substr(0, 6000);
            return;
        }
        EXPECT_EQ(video->step, VideoFinder::Step::video);
        EXPECT_EQ(video->label.rfind("AXVideo/", 0), 0u) << video->label;

        // The painted colour gives an independent measure of where the video is. The box must be
        // 640 by 360 within 2 pixels, and the frame found through accessibility must then match it
        // on all four values.
        std::optional<WindowRect> shown;
        test::waitUntil([&] { return (shown = colourBox(test::screenshot(desktop->connection()), videoColour)).has_value(); }, 5);
        ASSERT_TRUE(shown) << "the video's colour is nowhere on screen";
        EXPECT_NEAR(shown->width, 640, 2);
        EXPECT_NEAR(shown->height, 360, 2);
        EXPECT_NEAR(video->frame.x, shown->x, 2);
        EXPECT_NEAR(video->frame.y, shown->y, 2);
        EXPECT_NEAR(video->frame.width, shown->width, 2);
        EXPECT_NEAR(video->frame.height, shown->height, 2);

        // The title watch's read: the window element of the listed window and its title.
        Accessibility& ax = desktop->platform().accessibility;
        // Looks the window up again by process and bounds alone, using the frame read at the
        // start, so the window must not have moved since.
        const auto element = axWindowForFrame(ax, browser.pid(), bounds);
        ASSERT_TRUE(element);
        const AXRead title = ax.readAttributes(*element, {"AXTitle"}, 0.25);
        ASSERT_EQ(title.status, AXStatus::ok);
        ASSERT_TRUE(axText(title.values.at(0)));
        EXPECT_NE(axText(title.values[0])->find("Nokto video page"), std::string::npos);

        // Access works: the bus answers and the probe's read of the browser succeeds.
        EXPECT_TRUE(ax.isTrusted());
        RunningApp app;
        app.pid = browser.pid();
        app.name = "browser";
        EXPECT_EQ(focusedWindowRead(ax)(app), 0);
        EXPECT_TRUE(runAccessibilityProbe(app, focusedWindowRead(ax)));

        // NOKTO_BINARY_DIR must be set in the environment, because a std::string cannot be built
        // from the null that getenv returns otherwise.
        const std::string shots = std::string(std::getenv("NOKTO_BINARY_DIR")) + "/screenshots";
        std::filesystem::create_directories(shots);
        test::run({"import", "-window", "root", shots + "/" + shotName});
    }
};

TEST_F(VideoFinderX11Test, FindsTheVideoInChromium) {
    const std::string chromium = programPath("chromium");
    if (chromium.empty())
        GTEST_SKIP() << "chromium is not installed";
    // A fresh user data directory keeps Chromium from handing the page to an instance already
    // running, which would leave the spawned pid without a window. The renderer flag makes it
    // build its accessibility tree without waiting for an assistive client. The 900-pixel width
    // clears the 600 that pageWindow asks for.
    findsTheVideo({chromium, "--no-sandbox", "--user-data-dir=" + folder.path() + "/chromium",
                   "--force-renderer-accessibility", "--no-first-run", "--disable-gpu", "--window-position=0,0",
                   "--window-size=900,600", writePage()},
                  "video-finder-chromium.png");
}

TEST_F(VideoFinderX11Test, FindsTheVideoInFirefoxEsr) {
    const std::string firefox = programPath("firefox-esr");
    if (firefox.empty())
        GTEST_SKIP() << "firefox-esr is not installed; the tests install only Chromium";
    // Firefox expects the folder given with --profile to exist, so it is made first. With
    // --no-remote it starts its own instance and does not pass the page to a running one.
    std::filesystem::create_directories(folder.path() + "/firefox");
    findsTheVideo({firefox, "--no-remote", "--profile", folder.path() + "/firefox", writePage()},
                  "video-finder-firefox-esr.png");
}

} // namespace
} // anonymous namespace
} // namespace nokto
