/*
 * Checks how the black is laid out again after an unlock, how the kept video window is followed
 * while it moves, and when the pointer counts as being on video controls. The relayout tests count
 * layouts, cover showings and see-through calls in the fake black. The move tests first capture
 * the state before a step, then move the window on the desktop and hand the captured state to
 * sceneAfterKeptWindowMove, which compares it with a new reading. That order matters: a capture
 * taken after the move would show no shift to carry over.
 */
#include "SceneFixture.h"

namespace nokto {
namespace {
namespace scene_relayout_test {

using SceneRelayoutTest = SceneFixture;

// Goes through four calls in a row whose counts add up: one while locked, a plain relayout, one
// that re-shows Custom, and one with Custom no longer running.
TEST_F(SceneRelayoutTest, RelayoutAfterUnlockRedrawsAndOnlyReshowsCustomWhenAsked) {
    black.shown = true;
    blackout().customRunning = true;
    // Custom marked one window to vanish: its cover lies over it.
    modes.custom.windows = {WindowInfo{4711, 300, "Mail", {10, 970, 100, 100}, 0}};
    modes.custom.actions[4711] = CustomAction::vanish;
    const std::vector<std::vector<Rect>>& shownCovers = black.customCoverShows;
    const std::vector<bool>& seeThroughCalls = black.seeThroughCalls;

    blackout().screenLocked = true;
    // The number of reads is compared around the call, as a transaction that was let through would
    // read the window list once.
    const auto reads = desk.windows().windowListReads();
    c().relayoutBlack(true);
    EXPECT_EQ(desk.windows().windowListReads(), reads) << "still locked: not even a transaction";

    // Every layout shows Custom's covers with the holes; a re-show is one more showing after it.
    const std::vector<Rect> covers{{10, 10, 100, 100}};
    blackout().screenLocked = false;
    c().relayoutBlack(false);
    EXPECT_EQ(layouts(), 1);
    EXPECT_EQ(shownCovers, std::vector<std::vector<Rect>>{covers}) << "the layout's own showing only";
    EXPECT_TRUE(seeThroughCalls.empty());

    black.seeThroughOn = true; // recovering transactions run through a see-through black
    c().relayoutBlack(true);
    EXPECT_EQ(layouts(), 2);
    // One showing from the earlier layout, one from this layout and one from the re-show make
    // three.
    EXPECT_EQ(shownCovers, (std::vector<std::vector<Rect>>{covers, covers, covers})) << "the layout's, then re-shown";
    // The see-through state is switched off by the call that asks for a re-show. The plain
    // relayout before it left this list empty.
    EXPECT_EQ(seeThroughCalls, std::vector<bool>{false});

    blackout().customRunning = false;
    c().relayoutBlack(true);
    EXPECT_EQ(layouts(), 3);
    // Without Custom the layout shows no covers and there is nothing to re-show, so the count
    // stays at three. The see-through state is switched off nevertheless.
    EXPECT_EQ(shownCovers.size(), 3u);
    EXPECT_EQ(seeThroughCalls, (std::vector<bool>{false, false}));
}

// The kept video window slides back from the centre; each step re-attaches its video and chat column.
class KeptWindowMoveTest : public SceneFixture {
protected:
    std::uint32_t window = 0;
    // One entry for each call of restoreVideo: the window's old and new place if the video is
    // carried along, empty if it has to be dropped.
    std::vector<std::optional<std::pair<WindowRect, WindowRect>>> videoSteps;

    // The setting has to be there before the base set-up starts the program. The lines after that
    // call need the running program, since kept() reaches through its controller.
    void SetUp() override {
        desk.defaults().set("videoOnly", true); // the crop policy the program starts with
        SceneFixture::SetUp();
        black.shown = true;
        window = addWindow(100, "Browser", {400, 200, 800, 600});
        kept() = WindowInfo{window, 100, "Browser", {400, 200, 800, 600}, 0};
    }

    // Returned by reference so that tests can put another window in its place.
    std::optional<WindowInfo>& kept() { return c().lighting.kept; }

    // The window's chat column, none when it has none.
    std::optional<WindowRect> chat(std::uint32_t id) {
        const auto& chats = c().lighting.chats;
        const auto found = chats.find(id);
        return found == chats.end() ? std::nullopt : std::optional<WindowRect>(found->second);
    }

