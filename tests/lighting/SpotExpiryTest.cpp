/*
 * Checks when a lit spot window goes dark and what keeps it lit. The fixture lights one spot at
 * time 100, and expire() runs the controller's expiry in a window scene of its own, at a time the
 * test picks. Outcomes show in two places: a true result goes with a spot that left at once, while
 * a recorded transition means that one started to go dark. A transition is held open here, so its
 * spot stays in the scene and in the closing map, where later calls in the same test still meet
 * it.
 */
#include "LightingFixture.h"

namespace nokto {
namespace {
namespace spot_expiry_test {

// Follow is on with live exits; the user was at the keyboard a moment ago.
class SpotExpiryTest : public LightingFixture {
protected:
    WindowInfo spot;
    double idle = 1;
    // The windows whose going-dark transition started; their transitions never end here.
    std::vector<std::uint32_t> darkened() const {
        std::vector<std::uint32_t> out;
        for (const auto& t : black.transitions)
            out.push_back(t.window.id);
        return out;
    }

    void SetUp() override {
        LightingFixture::SetUp();
        setFocusExitsLive(true);
        desk.defaults().set("spotlight", Value(true));
        black.holdTransitions = true;
        spot = addWindow(10, "Editor", {0, 0, 800, 600});
        c().scene.spot[spot.id] = SpotEntry{spot, 100};
        desk.input().movePointer({1500, 900}); // over the bare black
    }
    // Expires the spots at `now` in a scene of its own, without the maintenance pass (which expires spots
    // at the clock's time).
    bool expire(WallTime now) {
        lastInputAgo(idle);
        bool expired = false;
        c().withWindowSceneUnmaintained([&] { expired = c().expireSpots(now); });
        return expired;
    }
};

TEST_F(SpotExpiryTest, SpotsGoDarkOneAndAHalfSecondsAfterTheyWereLit) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        WallTime now;
        bool dark;
    };
    const Case cases[] = {
        {"1.4 s", [] {}, 101.4, false},
        {"1.5 s", [] {}, 101.5, true},
        {"graced", [&] { L().spotGraceUntil[spot.id] = 102; }, 101.5, false},
        {"already closing", [&] { c().scene.closing[spot.id] = [] {}; }, 101.5, false},
        {"pointer on a pop-up menu", [&] { modes.popUpMenu = true; }, 101.5, false},
        {"pop-up menu but the user is idle", [&] {
             modes.popUpMenu = true;
             idle = 1e6;
         }, 101.5, true},
    };
    for (const Case& c : cases) {
        // The loop variable c hides the fixture's c(), hence controller. What a case may change is
        // put back first: a spot that went dark in the previous case would otherwise still count
        // as closing and be passed over.
        controller->scene.spot = {{spot.id, SpotEntry{spot, 100}}};
        controller->scene.closing.clear();
        L().spotGraceUntil.clear();
        modes.popUpMenu = false;
        idle = 1;
        black.transitions.clear();
        c.setup();
        EXPECT_FALSE(expire(c.now)) << c.name;
        EXPECT_EQ(!darkened().empty(), c.dark) << c.name;
    }
    EXPECT_TRUE(logged("spotlight: Editor goes dark"));
}

TEST_F(SpotExpiryTest, SpotLitForAnotherReasonEndsWithoutATransition) {
    L().alwaysLitNow = {spot};
    EXPECT_TRUE(expire(102));
    EXPECT_TRUE(darkened().empty());
    EXPECT_FALSE(c().scene.spot.count(spot.id));
}

TEST_F(SpotExpiryTest, KeptWindowShownWhollyByOtherPartsEndsQuietly) {
    L().kept = spot;
    EXPECT_TRUE(expire(102)) << "its kept part shows the whole window";
    EXPECT_TRUE(darkened().empty());

    // Lit again at 100, so that 102 is once more past the 1.5 s and only the other lit parts
    // differ.
    c().scene.spot[spot.id] = SpotEntry{spot, 100};
    desk.defaults().set("videoOnly", Value(true));
    // The video covers 400 x 300 of the 800 x 600 window, a quarter, so the rest has to go dark
    // visibly.
    L().video = VideoFinder::Found{{100, 100, 400, 300}, {100, 100, 400, 300}, "", VideoFinder::Step::video, std::nullopt, {}};
    EXPECT_FALSE(expire(102)) << "only the video is lit besides";
    EXPECT_EQ(darkened(), std::vector<std::uint32_t>{spot.id});
    EXPECT_TRUE(c().scene.closing.count(spot.id)) << "it stays until its effect completes";
}

TEST_F(SpotExpiryTest, PointerOnACompanionSheetHoldsTheSpot) {
    const WindowInfo sheet = addWindow(10, "Editor", {100, 0, 400, 300});
    modes.companionsOf[sheet.id] = {spot};
    // Pointer y counts up while window bounds count down from the top, so 1000 falls within the
    // sheet's upper 300 pt.
    desk.input().movePointer({200, 1000}); // over the sheet
    EXPECT_FALSE(expire(105));
    EXPECT_TRUE(darkened().empty());
    // Holding moves the spot's time to now, so a full 1.5 s must pass again from 105.
    EXPECT_EQ(c().scene.spot.at(spot.id).at, 105);

    desk.input().movePointer({700, 600}); // over the spot window itself
    EXPECT_FALSE(expire(107));
    EXPECT_EQ(darkened(), std::vector<std::uint32_t>{spot.id});
}

TEST_F(SpotExpiryTest, HoldingLeavesClosingSpotsAlone) {
    const WindowInfo other = addWindow(11, "Notes", {900, 0, 400, 300});
    c().scene.spot[other.id] = SpotEntry{other, 50};
    c().scene.closing[other.id] = [] {};
    c().holdSpots(200);
    EXPECT_EQ(c().scene.spot.at(spot.id).at, 200);
    EXPECT_EQ(c().scene.spot.at(other.id).at, 50);
}

} // namespace
} // anonymous namespace
} // namespace nokto
