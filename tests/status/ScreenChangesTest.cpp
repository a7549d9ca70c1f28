/*
 * Runs the program on a simulated desktop, plugs screens in and out, and checks what follows: the
 * surface sizes handed to the GPU, whether the black stays, what is believed about sleeping
 * displays and how stored screen choices are rewritten. Most tests use a fixture that launches
 * with one screen and then adds Side. Each change on the desk is followed by a short advance, so
 * that the program has handled it before the checks. The last two tests build their own desktop:
 * one composes and launches the program, the other calls reconcileScreenChoices directly.
 */
#include "blackout/BlackoutFixture.h"

#include "effects/GpuEffects.h"
#include "status/ScreenChoices.h"

namespace nokto {
namespace {
namespace screen_changes_test {

// The launched program with a second screen "Side" beside the main one; the surface sizes handed to the
// GPU renderer are recorded.
class ScreenChangesTest : public BlackoutFixture {
protected:
    // Keeps every list of sizes in call order, so front() is what launch asked for and back() is
    // the latest request.
    struct RecordingGpuEffects : NoGpuEffects {
        std::vector<std::vector<Size>> prewarmed;
        void prewarmEffectSurfaces(const std::vector<Size>& sizes) override { prewarmed.push_back(sizes); }
    } gpu;
    std::uint32_t sideDisplay = 0;
    const std::string sideKey = "displayUUID:uuid-side";

