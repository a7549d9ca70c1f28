#include "SceneFixture.h"

namespace nokto {
namespace {

using SceneRelayoutTest = SceneFixture;

TEST_F(SceneRelayoutTest, RelayoutAfterUnlockRedrawsAndOnlyReshowsCustomWhenAsked) {
    shown = true;
    bool custom = true;
    std::vector<std::vector<Rect>> shownCovers;
    std::vector<bool> seeThroughCalls;
    SceneHooks& h = scene().hooks;
    h.customRunning = [&] { return custom; };
    h.customCoverRects = [] { return std::vector<Rect>{{10, 10, 100, 100}}; };
    h.showCustomCovers = [&](const std::vector<Rect>& rects, const std::vector<Rect>&) { shownCovers.push_back(rects); };
    h.setSeeThrough = [&](bool on) { seeThroughCalls.push_back(on); };

    locked = true;
    const auto reads = desk.windows().windowListReads();
    c().relayoutBlack(true);
    EXPECT_EQ(desk.windows().windowListReads(), reads) << "still locked: not even a transaction";

    locked = false;
    c().relayoutBlack(false);
    EXPECT_EQ(layouts, 1);
    EXPECT_TRUE(shownCovers.empty());
    EXPECT_TRUE(seeThroughCalls.empty());

    seeThrough = true; // recovering transactions run through a see-through black
    c().relayoutBlack(true);
    EXPECT_EQ(layouts, 2);
    EXPECT_EQ(shownCovers, (std::vector<std::vector<Rect>>{{{10, 10, 100, 100}}}));
    EXPECT_EQ(seeThroughCalls, std::vector<bool>{false});

    custom = false;
    c().relayoutBlack(true);
    EXPECT_EQ(shownCovers.size(), 1u);
    EXPECT_EQ(seeThroughCalls, (std::vector<bool>{false, false}));
}

// The kept video window slides back from the centre; each step re-attaches its video and chat column.
class KeptWindowMoveTest : public SceneFixture {
protected:
    std::uint32_t window = 0;
    std::optional<WindowInfo> kept;
    std::vector<std::optional<std::pair<WindowRect, WindowRect>>> videoSteps;
    std::map<std::uint32_t, std::optional<WindowRect>> chats;

    void SetUp() override {
        SceneFixture::SetUp();
        shown = true;
        window = addWindow(100, "Browser", {400, 200, 800, 600});
        kept = WindowInfo{window, 100, "Browser", {400, 200, 800, 600}, 0};
        SceneHooks& h = scene().hooks;
        h.keptWindow = [this] { return kept; };
        h.setKeptWindow = [this](const WindowInfo& w) { kept = w; };
        h.setChat = [this](std::uint32_t id, std::optional<WindowRect> r) { chats[id] = r; };
        desk.defaults().set("videoOnly", true);
    }

    KeptWindowMove capture() {
        KeptWindowMove move;
        move.session = session;
        move.kept = *kept;
        move.hadVideo = true;
        move.restoreVideo = [this](std::optional<std::pair<WindowRect, WindowRect>> step) { videoSteps.push_back(step); };
        move.chat = WindowRect{1000, 200, 200, 600};
        return move;
    }
};

TEST_F(KeptWindowMoveTest, EachStepCarriesTheVideoAndChatAlong) {
    const auto move = capture();
    desk.windows().moveWindow(window, {300, 200, 800, 600});
    c().sceneAfterKeptWindowMove(move);
    EXPECT_EQ(kept->bounds, (WindowRect{300, 200, 800, 600}));
    ASSERT_EQ(videoSteps.size(), 1u);
    EXPECT_EQ(videoSteps[0], std::make_pair(WindowRect{400, 200, 800, 600}, WindowRect{300, 200, 800, 600}));
    EXPECT_EQ(chats.at(window), (WindowRect{900, 200, 200, 600}));
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(scene().geometryRevision.current.at(window).bounds, (WindowRect{300, 200, 800, 600}));
}

TEST_F(KeptWindowMoveTest, VideoAndChatAreDroppedWhenTheyCanNoLongerBeCarried) {
    struct Case {
        const char* name;
        WindowRect to;
        bool videoOnly;
        std::optional<WindowRect> chat;
    };
    for (const Case& k : {Case{"Only the video off", {300, 200, 800, 600}, false, {}},
                          Case{"resized on the way", {300, 200, 700, 600}, true, {}}}) {
        SCOPED_TRACE(k.name);
        desk.defaults().set("videoOnly", k.videoOnly);
        desk.windows().moveWindow(window, {400, 200, 800, 600});
        kept = WindowInfo{window, 100, "Browser", {400, 200, 800, 600}, 0};
        videoSteps.clear();
        const auto move = capture();
        desk.windows().moveWindow(window, k.to);
        c().sceneAfterKeptWindowMove(move);
        ASSERT_EQ(videoSteps.size(), 1u);
        EXPECT_FALSE(videoSteps[0]);
        EXPECT_EQ(chats.at(window), k.chat);
    }
}

TEST_F(KeptWindowMoveTest, AChatColumnOutsideTheWindowIsRemovedNotClipped) {
    auto move = capture();
    move.chat = WindowRect{1300, 200, 200, 600}; // beside the window, not in it
    desk.windows().moveWindow(window, {300, 200, 800, 600});
    c().sceneAfterKeptWindowMove(move);
    EXPECT_EQ(chats.at(window), std::nullopt);
}

TEST_F(KeptWindowMoveTest, AMoveOfAnotherBlackOutOrWindowIsNotFollowed) {
    auto move = capture();
    session += 1;
    c().sceneAfterKeptWindowMove(move);
    move.session = session;
    kept = WindowInfo{window + 1, 100, "Browser", {0, 0, 10, 10}, 0};
    c().sceneAfterKeptWindowMove(move);
    EXPECT_TRUE(videoSteps.empty());
    EXPECT_EQ(desk.windows().windowListReads(), 0u);
}

TEST_F(SceneRelayoutTest, PointerOnVideoControlsWhileHeldOrJustAfterAControlClick) {
    const auto player = addWindow(100, "Browser", {100, 100, 800, 600});
    bool held = false;
    std::optional<std::pair<std::uint32_t, std::int32_t>> control;
    WallTime graceUntil = distantPast;
    SceneHooks& h = scene().hooks;
    h.leftMouseDown = [&] { return held; };
    h.lastVideoControlWindow = [&] { return control; };
    h.videoControlGraceUntil = [&] { return graceUntil; };
    h.litWindowAt = [&](Point) { return std::optional<WindowInfo>(WindowInfo{player, 100, "Browser", {}, 0}); };

    EXPECT_FALSE(c().isPointerOnVideoControls(100, std::nullopt));
    held = true;
    EXPECT_TRUE(c().isPointerOnVideoControls(100, std::nullopt)) << "button held over the lit window";
    EXPECT_FALSE(c().isPointerOnVideoControls(200, std::nullopt)) << "another app";
    held = false;

    control = std::make_pair(player, 100);
    graceUntil = loop().now() + 0.45;
    EXPECT_TRUE(c().isPointerOnVideoControls(100, std::nullopt));
    loop().advanceBy(2.0);
    EXPECT_FALSE(c().isPointerOnVideoControls(100, std::nullopt));

    desk.defaults().set("videoControlsStayDark", false);
    held = true;
    EXPECT_FALSE(c().isPointerOnVideoControls(100, std::nullopt));
}

} // namespace
} // namespace nokto
