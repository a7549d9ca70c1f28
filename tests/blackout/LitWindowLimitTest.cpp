#include "BlackoutFixture.h"

namespace nokto {
namespace {
namespace lit_window_limit_test {

// The lit-window time limit on the launched program: what stays lit for media goes dark once the user has
// been away for the limit, and the black says so once.
class LitWindowLimitTest : public BlackoutFixture {
protected:
    static constexpr Color red{0.9, 0.1, 0.1, 1};
    static constexpr const char* limitLine = "lit-window time limit (1 min) reached; fully black";

    WindowInfo addColoredWindow(const Rect& screenRect, Color color, pid_t pid, const std::string& owner) {
        SimWindowSpec spec;
        spec.pid = pid;
        spec.owner = owner;
        spec.bounds = toWindowServer(screenRect, 800);
        spec.color = color;
        return WindowInfo{desk.addWindow(spec), pid, owner, spec.bounds, 0};
    }
};

TEST_F(LitWindowLimitTest, KeptAndAlwaysLitWindowsGoDarkOnceAtTheLimit) {
    set("wakeEffect", "instant");
    set("mediaAwakeMinutes", 1);
    desk.addApp({72, "org.example.notes", "Notes", "/usr/bin/notes", 0, ActivationPolicy::regular});
    set("alwaysLitApps", "org.example.notes");
    const WindowInfo player = addColoredWindow({100, 100, 400, 300}, blue, 71, "Player");
    addColoredWindow({600, 100, 300, 300}, red, 72, "Notes");
    activity.media.appPIDs = {player.pid};
    activity.media.reasons[player.pid] = "video power assertion";

    c().performBlackOutNow();
    advance(2);
    ASSERT_TRUE(c().isBlackShown());
    EXPECT_EQ(desk.colorAt({150, 150}), blue) << "the kept window";
    EXPECT_EQ(desk.colorAt({700, 200}), red) << "the always-lit window";
    EXPECT_EQ(logCount("lit-window time limit"), 0);

    advance(70);
    EXPECT_TRUE(c().isBlackShown());
    EXPECT_TRUE(desk.isBlackAt({150, 150})) << "the kept window";
    EXPECT_TRUE(desk.isBlackAt({700, 200})) << "the always-lit window";
    EXPECT_FALSE(c().lighting.kept.has_value());
    EXPECT_TRUE(c().lighting.alwaysLitNow.empty());
    // The always-lit list is emptied by the first maintenance pass past the limit, which may come first.
    EXPECT_EQ(lastLog("lit-window time limit").rfind(limitLine, 0), 0u);

    advance(30);
    EXPECT_EQ(logCount("lit-window time limit"), 1);
    EXPECT_TRUE(desk.isBlackAt({150, 150}));
    EXPECT_TRUE(desk.isBlackAt({700, 200}));
}

} // namespace
} // anonymous namespace
} // namespace nokto
