/*
 * Exercises custom mode, where each window carries an action: kept windows become lit parts, and
 * vanished ones get covers over whatever of them still shows. Tests write windows, actions, edge
 * regions and reveals straight into the mode's state and then ask for covers, lit parts or a
 * layout. The second screen begins at x 1920, so a window can lie across the border. Edge regions,
 * reveals and results count y up from the bottom, window bounds down from the top.
 */
#include "LightingFixture.h"

namespace nokto {
namespace {
namespace custom_lighting_test {

// Custom mode running on two screens side by side.
class CustomLightingTest : public LightingFixture {
protected:
    CustomScene& custom = modes.custom;
    std::vector<LitEdgeRegion>& edgeRegions = edges.regions;

    void SetUp() override {
        LightingFixture::SetUp();
        desk.addScreen({1920, 0, 1280, 1080}, "Side", "uuid-side");
        c().blackout.customRunning = true;
        // Being away is what narrows the light to single windows; with it off and restDark off,
        // the screens are lit whole.
        c().blackout.customAway = true;
    }
    // The order of the calls is the stacking for custom mode: a window marked earlier counts as
    // lying in front of those marked later, whatever the order in which they were added to the
    // desktop.
    WindowInfo mark(const WindowInfo& w, CustomAction action) {
        custom.windows.push_back(w);
        custom.actions[w.id] = action;
        return w;
    }
    std::vector<Rect> covers() {
        std::vector<Rect> out;
        inScene([&] { out = c().customCoverRects(); });
        return out;
    }
};

TEST_F(CustomLightingTest, CoversLieOverWhatShowsOfVanishedWindows) {
    const WindowInfo front = mark(addWindow(10, "Editor", {0, 0, 600, 500}), CustomAction::keep);
    const WindowInfo hidden = mark(addWindow(11, "Chat", {100, 100, 300, 300}), CustomAction::vanish);
    const WindowInfo across = mark(addWindow(12, "Video", {1720, 100, 400, 300}), CustomAction::vanish);
    (void)front;
    (void)hidden;
    // Chat lies wholly inside Editor, which was marked first, so nothing of it shows. Video spans
    // x 1720 to 2120 and is split at 1920 into two covers 200 wide.
    EXPECT_EQ(covers(), (std::vector<Rect>{onScreen({1720, 100, 200, 300}), onScreen({1920, 100, 200, 300})}))
        << "a window behind another gets none; one across two screens one per screen";

    // The second region has a width that is not a number; it must be passed over without spoiling
    // the covers.
    edgeRegions = {{"menu:1", {1700, 1050, 500, 30}}, {"bad", {0, 0, NAN, 10}}};
    // Only the copy held by custom mode is changed, since covers are worked out from that and not
    // from the desktop.
    custom.windows.back().bounds = {1720, 0, 100, 300};
    // On screen the window reaches from y 780 to 1080 and the strip begins at 1050, so a cover 270
    // high remains.
    EXPECT_EQ(covers(), (std::vector<Rect>{{1720, 780, 100, 270}})) << "the lit menu strip is cut out";

    custom.revealed = {{across.id, CustomReveal{across, {{1720, 780, 100, 300}}}}};
    EXPECT_TRUE(covers().empty()) << "a revealed window has no cover";
}

TEST_F(CustomLightingTest, LitPartsOfCustomMode) {
    const WindowInfo keep = mark(addWindow(10, "Editor", {0, 0, 600, 500}), CustomAction::keep);
    const WindowInfo gone = mark(addWindow(11, "Chat", {700, 0, 300, 300}), CustomAction::vanish);
    const WindowInfo news = addWindow(12, "Mail", {0, 600, 400, 300});
    L().newsLit = {news};
    edgeRegions = {{"dock:1", {0, 0, 1920, 70}}, {"dock:2:hidden", {1920, 0, 1280, 4}}};
    custom.revealed = {{gone.id, CustomReveal{gone, {{700, 780, 300, 300}}}}};
    std::vector<LitPart> got;
    inScene([&] { got = c().customLitParts(); });
    std::vector<std::pair<LitBy, std::uint32_t>> tags;
    for (const LitPart& p : got)
        tags.push_back({p.by, p.lit.window.id});
    // The order is part of the expectation: the reveal, the Keep window, news, then the edges.
    // Edge parts belong to no window and carry number 0.
    EXPECT_EQ(tags, (std::vector<std::pair<LitBy, std::uint32_t>>{
                        {LitBy::spot, gone.id}, {LitBy::pinned, keep.id}, {LitBy::news, news.id}, {LitBy::edge, 0},
                        {LitBy::edge, 0}}));
    EXPECT_TRUE(got[3].lit.backed);
    EXPECT_FALSE(got[4].lit.backed) << "a hidden dock";

    desk.defaults().set("mediaAwakeMinutes", Value(5));
    // 300 s is exactly the five minutes allowed, and reaching the limit already takes the Keep
    // window away.
    lastInputAgo(300);
    inScene([&] { got = c().customLitParts(); });
    EXPECT_TRUE(tagsOf(got, keep.id).empty()) << "nobody there for five minutes";
    EXPECT_EQ(tagsOf(got, news.id), std::vector<LitBy>{LitBy::news});

    c().blackout.customAway = false;
    modes.restDark = false;
    inScene([&] { got = c().customLitParts(); });
    // Keep, news and edge parts are left out once whole screens are lit, as they would add
    // nothing.
    ASSERT_EQ(got.size(), 3u) << "every screen whole, then the reveal";
    EXPECT_EQ(got[0].lit.hole, (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(got[1].lit.hole, (Rect{1920, 0, 1280, 1080}));
    EXPECT_EQ(got[2].by, LitBy::spot);
}

TEST_F(CustomLightingTest, KeepWindowThatIsAlsoTheKeptPlayerGetsBothParts) {
    const WindowInfo player = mark(addWindow(10, "Player", {100, 100, 1200, 800}), CustomAction::keep);
    L().kept = player;
    L().keptReason = "media: playing";
    desk.defaults().set("videoOnly", Value(true));
    L().video = VideoFinder::Found{{140, 140, 800, 450}, {140, 140, 800, 450}, "", VideoFinder::Step::video,
                                   std::nullopt, {{140, 500, 800, 90}}};
    const auto lit = parts();
    EXPECT_EQ(tagsOf(lit, player.id), (std::vector<LitBy>{LitBy::pinned, LitBy::kept}));
    // The window stays whole although videoOnly is set and a smaller video, 800 by 450, is known.
    EXPECT_EQ(holesOf(lit, player.id).front(), onScreen({100, 100, 1200, 800})) << "the Keep part comes first, whole";

    L().keptReason = "last used";
    EXPECT_EQ(tagsOf(parts(), player.id), std::vector<LitBy>{LitBy::pinned}) << "kept parts only for media";
}

TEST_F(CustomLightingTest, CoversAreHolesInTheBlackAndTheirOwnPanels) {
    mark(addWindow(11, "Chat", {700, 0, 300, 300}), CustomAction::vanish);
    c().applyLitScene();
    ASSERT_FALSE(black.customCoverShows.empty());
    EXPECT_EQ(black.customCoverShows.back(), std::vector<Rect>{onScreen({700, 0, 300, 300})});
    // A cover belongs to no lit window, so its hole is laid out under number 0.
    EXPECT_EQ(laidOutHoles(0), std::vector<Rect>{onScreen({700, 0, 300, 300})});
}

TEST_F(CustomLightingTest, DragRevealsAVanishedWindowAfterADwell) {
    const WindowInfo gone = mark(addWindow(11, "Chat", {700, 0, 300, 300}), CustomAction::vanish);
    const WindowInfo keep = mark(addWindow(10, "Editor", {0, 0, 600, 500}), CustomAction::keep);
    const std::vector<std::uint32_t>& revealed = modes.revealDrags;
    // Counted from the top of the 1080 high screen this point is at y 180, inside Chat's bounds.
    const Point overGone{800, 900};
    inScene([&] { c().followDragTarget(DragScope::custom, 10, overGone, 0); });
    // The dwell began at 10, and half a second is not yet enough; at 10.55 the window is revealed
    // and the target is cleared.
    inScene([&] { c().followDragTarget(DragScope::custom, 10.5, overGone, 0); });
    EXPECT_TRUE(revealed.empty());
    inScene([&] { c().followDragTarget(DragScope::custom, 10.55, overGone, 0); });
    EXPECT_EQ(revealed, std::vector<std::uint32_t>{gone.id});
    EXPECT_FALSE(L().dragHoverTarget);

    inScene([&] { c().followDragTarget(DragScope::custom, 20, {100, 900}, 0); });
    EXPECT_FALSE(L().dragHoverTarget) << "a window marked keep is never a target";
    (void)keep;
}

} // namespace
} // anonymous namespace
} // namespace nokto
