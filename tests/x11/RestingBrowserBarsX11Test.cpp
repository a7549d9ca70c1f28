// Resting browser bars on the real desktop: Chromium, started with its accessibility on and pinned, shows
// its page through the black while its strip of tabs and toolbar rests dark; the pointer on the strip
// lights it.
#include "common/Log.h"
#include "lighting/PinStore.h"
#include "support/LogLines.h"
#include "support/x11/BrowserProcess.h"
#include "support/x11/X11DesktopFixture.h"

#include <fstream>
#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace resting_browser_bars_x11_test {

// Must equal the background in writePage(), since pixels are compared exactly.
constexpr std::uint32_t pageColour = 0x2E8B57;
constexpr std::uint32_t black = 0x000000;

class RestingBrowserBarsX11Test : public test::X11DesktopFixture {
protected:
    void SetUp() override {
        X11DesktopFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The test waits for log lines, so the log goes to this test's own folder.
        LogFile::configure(folder.path() + "/logs");
    }
    void TearDown() override {
        // The desktop ends first, while the log still has its place in the test's folder.
        X11DesktopFixture::TearDown();
        LogFile::configure("");
    }
    void storeSettings(Defaults& defaults) override {
        defaults.set("restBrowserBars", Value(true));
        defaults.set("wakeEffect", Value("instant"));
        // Follow the mouse: the pointer moves over the black without waking.
        defaults.set("spotlight", Value(true));
    }

    std::string writePage() {
        const std::string path = folder.path() + "/page.html";
        // Without a margin the colour reaches the edges of the page. The stream closes with the
        // statement, so the file is complete before the browser opens it.
        std::ofstream(path)
            << "<!doctype html><html><head><title>Nokto reading</title></head>"
               "<body style=\"margin: 0; background: #2e8b57\"><p>Words to read.</p></body></html>";
        return "file://" + path;
    }

    // The browser's window in the window list, once it shows the page.
    std::optional<WindowInfo> browserWindow(pid_t pid) {
        // Copied out of the scene, so it stays valid after the callback. If the wait runs out it
        // is empty, which the caller checks.
        std::optional<WindowInfo> found;
        test::waitUntil(
            [&] {
                controller->withWindowScene([&] {
                    // The width leaves out small windows of the same process; the browser is
                    // started 900 wide.
                    for (const WindowInfo& w : controller->sceneWindows())
                        if (w.pid == pid && w.bounds.width > 600)
                            found = w;
                });
                return found.has_value();
            },
            15);
        return found;
    }
};

TEST_F(RestingBrowserBarsX11Test, APinnedChromiumWindowShowsItsPageWithoutItsBars) {
    const std::string chromium = test::programPath("chromium");
    if (chromium.empty())
        GTEST_SKIP() << "chromium is not installed";
    // A profile inside the test's folder keeps the user's own settings and open windows out of it.
    test::BrowserProcess browser({chromium, "--no-sandbox", "--user-data-dir=" + folder.path() + "/chromium",
                                  "--force-renderer-accessibility", "--no-first-run", "--disable-gpu",
                                  "--window-position=100,60", "--window-size=900,600", writePage()});
    ASSERT_GT(browser.pid(), 0);
    const std::optional<WindowInfo> window = browserWindow(browser.pid());
    ASSERT_TRUE(window) << "the browser shows no window";
    const WindowRect b = window->bounds;
    ASSERT_TRUE(test::waitUntil([&] { return pixel(int(b.midX()), int(b.midY())) == pageColour; }, 15))
        << "the page is not shown";

    // Pinned before the black-out starts, so the window is already one to keep showing when the
    // black comes.
    controller->keep.pins->toggle(window->id);
    controller->performBlackOutNow();
    // The bars are measured some time after the black-out begins; their entry in stillBars is read
    // only once the log reports it.
    ASSERT_TRUE(test::waitUntil([&] { return test::logLinesStartingWith("browser bars rest: ") > 0; }, 20))
        << "the bars were not measured";
    const auto& measured = controller->videoState.bars.stillBars.at(window->id);
    ASSERT_TRUE(measured.bars);
    const double barHeight = measured.bars->height;
    // The height is cut to a whole number, as 87.6 to 87, and exactly one line may report it.
    EXPECT_EQ(test::logLinesStartingWith("browser bars rest: " + std::to_string(int(barHeight)) + " pt ("),
              1);
    // For a window at x 100 and 900 wide this is x 775, halfway down the bars.
    const int stripX = int(b.x + b.width * 0.75);
    const int stripY = int(b.y + barHeight / 2);
    EXPECT_TRUE(test::waitUntil(
        [&] {
            // The third point, 20 below the bars, shows that the dark ends with them and does not
            // reach into the page.
            return pixel(int(b.midX()), int(b.midY())) == pageColour && pixel(stripX, stripY) == black &&
                   pixel(stripX, int(b.y + barHeight + 20)) == pageColour;
        },
        5))
        << "the page is lit and its bars rest";
    test::keepScreenshot("browser-bars-resting.png");

    const Clock& clock = desktop->platform().clock;
    // The pointer moves only after graceUntil has passed, so the outcome does not hang on how fast
    // the steps before it ran.
    ASSERT_TRUE(test::waitUntil([&] { return clock.uptime() > controller->blackout.graceUntil + 0.1; }));
    // The pointer goes to the middle of the strip, while the colour is read a quarter of the width
    // further right: the light has to reach beyond the pointer's own spot.
    ASSERT_EQ(test::run({"xdotool", "mousemove", "--sync", std::to_string(int(b.x + b.width * 0.5)),
                         std::to_string(stripY)}),
              0);
    EXPECT_TRUE(test::waitUntil([&] { return pixel(stripX, stripY) != black; }, 5))
        << "the bars light in use";
    // Lighting the bars must not end the black-out.
    EXPECT_TRUE(controller->isBlackShown());
    EXPECT_EQ(pixel(int(b.maxX()) + 40, int(b.midY())), black) << "beside the window stays black";
    test::keepScreenshot("browser-bars-in-use.png");
}

} // namespace
} // anonymous namespace
} // namespace nokto