    // Takes the state before a step, so call it before moving the window. The chat column spans x
    // 1000 to 1200 and ends flush with the right edge of the window, which spans 400 to 1200.
    KeptWindowMove capture() {
        KeptWindowMove move;
        move.session = blackout().session;
        move.kept = *kept();
        move.hadVideo = true;
        move.restoreVideo = [this](std::optional<std::pair<WindowRect, WindowRect>> step) { videoSteps.push_back(step); };
        move.chat = WindowRect{1000, 200, 200, 600};
        return move;
    }
};

// The window moves 100 to the left without changing its size, so the chat column goes from x 1000
// to 900 and the video receives the old and the new place as a pair.
TEST_F(KeptWindowMoveTest, EachStepCarriesTheVideoAndChatAlong) {
    const auto move = capture();
    desk.windows().moveWindow(window, {300, 200, 800, 600});
    c().sceneAfterKeptWindowMove(move);
    EXPECT_EQ(kept()->bounds, (WindowRect{300, 200, 800, 600}));
    ASSERT_EQ(videoSteps.size(), 1u);
    EXPECT_EQ(videoSteps[0], std::make_pair(WindowRect{400, 200, 800, 600}, WindowRect{300, 200, 800, 600}));
    EXPECT_EQ(chat(window), (WindowRect{900, 200, 200, 600}));
    EXPECT_EQ(layouts(), 1);
    // The step also stamps the new place, so tokens taken afterwards match it.
    EXPECT_EQ(scene().geometryRevision.current.at(window).bounds, (WindowRect{300, 200, 800, 600}));
}

// In the first case the size stays the same but the policy that kept the video is off. In the
// second the policy holds but the width shrinks from 800 to 700, so a plain shift would no longer
// fit.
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
        // Puts the window, the kept record and the chat column back to the start, since the former
        // case moved the first and dropped the last.
        desk.windows().moveWindow(window, {400, 200, 800, 600});
        kept() = WindowInfo{window, 100, "Browser", {400, 200, 800, 600}, 0};
        c().lighting.chats[window] = WindowRect{1000, 200, 200, 600};
        videoSteps.clear();
        const auto move = capture();
        desk.windows().moveWindow(window, k.to);
        c().sceneAfterKeptWindowMove(move);
        ASSERT_EQ(videoSteps.size(), 1u);
        // The callback is still called once, with nothing in it: that is how the video is told to
        // let go.
        EXPECT_FALSE(videoSteps[0]);
        EXPECT_EQ(chat(window), k.chat);
    }
}

TEST_F(KeptWindowMoveTest, AChatColumnOutsideTheWindowIsRemovedNotClipped) {
    auto move = capture();
    // The window ends at x 1200, so this column starts 100 beyond its edge. Shifted with the
    // window it would still lie outside.
    move.chat = WindowRect{1300, 200, 200, 600}; // beside the window, not in it
    c().lighting.chats[window] = *move.chat;
    desk.windows().moveWindow(window, {300, 200, 800, 600});
    c().sceneAfterKeptWindowMove(move);
    EXPECT_EQ(chat(window), std::nullopt);
}

// The two calls fail for different reasons. The first carries an old session; for the second the
// session is made to match, which leaves the window number as the sole difference.
TEST_F(KeptWindowMoveTest, AMoveOfAnotherBlackOutOrWindowIsNotFollowed) {
    auto move = capture();
    blackout().session += 1;
    c().sceneAfterKeptWindowMove(move);
    move.session = blackout().session;
    kept() = WindowInfo{window + 1, 100, "Browser", {0, 0, 10, 10}, 0};
    c().sceneAfterKeptWindowMove(move);
    EXPECT_TRUE(videoSteps.empty());
    // Both mismatches are found before the window list is read.
    EXPECT_EQ(desk.windows().windowListReads(), 0u);
}

// Two ways lead to a yes: a button held over the lit window, or a grace period after a click on a
// control. Both depend on the app that asks and on the setting videoControlsStayDark.
TEST_F(SceneRelayoutTest, PointerOnVideoControlsWhileHeldOrJustAfterAControlClick) {
    const auto player = addWindow(100, "Browser", {100, 100, 800, 600});
    bool& held = modes.buttonDown;
    auto& control = modes.videoControl;
    WallTime& graceUntil = modes.videoControlGrace;
    // The player is lit, kept for its video, under the pointer.
    black.shown = true;
    c().lighting.kept = WindowInfo{player, 100, "Browser", {100, 100, 800, 600}, 0};
    desk.input().movePointer({500, 600});
    // The second rectangle is the window in screen coordinates: y is 1080 - 100 - 600 = 380. The
    // pointer at 500, 600 lies inside it.
    video.litVideos = {{WindowInfo{player, 100, "Browser", {100, 100, 800, 600}, 0}, Rect{100, 380, 800, 600}}};

    EXPECT_FALSE(c().isPointerOnVideoControls(100, std::nullopt));
    held = true;
    EXPECT_TRUE(c().isPointerOnVideoControls(100, std::nullopt)) << "button held over the lit window";
    EXPECT_FALSE(c().isPointerOnVideoControls(200, std::nullopt)) << "another app";
    held = false;

    // The button is up again, so a yes now has to come from the remembered control and its grace
    // time. That lasts 0.45 s, and the step of 2 s below goes well past it.
    control = std::make_pair(player, 100);
    graceUntil = loop().uptime() + 0.45;
    EXPECT_TRUE(c().isPointerOnVideoControls(100, std::nullopt));
    loop().advanceBy(2.0);
    EXPECT_FALSE(c().isPointerOnVideoControls(100, std::nullopt));

    desk.defaults().set("videoControlsStayDark", false);
    // Held over the lit window again, which gave a yes before, so the no comes from the setting.
    held = true;
    EXPECT_FALSE(c().isPointerOnVideoControls(100, std::nullopt));
}

} // namespace
} // anonymous namespace
} // namespace nokto
