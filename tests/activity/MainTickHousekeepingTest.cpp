// The main tick's housekeeping in the program composed on the simulated desktop, in virtual time: the key
// watch goes when the trust does, the active window is followed while nothing is black and the quick panel
// closes before an automatic black-out. (The status icon following the trust is the status item's test.)
#include "program/Composition.h"
#include "hub/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/Log.h"
#include "modes/Modes.h"
#include "status/StatusItem.h"

#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <fstream>

namespace nokto {
namespace {
namespace main_tick_housekeeping_test {

// The status item, counting the quick panel's closes and whether the black was up at the quick panel's close.
struct HousekeepingStatusItem : NoStatusItem {
    int quickPanelCloses = 0;
    std::function<bool()> blackShown;
    bool blackShownAtClose = false;
    void closeQuickPanel() override {
        ++quickPanelCloses;
        blackShownAtClose = blackShown();
    }
};

struct HousekeepingModes : NoModes {
    int activeWindowTracks = 0;
    void trackActiveWindow() override { ++activeWindowTracks; }
};

class MainTickHousekeeping : public ::testing::Test {
public:
    void SetUp() override {
        LogFile::configure(desk.paths().logs());
        set("onboarded", Value(true));
        set("wakeEffect", Value("instant"));
        desk.addScreen({0, 0, 1000, 800}, "Main", "uuid-main");
        program = composeProgram(desk.platform(), Providers{.modes = &modes, .statusItem = &status});
        status.blackShown = [this] { return c().isBlackShown(); };
        program->launch();
        advance(0.01);
    }
    void TearDown() override {
        program.reset();
        LogFile::configure("");
    }

    Controller& c() { return program->controller(); }
    void set(const std::string& key, Value v) { desk.defaults().set(key, std::move(v)); }
    void advance(double seconds) { desk.runLoop().advanceBy(seconds); }
    long logCount(const std::string& prefix) const { return test::logLinesStartingWith(prefix); }

    SimDesktop desk;
    HousekeepingStatusItem status;
    HousekeepingModes modes;
    std::unique_ptr<Program> program;
};

// Without Accessibility the key monitors and the Escape tap go within a second, with one line; any input
// then lifts the black.
TEST_F(MainTickHousekeeping, WithdrawnTrustRemovesTheKeyWatchOnce) {
    set("spotlight", Value(true));
    advance(1.1);
    ASSERT_TRUE(c().blackout.keyMonitor && c().blackout.localKeyMonitor);
    c().performBlackOutNow();
    advance(3);
    ASSERT_TRUE(c().isBlackShown());

    desk.input().setTrusted(false);
    advance(1.05);
    EXPECT_FALSE(c().blackout.keyMonitor);
    EXPECT_FALSE(c().blackout.localKeyMonitor);
    EXPECT_FALSE(c().blackout.escTap);
    EXPECT_EQ(c().blackout.lastEscTapAttempt, -60);
    advance(3);
    EXPECT_EQ(logCount("Accessibility is off: key monitors and the Esc tap removed; any input lifts the black"), 1);

    desk.pressKey(0);
    advance(0.5);
    EXPECT_FALSE(c().isBlackShown()) << "any input lifts the black";
}

// While nothing is black the active window is followed once a second; the quick panel closes just before
// the automatic black-out.
TEST_F(MainTickHousekeeping, ActiveWindowAndQuickPanelAroundTheAutomaticBlackOut) {
    const int before = modes.activeWindowTracks;
    advance(4);
    EXPECT_GE(modes.activeWindowTracks - before, 3);
    EXPECT_LE(modes.activeWindowTracks - before, 5);
    EXPECT_EQ(status.quickPanelCloses, 0);

    set("idleSeconds", Value(2));
    advance(3);
    ASSERT_TRUE(c().isBlackShown());
    EXPECT_EQ(status.quickPanelCloses, 1);
    EXPECT_FALSE(status.blackShownAtClose);
}

} // namespace
} // anonymous namespace
} // namespace nokto
