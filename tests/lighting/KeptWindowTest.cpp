/*
 * Moves, resizes, relayers and closes the kept window and checks what becomes of the video frame
 * and chat area remembered for it. A plain move or a proportional shrink carries both along; other
 * resizes drop them and make a new walk due. A window that is gone gives way to another one of its
 * app, or to none. check() runs checkKeptWindow() in a scene and then lets the queued video search
 * finish, so the recorded requests tell a walk from a mere re-read. The fixture marks the last
 * scan as just done, so that a walk cannot be due by time alone.
 */
#include "KeepFixture.h"

namespace nokto {

// The kept window followed from scene to scene (Controller::checkKeptWindow).
class KeptWindowTest : public KeepFixture {
protected:
    WindowInfo player;
    void SetUp() override {
        KeepFixture::SetUp();
        player = addWindow(10, "Player", {100, 100, 1600, 900});
        L().kept = player;
        L().keptReason = "media playing";
        L().video = videoAt({200, 200, 800, 450});
        // The chat strip ends at the window's right edge, 1300 + 400 = 100 + 1600, and keeps doing
        // so when it is moved or scaled correctly.
        L().chats[player.id] = {1300, 100, 400, 900};
        K().videoScannedAt = now();
    }
    void move(WindowRect bounds) { desk.windows().moveWindow(player.id, bounds); }
    void check() {
        inScene([&] { c().checkKeptWindow(); });
        loop().runUntilIdle(); // the video search it asks for
    }
    bool walked() const { return !requests.empty() && requests.back().walk; }
};

TEST_F(KeptWindowTest, UnchangedWindowChangesNothing) {
    const int updates = overlayUpdates;
    check();
    EXPECT_EQ(overlayUpdates, updates);
    EXPECT_TRUE(logs.empty());
    EXPECT_EQ(K().videoScannedAt, now());
}

TEST_F(KeptWindowTest, AMoveCarriesTheVideoAndChatWithoutAWalk) {
    // The window shifts by 50 and -20, and both remembered frames must shift by the same amounts.
    move({150, 80, 1600, 900});
    check();
    EXPECT_EQ(L().kept->bounds, (WindowRect{150, 80, 1600, 900}));
    EXPECT_EQ(L().video->frame, (WindowRect{250, 180, 800, 450}));
    EXPECT_EQ(L().chats.at(player.id), (WindowRect{1350, 80, 400, 900}));
    EXPECT_EQ(requests.size(), 1u); // the known element is read again, no walk
    EXPECT_FALSE(walked());
    EXPECT_GT(overlayUpdates, 0);
}

TEST_F(KeptWindowTest, AProportionalShrinkKeepsAnAnchorForTheWayBack) {
    // Both sides are halved, a common factor of 0.5. Offsets from the window's origin scale too:
    // the video's 100, 100 becomes 50, 50 and so lands at 150, 150; the chat's 1200 becomes 600
    // and lands at 700.
    move({100, 100, 800, 450});
    check();
    ASSERT_TRUE(K().keptZoomAnchor);
    EXPECT_EQ(K().keptZoomAnchor->bounds, (WindowRect{100, 100, 1600, 900}));
    EXPECT_EQ(L().video->frame, (WindowRect{150, 150, 400, 225}));
    EXPECT_EQ(L().chats.at(player.id), (WindowRect{700, 100, 200, 450}));
    EXPECT_TRUE(walked());
    requests.clear();

    // Back at full size somewhere else: the full-size video moved there, and the dark marks cleared.
    K().videoMissing = VideoMissing{2, now()};
    L().keptDark = KeptDark{player.id, "no video"};
    L().darkMediaWindows[player.id] = {10, "paused"};
    // Sets the scan time back to now, so the walk expected at the end must come from the return to
    // full size.
    K().videoScannedAt = now();
    move({0, 50, 1600, 900});
    // The loop is not run yet, so the checks below see the restored state before the search's
    // answer can touch it.
    inScene([&] { c().checkKeptWindow(); });
    EXPECT_FALSE(K().keptZoomAnchor);
    // Taken from the anchor's full-size frame: its offset of 100, 100 is added to the new origin
    // 0, 50.
    EXPECT_EQ(L().video->frame, (WindowRect{100, 150, 800, 450}));
    EXPECT_EQ(L().chats.at(player.id), (WindowRect{1200, 50, 400, 900}));
    EXPECT_FALSE(K().videoMissing);
    EXPECT_FALSE(L().keptDark);
    EXPECT_FALSE(L().darkMediaWindows.count(player.id));
    loop().runUntilIdle();
    EXPECT_TRUE(walked());
}

TEST_F(KeptWindowTest, OtherResizesDropTheVideoAndMakeAWalkDue) {
    struct Case {
        std::string name;
        WindowRect bounds;
    };
    // Only a shrink by one common factor carries the video. 120 / 1600 and 67 / 900 nearly agree
    // at about 0.075, but that is under 0.08. The growing case has close factors as well, about
    // 1.06, yet it is no shrink.
    const Case cases[] = {
        {"factors 0.6 and 0.5", {100, 100, 960, 450}},
        {"below 30 pt", {100, 100, 29, 16}},
        {"below a factor of 0.08", {100, 100, 120, 67}},
        {"grows", {100, 100, 1700, 950}},
    };
    for (const Case& c : cases) {
        // Each case needs a new full-size window with its video and chat, since the case before
        // dropped them.
        SetUp();
        move(c.bounds);
        check();
        EXPECT_FALSE(K().keptZoomAnchor) << c.name;
        EXPECT_FALSE(L().video) << c.name;
        EXPECT_FALSE(L().chats.count(player.id)) << c.name;
        EXPECT_EQ(K().videoScannedAt, distantPast) << c.name;
    }
}

TEST_F(KeptWindowTest, ALayerChangeDropsTheAnchorAndMakesAWalkDue) {
    // The shrink is only there to create an anchor that the layer change can drop.
    move({100, 100, 800, 450});
    check();
    ASSERT_TRUE(K().keptZoomAnchor);
    // With the scan time renewed and old requests cleared, a walk seen below can only come from
    // the layer change.
    K().videoScannedAt = now();
    requests.clear();
    desk.windows().setWindowLayer(player.id, 3);
    check();
    EXPECT_FALSE(K().keptZoomAnchor);
    EXPECT_EQ(L().kept->layer, 3);
    EXPECT_TRUE(walked());
}

TEST_F(KeptWindowTest, AGoneWindowGivesWayToAWindowOfItsAppOrToFullBlack) {
    // Too small, refused, or on a screen left uncovered: passed over; the first other one wins.
    desk.addScreen({1920, 0, 1920, 1080}, "Side", "uuid-side");
    desk.defaults().set("monitorsOff", Value("Side"));
    // This window and the next each fail in one dimension only, 299 wide or 169 high, so both
    // limits are tested separately.
    const auto narrow = addWindow(10, "Player", {0, 0, 299, 400});
    const auto low = addWindow(10, "Player", {0, 0, 400, 169});
    const auto aside = addWindow(10, "Player", {2000, 0, 800, 600});
    const auto refused = addWindow(10, "Player", {0, 0, 800, 600});
    L().suppressedWindowIDs.insert(refused.id);
    // This window would do as well; the one added after it is chosen.
    const auto second = addWindow(10, "Player", {50, 50, 700, 500});
    const auto first = addWindow(10, "Player", {60, 60, 800, 600});
    (void)narrow, (void)low, (void)aside, (void)second;
    L().keptReason = "media playing, floating player";

    move({2100, 100, 1600, 900}); // wholly onto the uncovered screen: gone
    check();
    ASSERT_TRUE(L().kept);
    EXPECT_EQ(L().kept->id, first.id);
    // The floating part of the reason belonged to the old window and must not pass to its
    // replacement.
    EXPECT_EQ(L().keptReason, "media playing");
    EXPECT_FALSE(L().video);
    EXPECT_FALSE(L().chats.count(player.id));
    EXPECT_TRUE(logged("kept window replaced: Player #" + std::to_string(player.id) + " -> #" +
                       std::to_string(first.id) + " 800x600"));

    // With nothing of its app left, the screens go fully black.
    desk.windows().closeWindowsOf(10);
    check();
    EXPECT_FALSE(L().kept);
    // The reason ends up empty here, not "none" as after keepLastUsed() lets go.
    EXPECT_EQ(L().keptReason, "");
    EXPECT_TRUE(logged("kept window closed or hidden; fully black"));
}

TEST_F(KeptWindowTest, ANumberReusedByAnotherProcessCountsAsGone) {
    // The window number stays and only the owner changes, so the number alone does not identify a
    // window. No other window of pid 10 exists to take over.
    desk.windows().setWindowField(player.id, WindowKeys::ownerPid, Value(99));
    check();
    EXPECT_FALSE(L().kept);
}

TEST_F(KeptWindowTest, AChangeOfIdentityForgetsTheVideo) {
    K().videoWalks = 4;
    const auto other = addWindow(10, "Player", {0, 0, 800, 600});
    // Copied before kept is overwritten, because dropStaleVideo() compares the previous window
    // with the one kept now.
    const auto previous = L().kept;
    L().kept = other;
    c().dropStaleVideo(previous);
    EXPECT_FALSE(L().video);
    // The count starts again too, or the new window would inherit the long wait after four
    // fruitless walks.
    EXPECT_EQ(K().videoWalks, 0);
    EXPECT_EQ(K().videoScannedAt, distantPast);

    // The same window again changes nothing.
    L().video = videoAt({0, 0, 100, 100});
    c().dropStaleVideo(other);
    EXPECT_TRUE(L().video);
}

} // namespace nokto
