// A media player of the session bus on the real desktop: a window whose process tells the bus it plays,
// without any sound. While it plays it is the media the menu names and the window the black keeps lit;
// paused, it is no longer media.
#include "hub/Controller.h"
#include "common/Log.h"
#include "support/LogLines.h"
#include "support/ReadFile.h"
#include "support/x11/MprisTestPlayer.h"
#include "support/x11/X11DesktopFixture.h"
#include "support/x11/X11Session.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace media_players_x11_test {

constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t green = 0x00FF00;
constexpr std::uint32_t black = 0x000000;

class MediaPlayersX11Test : public test::X11DesktopFixture {
protected:
    void SetUp() override {
        X11DesktopFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        desktop->platform().defaults.set("wakeEffect", Value("instant"));
        LogFile::configure(desktop->platform().paths.logs());
    }
    void TearDown() override {
        LogFile::configure("");
        X11DesktopFixture::TearDown();
    }
};

TEST_F(MediaPlayersX11Test, APlayingPlayerIsTheMediaAndStaysLitInAwayAndPausedItIsNot) {
    test::MprisTestPlayer player("FF0000", 100, 150, 400, 300, "nokto_test", "Playing");
    ASSERT_TRUE(player.waitUntilShown());
    test::TestClient other(green, {650, 150, 400, 300}, "other");
    ASSERT_TRUE(test::waitUntil([&] { return pixel(300, 300) == red && pixel(850, 300) == green; }));

    EXPECT_TRUE(test::waitUntil([&] { return controller->statusText().rfind("Media playing: ", 0) == 0; }, 15))
        << controller->statusText();
    controller->performBlackOutNow();
    ASSERT_TRUE(controller->isBlackShown());
    // A playing player keeps its picture on as a display lock does.
    EXPECT_EQ(controller->lighting.keptReason.rfind("media (video power assertion)", 0), 0u)
        << controller->lighting.keptReason;
    EXPECT_EQ(test::logLinesStartingWith("black out (manual); kept: "), 1);
    EXPECT_EQ(test::logLinesStartingWith("black out (manual); kept: nothing"), 0);
    EXPECT_TRUE(test::waitUntil([&] { return pixel(850, 300) == black && pixel(300, 300) == red; }, 8))
        << "the player's window stays lit, the other goes dark";
    test::keepScreenshot("media-player-kept-lit.png");

    // Paused, it is no longer media: the menu says so, and the next black keeps nothing lit.
    ASSERT_TRUE(player.setStatus("Paused"));
    EXPECT_TRUE(test::waitUntil([&] { return !controller->lighting.mediaNow.appPIDs.count(player.pid()); }, 15));
    controller->dismiss("test");
    EXPECT_TRUE(test::waitUntil([&] { return controller->statusText() == "No media playing"; }, 15))
        << controller->statusText();
    // Right after a wake a black-out is put off: it is asked again until it comes.
    ASSERT_TRUE(test::waitUntil([&] {
        controller->performBlackOutNow();
        return controller->isBlackShown();
    }));
    EXPECT_EQ(test::logLinesStartingWith("black out (manual); kept: nothing"), 1) << test::readFile(LogFile::logPath());
    EXPECT_TRUE(test::waitUntil([&] { return pixel(300, 300) == black && pixel(850, 300) == black; }, 8));
    test::keepScreenshot("media-player-paused-dark.png");
}

} // namespace
} // anonymous namespace
} // namespace nokto