    Providers fakes() override {
        Providers providers = BlackoutFixture::fakes();
        providers.gpu = &gpu;
        return providers;
    }
    void SetUp() override {
        BlackoutFixture::SetUp();
        // Added after the base set-up has launched the program, so Side arrives as a change of
        // screens and the first prewarmed entry covers Main alone.
        sideDisplay = desk.addScreen({1000, 0, 1000, 800}, "Side", "uuid-side");
        advance(0.01);
    }
    // The side screen is left uncovered.
    void leaveSideUncovered() {
        set("monitorsOff", sideKey);
        advance(0.01);
    }
};

TEST_F(ScreenChangesTest, EqualScreensShareTwoRingsOfEffectSurfaces) {
    ASSERT_FALSE(gpu.prewarmed.empty());
    EXPECT_EQ(gpu.prewarmed.front(), (std::vector<Size>{{1000, 800}})) << "at launch, for the one screen";
    EXPECT_EQ(gpu.prewarmed.back(), (std::vector<Size>{{1000, 800}, {1000, 800}}));
    desk.addScreen({2000, 0, 1000, 800}, "Third", "uuid-third");
    advance(0.01);
    // The second equal screen added an entry, the third adds none: one size appears at most twice,
    // however many screens share it.
    EXPECT_EQ(gpu.prewarmed.back(), (std::vector<Size>{{1000, 800}, {1000, 800}})) << "three equal screens";

    // At scale 2 this frame is 3024 x 1964 pixels. The expected 2542 x 1651 is both sides times
    // about 0.84, so a large screen gets smaller surfaces of the same shape.
    ScreenInfo retina;
    retina.frame = {3000, 0, 1512, 982};
    retina.scale = 2;
    retina.name = "Retina";
    desk.screens().addScreenInfo(retina);
    advance(0.01);
    EXPECT_EQ(gpu.prewarmed.back(), (std::vector<Size>{{1000, 800}, {1000, 800}, {2542, 1651}}));
}

// A longest side of 0 or less is no size at all: the surfaces keep the usual one.
TEST_F(ScreenChangesTest, ALongestSideOfZeroOrLessLeavesTheSurfacesTheirUsualSize) {
    for (const std::int64_t side : {std::int64_t{0}, std::int64_t{-2048}}) {
        SCOPED_TRACE(side);
        set("fxGPUMaxSide", Value(side));
        // Plugging a screen in makes the program work out the sizes under the new setting; taking
        // it out again gives the next pass the same start.
        const std::uint32_t third = desk.addScreen({2000, 0, 1000, 800}, "Third", "uuid-third");
        advance(0.01);
        EXPECT_EQ(gpu.prewarmed.back(), (std::vector<Size>{{1000, 800}, {1000, 800}}));
        desk.removeScreen(third);
        advance(0.01);
    }
}

TEST_F(ScreenChangesTest, UnpluggingTheOnlyCoveredScreenInWorkFocusLeavesTheBlackQuietly) {
    leaveSideUncovered();
    set("focusMode", true);
    c().startWorkFocus(false);
    ASSERT_TRUE(state().workFocus.on);
    ASSERT_TRUE(c().isBlackShown());
    clearLog();

    // With Main gone only Side is left, and monitorsOff keeps that one uncovered, so no screen
    // remains to show the black on.
    desk.removeScreen(mainDisplay);
    advance(0.01);
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_TRUE(state().pendingModeRestoration);
    EXPECT_TRUE(logged("dismissed (screens changed: no covered screen connected)"));
    EXPECT_TRUE(desk.defaults().value("workFocusActive").asBool().value_or(false)) << "the saved Work Focus is kept";
    EXPECT_EQ(visiblePanels(), 0u) << "no wake effect plays";
}

TEST_F(ScreenChangesTest, UnpluggingAnUncoveredScreenKeepsTheBlack) {
    leaveSideUncovered();
    c().performBlackOutNow();
    advance(1.0);
    ASSERT_TRUE(c().isBlackShown());
    clearLog();
    // Read before the unplugging, so the check on graceUntil asks for at least one second of grace
    // counted from the change.
    const Seconds before = uptime();

    desk.removeScreen(sideDisplay);
    advance(0.01);
    EXPECT_TRUE(c().isBlackShown());
    EXPECT_FALSE(state().pendingModeRestoration);
    EXPECT_FALSE(logged("dismissed ("));
    EXPECT_GE(state().graceUntil, before + 1) << "input just after the change does not wake";
    EXPECT_EQ(overlay->bands.size(), 1u) << "the black laid out again on the one screen left";
}

TEST_F(ScreenChangesTest, TheDisplaysAreAskedOnlyWhileTakenToSleep) {
    struct Case {
        const char* name;
        bool takenAsleep;
        std::optional<bool> systemAsleep;
        bool expected;
    };
    // Each row gives the program's own flag, the desktop's answer and the flag expected after a
    // screen change. A flag that is false stays false; one that is true takes the answer if there
    // is one, and stays true if there is none.
    const Case cases[] = {
        {"awake: not asked, though the system says asleep", false, true, false},
        {"taken asleep, now awake", true, false, false},
        {"taken asleep, still asleep", true, true, true},
        {"taken asleep, unreadable", true, std::nullopt, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        state().displaysAsleep = k.takenAsleep;
        desk.screens().setDisplaysAsleep(k.systemAsleep);
        // Hands the same screen back unaltered, which counts as a screen change but leaves the
        // layout alone.
        desk.screens().updateScreen(*desk.screens().screen(sideDisplay));
        advance(0.01);
        EXPECT_EQ(state().displaysAsleep, k.expected);
    }
    // Asked directly, the desktop's answer decides both ways, though the argument is true in both
    // calls.
    desk.screens().setDisplaysAsleep(false);
    EXPECT_FALSE(c().allDisplaysAsleep(true));
    desk.screens().setDisplaysAsleep(true);
    EXPECT_TRUE(c().allDisplaysAsleep(true));
}

TEST_F(ScreenChangesTest, AChangeStoresTheScreenChoicesByKey) {
    set("mainScreen", "Side");
    set("monitorsOff", "Main");
    advance(0.01);
    desk.addScreen({2000, 0, 1000, 800}, "Third", "uuid-third");
    advance(0.01);
    // The main screen is a single choice, so its name is replaced by the key. The other setting is
    // a list with one entry a line, so the name stays and the key is added below it.
    EXPECT_EQ(desk.defaults().value("mainScreen").asString(), sideKey);
    EXPECT_EQ(desk.defaults().value("monitorsOff").asString(), std::optional<std::string>("Main\ndisplayUUID:uuid-main"));
}

TEST(ScreenChoicesTest, LaunchStoresAMainScreenGivenByNameByItsKey) {
    SimDesktop desk;
    desk.addScreen({0, 0, 1000, 800}, "Main", "uuid-main");
    desk.runLoop().runUntilIdle();
    desk.defaults().set("onboarded", Value(true));
    desk.defaults().set("mainScreen", "Main");
    LogFile::configure(desk.paths().logs());
    auto program = composeProgram(desk.platform());
    // Composing the program rewrites nothing yet; the name becomes a key during launch.
    EXPECT_EQ(desk.defaults().value("mainScreen").asString(), std::optional<std::string>("Main"));
    program->launch();
    EXPECT_EQ(desk.defaults().value("mainScreen").asString(), std::optional<std::string>("displayUUID:uuid-main"));
    // The program goes first, while the log still points into this desk's folder. The log setting
    // belongs to no object here and would otherwise outlast the test.
    program.reset();
    LogFile::configure("");
}

TEST(ScreenChoicesTest, OnlyChangedChoicesAreWritten) {
    SimDesktop desk;
    desk.addScreen({0, 0, 1000, 800}, "Main", "uuid-main");
    desk.addScreen({1000, 0, 1000, 800}, "Side", std::nullopt);
    // A screen without a UUID is stored by its display number, here 2 for the second screen added.
    const std::string sideKey = "displayID:2";
    struct Case {
        const char* name;
        std::optional<std::string> monitorsOff, mainScreen;
        std::optional<std::string> expectedOff, expectedMain;
    };
    const Case cases[] = {
        {"nothing stored stays unstored", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"keys of connected screens stay as written", "x\n" + sideKey, sideKey, "x\n" + sideKey, sideKey},
        {"names gain their screens' keys", "Side", "Main", "Side\n" + sideKey, "displayUUID:uuid-main"},
        {"an unknown main screen stays for its return", std::nullopt, "displayUUID:gone", std::nullopt,
         "displayUUID:gone"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Clears what the previous row stored, so that a row with no value really starts without
        // one.
        for (const char* key : {"monitorsOff", "mainScreen"})
            desk.defaults().remove(key);
        if (k.monitorsOff)
            desk.defaults().set("monitorsOff", *k.monitorsOff);
        if (k.mainScreen)
            desk.defaults().set("mainScreen", *k.mainScreen);
        reconcileScreenChoices(desk.defaults(), desk.screens().screens());
        EXPECT_EQ(desk.defaults().value("monitorsOff").asString(), k.expectedOff);
        EXPECT_EQ(desk.defaults().value("mainScreen").asString(), k.expectedMain);
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
