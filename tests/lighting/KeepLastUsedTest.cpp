/*
 * Clicks into one of two windows of the same process and checks that this window stays lit while
 * the process is busy. It must go dark once the process calms down, the unattended cap runs out or
 * the setting is switched off. Tests edit the fake activity answers, then call tick(), which runs
 * one keepLastUsed() pass inside a scene. Results are read from the shared kept window, its reason
 * and the log.
 */
#include "KeepFixture.h"
#include "lighting/UnattendedCap.h"

namespace nokto {

// Keep last used: the busy window last worked in stays lit until its app calms down or the cap.
class KeepLastUsedTest : public KeepFixture {
protected:
    WindowInfo build, other;
    // References into the fake, so an edit here is what the next tick() reads. A pid missing from
    // the map answers nullopt, which is not the same as idle.
    std::map<std::int32_t, std::optional<bool>>& busy = activity.busy;
    std::set<std::int32_t>& recently = activity.recently;

    void SetUp() override {
        KeepFixture::SetUp();
        set("keepLastUsed", true);
        build = addWindow(10, "Builder", {100, 100, 800, 600});
        other = addWindow(10, "Builder", {1000, 100, 800, 600});
        activity.cpu = 87.4;
        desk.pressKey(0);
        click(build);
    }
    void click(const WindowInfo& w) {
        inScene([&] { c().lastUsedWindow({onScreen(w.bounds).x + 10, onScreen(w.bounds).y + 10}); });
    }
    void tick() { inScene([&] { c().keepLastUsed(); }); }
};

TEST(UnattendedCapTest, FromTheAwakeMinutesOrTheIdleDelay) {
    struct Case {
        Value idleSeconds, minutes;
        double expected;
    };
    // With no awake minutes the idle delay counts, but 60 is raised to 120. Ten awake minutes give
    // 600 whether the delay is shorter or longer.
    const Case cases[] = {{60, 0, 120}, {300, 0, 300}, {60, 10, 600}, {900, 10, 600}};
    for (const Case& c : cases) {
        SimDesktop desk;
        desk.defaults().set("idleSeconds", c.idleSeconds);
        desk.defaults().set("mediaAwakeMinutes", c.minutes);
        EXPECT_EQ(unattendedCap(desk.defaults()), c.expected) << c.expected;
    }
}

TEST_F(KeepLastUsedTest, ABusyWindowIsLitAndStaysThroughShortPauses) {
    tick();
    EXPECT_FALSE(L().kept); // no samples yet
    busy[10] = true;
    tick();
    ASSERT_TRUE(L().kept);
    EXPECT_EQ(L().kept->id, build.id);
    EXPECT_EQ(L().keptReason, "last used, busy");
    EXPECT_TRUE(logged("Builder is working (87%): lit"));

    // Idle for a moment but seen busy within 10 s: it stays.
    busy[10] = false;
    recently.insert(10);
    tick();
    EXPECT_EQ(L().kept->id, build.id);
    recently.clear();
    tick();
    EXPECT_FALSE(L().kept);
    EXPECT_EQ(L().keptReason, "none");
    EXPECT_TRUE(logged("Builder went idle: dark"));
}

TEST_F(KeepLastUsedTest, AnotherWindowOfTheBusyAppTakesOverAtOnce) {
    busy[10] = true;
    tick();
    click(other);
    EXPECT_EQ(L().kept->id, other.id);
    const auto count = logs.size();
    // Clicking the window that is already kept must not log again.
    click(other);
    EXPECT_EQ(logs.size(), count);
}

TEST_F(KeepLastUsedTest, MediaAndOtherReasonsOwnTheKeptWindow) {
    busy[10] = true;
    // The playing process is not the busy one, yet it still blocks keeping.
    L().mediaNow.appPIDs = {99};
    tick();
    EXPECT_FALSE(L().kept);
    L().mediaNow.appPIDs.clear();
    const auto video = addWindow(20, "Player", {0, 0, 800, 600});
    L().kept = video;
    L().keptReason = "media playing";
    tick();
    EXPECT_EQ(L().kept->id, video.id);
}

TEST_F(KeepLastUsedTest, TheCapAndTheSettingLetItGo) {
    busy[10] = true;
    set("mediaAwakeMinutes", 10);
    tick();
    ASSERT_TRUE(L().kept);
    loop().advanceBy(600);
    tick();
    EXPECT_FALSE(L().kept);
    EXPECT_TRUE(logged("Builder busy unattended cap (600s) reached: dark"));

    // New input starts the unattended time afresh, so the busy window is lit again.
    desk.pressKey(0);
    tick();
    ASSERT_TRUE(L().kept);
    set("keepLastUsed", false);
    tick();
    EXPECT_FALSE(L().kept);
    EXPECT_EQ(logs.back(), "Builder went idle: dark");
}

} // namespace nokto
