/*
 * Checks how a running controller reacts when stored settings change under it. A test writes one
 * or more settings, advances the simulated run loop so that the controller gets to see them, and
 * then looks at the log, the recorded calls, the counters or the controller's own state. The
 * fixture launches the program before the test body runs and wraps the real black overlay in a
 * counting one, because a new layout leaves no trace in the recorded calls. Counters are compared
 * with the previous look, so a test using them first discards what its own preparation caused.
 */
#include "hub/ShellFixture.h"

#include "common/SettingsReaders.h"
#include "overlay/BlackOverlayPanels.h"

namespace nokto {
namespace {
namespace controller_settings_apply_test {

class ControllerSettingsApplyTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        launch();
        // Launching may already have recorded calls; dropping them lets a test count from zero, as
        // the stay-awake test does when it expects exactly one entry.
        calls.clear();
    }

    // What applying the window settings did since the last call: "S" the screens' black re-laid and
    // "L" the kept window chosen anew (both re-lay the lit scene), "V" the video window put back.
    std::string appliedSinceLastLook() {
        const std::size_t layouts = layoutCount();
        std::string out;
        // A new choice of the kept window also lays the scene out again, so a grown layout count
        // means S only when no choice was made. With layouts going from 4 to 5 and choices staying
        // at 1 the result holds S; with choices going from 1 to 2 it holds L instead.
        if (layouts > m_layouts && activity.keptWindowChoices == m_choices)
            out += "S";
        if (activity.keptWindowChoices > m_choices)
            out += "L";
        if (video.movedBack > m_movedBack)
            out += "V";
        // The present counts become the base for the next call, so looking twice with nothing
        // happening in between gives an empty string the second time.
        m_layouts = layouts;
        m_choices = activity.keptWindowChoices;
        m_movedBack = video.movedBack;
        return out;
    }

    // The program's own black, counting the layouts it is handed.
    struct CountingBlack : BlackOverlay {
        BlackOverlayPanels real;
        std::size_t layouts = 0;
        explicit CountingBlack(const Platform& platform) : real(platform) {}
        void show(const std::vector<ScreenInfo>& s, const std::vector<Lit>& l, WakeEffect e, Seconds d,
                  double level) override {
            real.show(s, l, e, d, level);
        }
        void hide(WakeEffect e, std::function<void()> done, Seconds d) override { real.hide(e, std::move(done), d); }
        void update(const std::vector<ScreenInfo>& s, const std::vector<Lit>& l,
                    const std::optional<WindowStackSnapshot>& stack) override {
            // Counts update alone; show is handed on uncounted, so bringing the black up through
            // show does not look like a new layout.
            ++layouts;
            real.update(s, l, stack);
        }
        bool isShown() const override { return real.isShown(); }
        bool seeThrough() const override { return real.seeThrough(); }
        void setSeeThrough(bool on) override { real.setSeeThrough(on); }
        std::vector<Rect> coveredFrames() const override { return real.coveredFrames(); }
        bool cursorHidden() const override { return real.cursorHidden(); }
        void showCursor() override { real.showCursor(); }
        void updateCursor() override { real.updateCursor(); }
        bool effectLeftovers() const override { return real.effectLeftovers(); }
        void clearEffectWindows() override { real.clearEffectWindows(); }
        std::function<void()> runWindowTransition(WakeEffect e, const WindowInfo& w, const std::vector<Rect>& p,
                                                  const Rect& f, bool dark, Seconds d,
                                                  std::function<void()> done) override {
            return real.runWindowTransition(e, w, p, f, dark, d, std::move(done));
        }
        void showCustomCovers(const std::vector<Rect>& r, const std::vector<Rect>& f) override {
            real.showCustomCovers(r, f);
        }
        void hideCustomCovers() override { real.hideCustomCovers(); }
        void fadeCustomCovers(Seconds d) override { real.fadeCustomCovers(d); }
        void deactivateCoversRenderer() override { real.deactivateCoversRenderer(); }
        bool ownsWindow(std::uint32_t n) const override { return real.ownsWindow(n); }
        BackingOrderStats backingOrderStats() const override { return real.backingOrderStats(); }
    } black{desk.platform()};

