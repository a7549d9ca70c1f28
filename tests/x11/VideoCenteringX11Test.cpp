// Centring on the real desktop under openbox: a client kept as the media window glides to the middle of the
// screen once the black is shown, and back to where it was on wake. Positions are read from X11.
#include "activity/ActivityMonitor.h"
#include "support/x11/X11DesktopFixture.h"
#include "support/x11/X11Session.h"
#include "video/VideoDetection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nokto {
namespace {
namespace video_centering_x11_test {

constexpr std::uint32_t orange = 0xE07020;

// Media detection that names the client as the app that plays: its window is kept for its media.
struct ClientPlays : NoActivityMonitor {
    MediaResult media;
    MediaResult readMediaNow() override { return media; }
};

class VideoCenteringX11Test : public test::X11DesktopFixture {
protected:
    Providers replacements() override { return {.activity = &activity}; }
    void storeSettings(Defaults& defaults) override {
        defaults.set("centerVideo", Value(true));
        defaults.set("wakeEffect", Value("instant"));
    }

    // The client's window as the desktop's accessibility gives it (X11 for windows).
    std::optional<WindowRect> clientFrame(pid_t pid) {
        Accessibility& ax = desktop->platform().accessibility;
        const AXRead read = ax.readAttributes(ax.applicationElement(pid), {"AXWindows"}, 0.5);
        const auto* windows = read.values.empty() ? nullptr : std::get_if<std::vector<AXElement>>(&read.values[0]);
        if (!windows || windows->empty())
            return std::nullopt;
        const AXRead frame = ax.readAttributes(windows->front(), {"AXPosition", "AXSize"}, 0.5);
        if (frame.values.size() != 2)
            return std::nullopt;
        const auto* at = std::get_if<WindowPoint>(&frame.values[0]);
        const auto* size = std::get_if<Size>(&frame.values[1]);
        if (!at || !size)
            return std::nullopt;
        return WindowRect{at->x, at->y, size->width, size->height};
    }

    ClientPlays activity;
};

TEST_F(VideoCenteringX11Test, TheKeptClientGlidesToTheMiddleAndBackOnWake) {
    test::TestClient client(orange, {60, 80, 400, 300}, "Film");
    std::optional<WindowRect> start;
    ASSERT_TRUE(test::waitUntil([&] { return (start = clientFrame(client.pid())).has_value(); }, 5));
    const ScreenInfo screen = desktop->platform().screens.screens().front();
    const WindowPoint centred{std::round(screen.visibleFrame.midX() - start->width / 2),
                              std::round((screen.frame.height - screen.visibleFrame.maxY()) + screen.visibleFrame.height / 2 -
                                         start->height / 2)};

    activity.media.appPIDs = {client.pid()};
    activity.media.reasons[client.pid()] = "video power assertion";
    controller->performBlackOutNow();
    ASSERT_TRUE(test::waitUntil([&] {
        const auto now = clientFrame(client.pid());
        return now && std::fabs(now->x - centred.x) + std::fabs(now->y - centred.y) <= 4 && !controller->videoDetection().moverBusy();
    }, 10)) << "the client did not reach the middle";
    EXPECT_TRUE(test::waitUntil([&] {
        const Image shot = test::screenshot(desktop->connection());
        return test::rgbAt(shot, int(screen.visibleFrame.midX()), int(screen.frame.height / 2)) == orange &&
               test::rgbAt(shot, 20, 20) == 0x000000;
    }, 5)) << "the client is lit in the middle of the black";
    test::keepScreenshot("video-centred.png");

    controller->dismiss("test", SavedWorkFocus::clear, WakeStyle::instant);
    ASSERT_TRUE(test::waitUntil([&] {
        const auto now = clientFrame(client.pid());
        return now && std::fabs(now->x - start->x) <= 2 && std::fabs(now->y - start->y) <= 2 &&
               !controller->videoDetection().moverBusy();
    }, 10)) << "the client did not go back";
    test::keepScreenshot("video-centred-back.png");
}

} // namespace
} // anonymous namespace
} // namespace nokto
