#include "hub/ProgramWindowsFixture.h"
#include "common/HeroState.h"
#include "common/SettingsTable.h"
#include "films/PreviewPlayback.h"
#include "platform/Input.h"
#include "platform/StatusBarItem.h"
#include "settings/ProgramAppWindows.h"
#include "support/AdvanceInStrides.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace nokto {
namespace {
namespace settings_window_in_program_test {

// The settings window as the program composes it, on the simulated desktop in virtual time: its window is
// the sim's settings window, its model the program's.
class SettingsWindowInProgramTest : public ProgramWindowsFixture {
protected:

    void open(std::optional<std::string> page = std::nullopt) {
        c().appWindows().openSettingsWindow(page);
        loop().advanceBy(0.3);
    }
    SimSettingsWindowHost& window() { return desk.settingsWindow(); }
    SettingsModel& model() { return windows->settingsModel(); }
    bool press(const std::string& text, std::uint32_t modifiers = modifierControl) {
        const bool taken = window().pressKey({text, SettingsKeyPress::Keypad::none, modifiers});
        loop().advanceBy(0.01);
        return taken;
    }
    std::string autostartEntry() {
        return std::filesystem::path(desk.paths().config()).parent_path().string() + "/autostart/nokto.desktop";
    }
};

TEST_F(SettingsWindowInProgramTest, OpeningTwiceKeepsOneWindowTimerAndWatchAndClosingStopsThem) {
    open();
    open();
    EXPECT_EQ(window().createCount(), 1);
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(model().isOpen());
    EXPECT_TRUE(model().watchesScreens());
    EXPECT_EQ(c().appWindows().ownWindows().size(), 1u);

    // Without the tour the window does not hold the automatic black-out.
    EXPECT_FALSE(c().appWindows().settingsVisible());
    model().setPage(Page::onboarding);
    EXPECT_TRUE(c().appWindows().settingsVisible());

    // A manual play and an automatic one still waiting: closing ends the one and drops the other.
    PreviewPlayback& previews = model().previews();
    previews.playEffectPreview("snap", PreviewStart::manual, 0.4);
    const std::uint64_t generation = previews.effectPreviewGeneration();
    window().requestClose();
    EXPECT_TRUE(previews.playing().empty());
    EXPECT_GT(previews.effectPreviewGeneration(), generation);
    EXPECT_FALSE(window().isVisible());
    EXPECT_FALSE(model().isOpen());
    EXPECT_FALSE(model().watchesScreens());
    EXPECT_FALSE(model().tutorialActive);
    EXPECT_FALSE(model().skyMoving());
    open();
    EXPECT_EQ(window().createCount(), 1) << "the window is kept and shown again";
    EXPECT_TRUE(window().isVisible());
}

// With the desktop's accessibility off, the hero and the tray icon ask for it only while something chosen
// reads other apps' element trees (Follow the mouse, lighting only the video); Away and Custom without
// those, and Work Focus, need nothing.
TEST_F(SettingsWindowInProgramTest, TheHeroAndTheIconAskForAccessibilityOnlyWhereOtherAppsTreesAreRead) {
    struct Case {
        const char* name;
        bool spotlight;
        bool focusMode;
        bool videoOnly;
        bool enabled;
        HeroState hero;
        StatusIconFace face;
    };
    const Case cases[] = {
        {"Away, whole windows", false, false, false, false, HeroState::ready, StatusIconFace::active},
        {"Custom, whole windows", false, true, false, false, HeroState::ready, StatusIconFace::active},
        {"Away, only the video", false, false, true, false, HeroState::permission, StatusIconFace::needsAccess},
        {"Follow the mouse", true, false, false, false, HeroState::permission, StatusIconFace::needsAccess},
        {"Follow the mouse, switched on", true, false, false, true, HeroState::ready, StatusIconFace::active},
    };
    open();
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        desk.defaults().set("spotlight", Value(each.spotlight));
        desk.defaults().set("focusMode", Value(each.focusMode));
        desk.defaults().set("videoOnly", Value(each.videoOnly));
        desk.accessibility().setEnabled(each.enabled);
        loop().advanceBy(1.5);
        c().appWindows().syncSettingsStatus();
        EXPECT_EQ(model().hero, each.hero);
        EXPECT_EQ(desk.statusBarItem().face(), each.face);
    }
}

TEST_F(SettingsWindowInProgramTest, OnboardingRestartsTheTourOnHomeAndLeavingItsPageEndsIt) {
    open("onboarding");
    EXPECT_EQ(model().page(), Page::home);
    EXPECT_TRUE(model().tutorialActive);
    EXPECT_EQ(model().tutorialStep, GuidedTourStep::screens);
    EXPECT_EQ(model().onboardingStep, 1);

    model().setTutorialStep(GuidedTourStep::center);
    loop().advanceBy(0.01);
    EXPECT_EQ(model().page(), Page::more);
    EXPECT_EQ(model().onboardingStep, 8);
    EXPECT_TRUE(model().tutorialActive);
    EXPECT_FALSE(settings::settingsAdvanced.read(desk.defaults())) << "the tour keeps the Essentials layout";

    model().setPage(Page::more);
    EXPECT_TRUE(model().tutorialActive) << "the page already shown changes nothing";
    model().setPage(Page::work);
    loop().advanceBy(0.01);
    EXPECT_FALSE(model().tutorialActive);
    EXPECT_EQ(model().tutorialStep, GuidedTourStep::center);
    EXPECT_TRUE(settings::settingsAdvanced.read(desk.defaults())) << "leaving home outside the tour needs Advanced";

    model().setPage(Page::onboarding);
    EXPECT_EQ(model().page(), Page::home);
    EXPECT_TRUE(model().tutorialActive);
    EXPECT_EQ(model().tutorialStep, GuidedTourStep::screens);
}

TEST_F(SettingsWindowInProgramTest, ClosesAfterThirtyUntouchedMinutes) {
    open();
    // Half an hour untouched: the window's timers need no finer steps than a second.
    test::advanceInStrides(loop(), 1790, 1);
    EXPECT_TRUE(window().isVisible());
    EXPECT_FALSE(logged("settings: closed after"));
    loop().advanceBy(15);
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(logCount("settings: closed after 30 min untouched"), 1);
    EXPECT_FALSE(model().isOpen());
}

TEST_F(SettingsWindowInProgramTest, ZoomKeysResizeTheWindowAndCtrlWClosesIt) {
    open();
    const Rect before = window().frame();
    EXPECT_TRUE(press("+"));
    EXPECT_DOUBLE_EQ(settings::settingsZoom.read(desk.defaults()), 1.1);
    const Rect grown = window().frame();
    EXPECT_GT(grown.width, before.width);
    EXPECT_DOUBLE_EQ(grown.maxY(), before.maxY()) << "the window keeps its top edge";
    EXPECT_DOUBLE_EQ(window().zoom(), 1.1);
    EXPECT_TRUE(press("=", modifierControl | modifierShift));
    EXPECT_DOUBLE_EQ(settings::settingsZoom.read(desk.defaults()), 1.2);
    EXPECT_FALSE(press("+", modifierControl | modifierOption)) << "Ctrl with Alt is left alone";
    EXPECT_FALSE(press("+", modifierNone));
    EXPECT_TRUE(press("0"));
    EXPECT_DOUBLE_EQ(settings::settingsZoom.read(desk.defaults()), 1.0);
    EXPECT_DOUBLE_EQ(window().frame().width, before.width);
    EXPECT_TRUE(press("-"));
    EXPECT_DOUBLE_EQ(settings::settingsZoom.read(desk.defaults()), 0.9);

    EXPECT_TRUE(press("w"));
    EXPECT_FALSE(window().isVisible());
}

// The window follows the screen it stands on: a screen that shrinks under it fits it to the smaller screen, down
// to the narrowest layout at the smallest zoom, and a window the user drags onto another screen takes that
// screen's size, keeping its top-left corner inside that screen.
TEST_F(SettingsWindowInProgramTest, TheWindowRefitsWhenItsScreenChangesOrItMovesToAnother) {
    open("alerts");
    ASSERT_DOUBLE_EQ(window().frame().width, 900) << "the Advanced layout on the 1000 x 800 screen";

    ScreenInfo small = *desk.screens().screen(mainDisplay);
    small.frame = small.visibleFrame = {0, 0, 640, 470};
    ASSERT_TRUE(desk.screens().updateScreen(small));
    loop().advanceBy(0.1);
    EXPECT_EQ(window().frame(), (Rect{50, 22, 321, 428})) << "the portrait size, kept inside the smaller screen";
    EXPECT_DOUBLE_EQ(window().contentWidth(), 321);

    set("settingsZoom", Value(0.85));
    loop().advanceBy(0.1);
    EXPECT_DOUBLE_EQ(window().frame().width, 272);
    EXPECT_DOUBLE_EQ(window().contentWidth(), 320) << "the narrowest layout the window takes";

    desk.screens().addScreen({640, 0, 1920, 1080}, "Large", "uuid-large");
    loop().advanceBy(0.1);
    EXPECT_DOUBLE_EQ(window().frame().width, 272) << "a screen added beside it changes nothing";
    window().moveByUser({700, 400, 272, 363});
    loop().advanceBy(0.1);
    EXPECT_EQ(window().frame().size(), (Size{765, 646})) << "the Advanced layout on the larger screen, zoomed out";
    EXPECT_DOUBLE_EQ(window().frame().minX(), 700);
    EXPECT_DOUBLE_EQ(window().frame().maxY(), 763) << "the top edge stays";
    EXPECT_DOUBLE_EQ(window().contentWidth(), 900);
}

// In a focus mode, where input does not lift the black, the window stands above it.
TEST_F(SettingsWindowInProgramTest, TheWindowStandsAboveTheBlackAndComesDownAfterIt) {
    set("spotlight", Value(true));
    desk.input().setTrusted(true);
    loop().advanceBy(1);
    blackOut();
    open();
    const std::uint32_t number = window().windowNumber();
    EXPECT_TRUE(desk.windows().isOwnWindow(number));
    EXPECT_EQ(windows->settingsWindow().level(), 101);
    const Rect frame = window().frame();
    EXPECT_EQ(desk.colorAt({frame.midX(), frame.midY()}), SimSettingsWindowHost::windowColor);
    desk.windows().raiseWindow(number);
    EXPECT_EQ(c().appWindows().ownWindows().front().level, 101);

    c().wakeNowFromSettings();
    loop().advanceBy(2);
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_EQ(windows->settingsWindow().level(), 0);
    EXPECT_FALSE(desk.windows().isOwnWindow(number));
}

// A window nobody turns to is not refreshed every second, unless it shows the countdown to the black-out: what
// changed meanwhile shows when the user turns to it again, and the black's coming and going show at once.
TEST_F(SettingsWindowInProgramTest, TheRefreshRestsWhileTheWindowIsUnusedAndWakesWhenTurnedTo) {
    open("home");
    loop().advanceBy(25);
    ASSERT_EQ(model().skyWhy(), "no input for 20 s");
    ASSERT_EQ(model().hero, HeroState::ready);
    EXPECT_FALSE(model().refreshResting()) << "the countdown moves every second";

    open("more");
    loop().advanceBy(25);
    EXPECT_TRUE(model().refreshResting());
    // An autostart entry written by hand is not looked for while the window rests...
    std::filesystem::create_directories(std::filesystem::path(autostartEntry()).parent_path());
    std::ofstream(autostartEntry()) << "[Desktop Entry]\nType=Application\nExec=nokto\n";
    loop().advanceBy(60);
    EXPECT_FALSE(model().loginEnabled);
    // ...and shows as soon as the pointer comes over the window.
    window().pointerEnters();
    EXPECT_TRUE(model().loginEnabled);
    // Input anywhere ends the rest: the sky moves again.
    loop().advanceBy(25);
    ASSERT_TRUE(model().refreshResting());
    desk.movePointer({5, 5});
    loop().advanceBy(0.1);
    EXPECT_FALSE(model().refreshResting());
    EXPECT_TRUE(model().skyMoving());

    blackOut();
    EXPECT_EQ(model().hero, HeroState::black) << "the black shows at once on a resting window";
    EXPECT_FALSE(model().refreshResting()) << "the status is refreshed every second while the black stands";
    c().wakeNowFromSettings();
    loop().advanceBy(2);
    EXPECT_NE(model().hero, HeroState::black);
}

// Closing lets the window go a turn later, with all its view holds; opening builds a new one.
TEST_F(SettingsWindowInProgramTest, AClosedWindowIsLetGoAndBuiltAgainWhenOpened) {
    open();
    const std::uint32_t number = window().windowNumber();
    window().requestClose();
    loop().advanceBy(0.1);
    EXPECT_FALSE(window().exists());
    EXPECT_FALSE(desk.windows().isOwnWindow(number));
    EXPECT_FALSE(model().isOpen());
    open();
    EXPECT_EQ(window().createCount(), 2);
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(model().isOpen());
    EXPECT_TRUE(model().watchesScreens());
}

TEST_F(SettingsWindowInProgramTest, OpenAtLoginWritesAndRemovesTheAutostartEntry) {
    open("more");
    model().setOpenAtLogin(true);
    ASSERT_TRUE(std::filesystem::is_regular_file(autostartEntry()));
    struct stat info {};
    ASSERT_EQ(::stat(autostartEntry().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::ifstream in(autostartEntry());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Exec=\"" + desk.paths().executable() + "\"\n"), std::string::npos) << text;
    EXPECT_TRUE(model().loginEnabled);
    EXPECT_FALSE(model().loginError);

    model().setOpenAtLogin(false);
    EXPECT_FALSE(std::filesystem::exists(autostartEntry()));
    EXPECT_FALSE(model().loginEnabled);

    // A folder that cannot hold the entry: the failure is shown and logged, nothing claims success.
    const std::string folder = std::filesystem::path(autostartEntry()).parent_path().string();
    std::filesystem::remove_all(folder);
    std::ofstream(folder) << "not a folder";
    model().setOpenAtLogin(true);
    ASSERT_TRUE(model().loginError);
    EXPECT_EQ(model().loginError->rfind("Couldn't change Open at login. ", 0), 0u) << *model().loginError;
    EXPECT_EQ(logCount("login item: "), 1);
    EXPECT_FALSE(model().loginEnabled);
}

} // namespace
} // anonymous namespace
} // namespace nokto
