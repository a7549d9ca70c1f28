#include "LightingFixture.h"

namespace nokto {
namespace {

// Follow is on with live exits; the user was at the keyboard a moment ago.
class SpotExpiryTest : public LightingFixture {
protected:
    WindowInfo spot;
    double idle = 1;
    std::vector<std::uint32_t> darkened;

    void SetUp() override {
        LightingFixture::SetUp();
        focusLive = true;
        desk.defaults().set("spotlight", Value(true));
        L().hooks.secondsSinceInput = [this] { return idle; };
        c().scene.hooks.runWindowTransition = [this](const WindowInfo& w, const std::vector<Rect>&, const Rect&, Seconds,
                                                     std::function<void()>) {
            darkened.push_back(w.id);
            return std::function<void()>([] {});
        };
        spot = addWindow(10, "Editor", {0, 0, 800, 600});
        c().scene.spot[spot.id] = SpotEntry{spot, 100};
        desk.input().movePointer({1500, 900}); // over the bare black
    }
    bool expire(WallTime now) { return c().expireSpots(now); }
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
        {"pointer on a pop-up menu", [&] { L().hooks.popUpMenuAt = [](WindowPoint) { return true; }; }, 101.5, false},
        {"pop-up menu but the user is idle", [&] {
             L().hooks.popUpMenuAt = [](WindowPoint) { return true; };
             idle = 1e6;
         }, 101.5, true},
    };
    for (const Case& c : cases) {
        controller->scene.spot = {{spot.id, SpotEntry{spot, 100}}};
        controller->scene.closing.clear();
        L().spotGraceUntil.clear();
        L().hooks.popUpMenuAt = nullptr;
        idle = 1;
        darkened.clear();
        c.setup();
        EXPECT_FALSE(expire(c.now)) << c.name;
        EXPECT_EQ(!darkened.empty(), c.dark) << c.name;
    }
    EXPECT_TRUE(logged("spotlight: Editor goes dark"));
}

TEST_F(SpotExpiryTest, SpotLitForAnotherReasonEndsWithoutATransition) {
    L().alwaysLitNow = {spot};
    EXPECT_TRUE(expire(102));
    EXPECT_TRUE(darkened.empty());
    EXPECT_FALSE(c().scene.spot.count(spot.id));
}

TEST_F(SpotExpiryTest, KeptWindowShownWhollyByOtherPartsEndsQuietly) {
    L().kept = spot;
    EXPECT_TRUE(expire(102)) << "its kept part shows the whole window";
    EXPECT_TRUE(darkened.empty());

    c().scene.spot[spot.id] = SpotEntry{spot, 100};
    desk.defaults().set("videoOnly", Value(true));
    L().video = VideoFinder::Found{{100, 100, 400, 300}, {100, 100, 400, 300}, "", VideoFinder::Step::video, std::nullopt, {}};
    EXPECT_FALSE(expire(102)) << "only the video is lit besides";
    EXPECT_EQ(darkened, std::vector<std::uint32_t>{spot.id});
    EXPECT_TRUE(c().scene.closing.count(spot.id)) << "it stays until its effect completes";
}

TEST_F(SpotExpiryTest, PointerOnACompanionSheetHoldsTheSpot) {
    const WindowInfo sheet = addWindow(10, "Editor", {100, 0, 400, 300});
    L().hooks.addCompanionWindows = [&](const std::set<std::uint32_t>& anchors, const std::vector<WindowInfo>&) {
        return anchors.count(sheet.id) ? std::vector<WindowInfo>{spot} : std::vector<WindowInfo>{};
    };
    desk.input().movePointer({200, 1000}); // over the sheet
    EXPECT_FALSE(expire(105));
    EXPECT_TRUE(darkened.empty());
    EXPECT_EQ(c().scene.spot.at(spot.id).at, 105);

    desk.input().movePointer({700, 600}); // over the spot window itself
    EXPECT_FALSE(expire(107));
    EXPECT_EQ(darkened, std::vector<std::uint32_t>{spot.id});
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
} // namespace nokto
