/*
 * Switches between the modes through the controller's own entry points and checks that the stored
 * settings, the running state and the black agree afterwards. Settings are written before each
 * call because the entry points act on them. Mostly the clock does not move between a call and its
 * checks, so what is checked was done by the call itself.
 */
#include "BlackoutFixture.h"

namespace nokto {
namespace {
namespace mode_entries_test {

using ModeEntriesTest = BlackoutFixture;

TEST_F(ModeEntriesTest, ChoosingTheRunningModeAgainSwitchesItOff) {
    set("spotlight", true);
    c().performBlackOutNow();
    // The spotlight setting already stands for this mode, so the choice acts as a switch: it
    // clears the setting, turns on no other mode and lifts the black.
    c().changeMode(VelmMode::follow);
    EXPECT_EQ(desk.defaults().value("spotlight").asBool(), false);
    EXPECT_EQ(desk.defaults().value("focusMode").asBool(), false);
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_TRUE(logged("dismissed (mode changed)"));
}

TEST_F(ModeEntriesTest, SelectingCustomTurnsTheProgramOnAndStartsIt) {
    set("enabled", false);
    set("pausedUntil", 12345.0);
    // Both the disabled program and the stored pause would stand in the way, so the choice has to
    // undo them before Custom can run.
    c().changeMode(VelmMode::custom);
    EXPECT_EQ(desk.defaults().value("enabled").asBool(), true);
    EXPECT_EQ(desk.defaults().value("pausedUntil").asDouble(), 0);
    EXPECT_TRUE(logged("Custom selected"));
    EXPECT_TRUE(state().customRunning);
    EXPECT_TRUE(c().isBlackShown());
    EXPECT_EQ(windows.customPickersOpened, 1);
}

TEST_F(ModeEntriesTest, WorkFocusToggleStopsItAndBringsCustomBack) {
    set("focusMode", true);
    // False asks for a fresh start; the restoring test below passes true to pick up the saved one.
    c().startWorkFocus(false);
    ASSERT_TRUE(state().workFocus.on);
    EXPECT_EQ(lastLog("work focus: started"), "work focus: started; lit [], black, until stopped");
    c().toggleWorkFocus();
    EXPECT_FALSE(state().workFocus.on);
    EXPECT_TRUE(logged("dismissed (work focus stopped)"));
    EXPECT_TRUE(state().customRunning);
    EXPECT_TRUE(c().isBlackShown());
}

TEST_F(ModeEntriesTest, WorkFocusWithoutKeyWatchRefuses) {
    // Dropping this one monitor is enough for a refusal, which beeps and asks for the permission
    // once.
    state().localKeyMonitor.reset();
    c().startWorkFocus(false);
    EXPECT_FALSE(state().workFocus.on);
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_TRUE(logged("work focus: not started, key watch incomplete"));
    EXPECT_EQ(windows.beeps, 1);
    EXPECT_EQ(accessibility.permissionAsks, 1);
}

TEST_F(ModeEntriesTest, RestoringASavedWorkFocus) {
    struct Case {
        const char* name;
        double endsIn; // seconds from now; 0 for no end
        bool savedStart;
        bool starts;
        // Without a saved start it is worked out from the end and the length: 25 minutes are 1500
        // s, the end is 600 s ahead, so the start lies 600 - 1500 = -900 s from now. A saved start
        // wins over this, hence 300 in the first case.
        double startBeforeNow;
    };
    for (const Case& k : {Case{"ten minutes left, saved start", 600, true, true, 300},
                          Case{"ten minutes left, no saved start", 600, false, true, 900},
                          Case{"ended a minute ago", -60, true, false, 0}}) {
        SCOPED_TRACE(k.name);
        set("workFocusMinutes", 25);
        set("workFocusActive", true);
        set("workFocusEndsAt", now() + k.endsIn);
        // The key is removed in the other branch because the case before has stored one, which
        // would hide the derived start.
        if (k.savedStart)
            set("workFocusStartedAt", now() - 300);
        else
            desk.defaults().remove("workFocusStartedAt");
        c().startWorkFocus(true);
        EXPECT_EQ(state().workFocus.on, k.starts);
        if (k.starts) {
            EXPECT_NEAR(*state().workFocus.endsAt - now(), k.endsIn, 1e-6);
            EXPECT_NEAR(now() - *state().workFocus.startedAt, k.startBeforeNow, 1e-6);
            c().dismiss("test", SavedWorkFocus::keep, WakeStyle::instant);
            advance(2);
        } else {
            // A work focus whose end has passed is wiped from the settings, so it cannot be
            // restored at a later start.
            EXPECT_EQ(desk.defaults().value("workFocusActive").asBool(), false);
            EXPECT_TRUE(desk.defaults().value("workFocusStartedAt").isMissing());
            EXPECT_EQ(desk.defaults().value("workFocusEndsAt").asDouble(), 0);
        }
    }
}

TEST_F(ModeEntriesTest, CustomStartedAwayCountsAsSteppedAwayOnlyWithThePickerClosed) {
    set("focusMode", true);
    set("idleSeconds", 5);
    state().holdBlackUntil = uptime() + 1000; // keep the idle black-out from starting Custom first
    // One second past the idle delay, so the user counts as away when Custom starts.
    advance(6);
    // No time passes from here to the calls below, so no tick can start Custom ahead of them.
    state().holdBlackUntil = distantPast;
    for (bool picker : {false, true}) {
        SCOPED_TRACE(picker);
        windows.pickerShown = picker;
        c().startCustom(true);
        ASSERT_TRUE(state().customRunning);
        EXPECT_EQ(state().customAway, !picker);
        // Custom has to stop first, so that the second round is a start of its own with the picker
        // shown.
        c().dismiss("test", SavedWorkFocus::clear, WakeStyle::instant);
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
