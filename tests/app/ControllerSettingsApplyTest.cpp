/*
 * Checks how a launched controller takes up settings that change while it runs. Each test writes
 * to the settings store, advances the run loop so that the change is noticed, and then compares
 * the log or the recorded hook calls. Several tests add a second, unrelated change to show that an
 * earlier one is not applied twice.
 */
#include "app/ShellFixture.h"

#include "common/SettingsReaders.h"

namespace nokto {
namespace {

class ControllerSettingsApplyTest : public ShellFixture {
protected:
    // The hook is in place before the launch, and the calls made by the launch are cleared, so
    // each test starts from an empty record.
    void SetUp() override {
        ShellFixture::SetUp();
        // Spells the arguments as letters in a fixed order: S for screens, L for lit, V for video.
        // A bare "center:" means that the hook was called with none of the three.
        c().app.hooks.centerMediaWindow = [this](bool screens, bool lit, bool, bool video, bool) {
            calls.push_back(std::string("center:") + (screens ? "S" : "") + (lit ? "L" : "") + (video ? "V" : ""));
        };
        launch();
        calls.clear();
    }
};

TEST_F(ControllerSettingsApplyTest, ModeLineIsLoggedOnlyWhenItChanges) {
    struct Step {
        // Written together before the loop advances, so the last step logs "mode: Custom" once and
        // no mode in between.
        std::vector<std::pair<std::string, Value>> writes;
        std::string line; // empty: no new mode line
    };
    const std::vector<Step> steps = {
        {{{"idleSeconds", Value(60)}}, ""},
        {{{"spotlight", Value(true)}}, "mode: Follow (on click)"},
        {{{"followTrigger", Value("hover")}}, "mode: Follow (hover)"},
        {{{"spotlight", Value(false)}, {"focusMode", Value(true)}}, "mode: Custom"},
    };
    for (const Step& step : steps) {
        clearLog();
        for (const auto& [key, value] : step.writes)
            set(key, value);
        loop().advanceBy(0.01);
        if (step.line.empty()) {
            EXPECT_EQ(logCount("mode: "), 0);
        } else {
            EXPECT_EQ(logs(), std::vector<std::string>{step.line});
        }
    }
}

TEST_F(ControllerSettingsApplyTest, TurningEnabledOffWhileBlackLeavesItAndOnAgainRestoresTheMode) {
    blackOut();
    set("enabled", Value(false));
    // A full second leaves the dismissal time to finish before the black is checked.
    loop().advanceBy(1.0);
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_TRUE(logged("dismissed (paused)"));
    set("enabled", Value(true));
    loop().advanceBy(0.01);
    EXPECT_TRUE(called("applyWorkFocusState"));
}

TEST_F(ControllerSettingsApplyTest, WindowSettingsTellWhatChangedOnceAndOnlyWhileBlack) {
    struct Case {
        std::string key;
        Value value;
        std::string expected;
    };
    blackOut();
    const std::vector<Case> cases = {
        {"centerVideo", Value(true), "center:V"},
        {"mainScreen", Value("uuid-main"), "center:SV"},
        {"allMedia", Value(true), "center:L"},
        {"monitorsOn", Value("x"), "center:S"},
    };
    // The settings pile up from row to row, yet the letters name just the latest change:
    // "allMedia" gives L alone although "centerVideo" is still on. Choosing a main screen counts
    // as a change for the video as well, hence SV.
    for (const Case& k : cases) {
        calls.clear();
        set(k.key, k.value);
        loop().advanceBy(0.01);
        EXPECT_EQ(calls, std::vector<std::string>{k.expected}) << k.key;
        // Applied once: the next change of another key finds nothing changed.
        calls.clear();
        set("idleSeconds", Value(61));
        // From the second row on this writes 61 over 61, and the hook is still expected to run,
        // with nothing marked as changed.
        loop().advanceBy(0.01);
        EXPECT_EQ(calls, std::vector<std::string>{"center:"}) << k.key;
    }
}

TEST_F(ControllerSettingsApplyTest, UncoveringTheLastScreenWhileBlackLeavesTheBlack) {
    blackOut();
    set("monitorsOff", Value("Main"));
    loop().advanceBy(0.01);
    EXPECT_FALSE(c().isBlackShown());
    EXPECT_TRUE(logged("dismissed (no covered screen chosen)"));
}

TEST_F(ControllerSettingsApplyTest, AChangeWhileLockedIsAppliedAtTheUnlock) {
    blackOut();
    desk.workspace().setSessionLocked(true);
    loop().advanceBy(0.01);
    set("allMedia", Value(true));
    loop().advanceBy(0.01);
    EXPECT_TRUE(calls.empty());
    // The new value is noted as applied while the hook still waits. The change itself therefore
    // has to be remembered until the unlock, where comparing values would no longer find it.
    EXPECT_TRUE(c().app.appliedAllMedia);
    desk.workspace().setSessionLocked(false);
    loop().advanceBy(0.01);
    EXPECT_EQ(calls, std::vector<std::string>{"center:L"});
}

TEST_F(ControllerSettingsApplyTest, TheVideoCutBumpsItsGenerationAndForgetsTheVideoWhenOff) {
    int forgotten = 0;
    c().app.hooks.forgetFoundVideo = [&] { ++forgotten; };
    set("videoOnly", Value(true));
    set("streamLayout", Value("video"));
    loop().advanceBy(0.01);
    // The two writes above may already have moved both counters, so the later checks are relative
    // to these values.
    const int generation = c().app.cropRevision.generation;
    const int forgottenBefore = forgotten;
    set("streamLayout", Value("videoChat"));
    loop().advanceBy(0.01);
    // A new layout raises the generation by one and keeps the found video. Turning "videoOnly" off
    // raises it by one more and forgets the video once.
    EXPECT_EQ(c().app.cropRevision.generation, generation + 1);
    EXPECT_EQ(forgotten, forgottenBefore);
    set("videoOnly", Value(false));
    loop().advanceBy(0.01);
    EXPECT_EQ(c().app.cropRevision.generation, generation + 2);
    EXPECT_EQ(forgotten, forgottenBefore + 1);
}

TEST_F(ControllerSettingsApplyTest, StayAwakeIsReappliedOnlyWhenItChanges) {
    set("stayAwake", Value(false));
    loop().advanceBy(0.01);
    ASSERT_EQ(calls.size(), 1u);
    // Only the start is compared, as the number after the colon does not matter here.
    EXPECT_EQ(calls.front().rfind("applyStayAwake:", 0), 0u);
    calls.clear();
    set("idleSeconds", Value(90));
    loop().advanceBy(0.01);
    EXPECT_TRUE(calls.empty());
}

} // namespace
} // namespace nokto