    Providers recordingProviders() override {
        Providers providers = ShellFixture::recordingProviders();
        // The composed program keeps using this object until TearDown destroys it, and that
        // happens while the fixture's members still exist, so black outlives its user.
        providers.overlay = &black;
        return providers;
    }

private:
    std::size_t layoutCount() const { return black.layouts; }
    std::size_t m_layouts = 0;
    int m_choices = 0;
    int m_movedBack = 0;
};

TEST_F(ControllerSettingsApplyTest, ModeLineIsLoggedOnlyWhenItChanges) {
    struct Step {
        std::vector<std::pair<std::string, Value>> writes;
        std::string line; // empty: no new mode line
    };
    // The steps share one program and build on each other: hover in the third changes the line
    // while spotlight is still on from the second. The first shows that an unrelated setting
    // brings no mode line.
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
        // A single advance after the step's writes lets the controller see them together, so the
        // last step, with two writes, must give one line and none for the state in between.
        loop().advanceBy(0.01);
        if (step.line.empty()) {
            EXPECT_EQ(logCount("mode: "), 0);
        } else {
            // Compares the whole log since clearLog, so an additional line of any kind fails the
            // step, not just a second mode line.
            EXPECT_EQ(logs(), std::vector<std::string>{step.line});
        }
    }
}

TEST_F(ControllerSettingsApplyTest, TurningEnabledOffWhileBlackLeavesItAndOnAgainRestoresTheMode) {
    blackOut();
    set("enabled", Value(false));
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
    // The rows run on one program and their settings stay in force, so order matters: mainScreen
    // is set with centerVideo already on, and expects V as well as S.
    const std::vector<Case> cases = {
        {"centerVideo", Value(true), "V"},
        {"mainScreen", Value("uuid-main"), "SV"},
        {"allMedia", Value(true), "L"},
        {"monitorsOn", Value("x"), "S"},
    };
    for (const Case& k : cases) {
        calls.clear();
        // Called for its side effect: it moves the base up to now, so the blackout and the earlier
        // rows do not count towards this one.
        appliedSinceLastLook();
        set(k.key, k.value);
        loop().advanceBy(0.01);
        EXPECT_EQ(appliedSinceLastLook(), k.expected) << k.key;
        // Applied once: the next change of another key finds nothing changed.
        set("idleSeconds", Value(61));
        loop().advanceBy(0.01);
        EXPECT_EQ(appliedSinceLastLook(), "") << k.key;
    }
}

TEST_F(ControllerSettingsApplyTest, UncoveringTheLastScreenWhileBlackLeavesTheBlack) {
    // The simulated desktop has a single screen, named Main, so the setting below leaves nothing
    // to cover.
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
    appliedSinceLastLook();
    set("allMedia", Value(true));
    loop().advanceBy(0.01);
    EXPECT_EQ(appliedSinceLastLook(), "");
    // The controller has already noted the new value although no window was chosen anew, so
    // appliedAllMedia does not prove that the effect took place. That comes with the unlock below.
    EXPECT_TRUE(c().app.appliedAllMedia);
    desk.workspace().setSessionLocked(false);
    loop().advanceBy(0.01);
    EXPECT_EQ(appliedSinceLastLook(), "L");
}

TEST_F(ControllerSettingsApplyTest, TheVideoCutBumpsItsGenerationAndForgetsTheVideoWhenOff) {
    VideoFinder::Found found;
    found.frame = {10, 10, 320, 180};
    set("videoOnly", Value(true));
    set("streamLayout", Value("video"));
    loop().advanceBy(0.01);
    // Read after the first two settings were applied, so the bumps are counted from here: starting
    // at 3, the layout change must give 4 and switching videoOnly off 5.
    const int generation = c().app.cropRevision.generation;
    // Planted directly, so that the test can tell whether a settings change keeps or clears them.
    c().lighting.video = found;
    c().lighting.extraVideos[7] = found;
    set("streamLayout", Value("videoChat"));
    loop().advanceBy(0.01);
    EXPECT_EQ(c().app.cropRevision.generation, generation + 1);
    EXPECT_TRUE(c().lighting.video.has_value()); // the video cut still needs the found video
    EXPECT_EQ(c().lighting.extraVideos.size(), 1u);
    set("videoOnly", Value(false));
    loop().advanceBy(0.01);
    EXPECT_EQ(c().app.cropRevision.generation, generation + 2);
    EXPECT_FALSE(c().lighting.video.has_value());
    EXPECT_TRUE(c().lighting.extraVideos.empty());
}

TEST_F(ControllerSettingsApplyTest, StayAwakeIsReappliedOnlyWhenItChanges) {
    set("stayAwake", Value(false));
    loop().advanceBy(0.01);
    // The assertion ends the test on an empty list, since calling front on an empty vector is
    // undefined.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.front().rfind("applyStayAwake:", 0), 0u);
    calls.clear();
    set("idleSeconds", Value(90));
    loop().advanceBy(0.01);
    EXPECT_TRUE(calls.empty());
}

} // namespace
} // anonymous namespace
} // namespace nokto
