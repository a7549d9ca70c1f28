/*
 * Drives findKeptVideo() against a fake finder and checks when a request goes out, what it carries
 * and whether its answer is applied. A call sets axBusy and queues the work; running the loop asks
 * the finder and brings the outcome back. Tests that call findKeptVideo() directly can therefore
 * change things between the two halves. The last scan time, the number of walks and the known
 * video decide between a full walk, a re-read of the known element and no request.
 */
#include "KeepFixture.h"

namespace nokto {

// The kept window's video search: when it goes out, what it carries, one at a time, stale outcomes dropped.
class KeptVideoSearchTest : public KeepFixture {
protected:
    WindowInfo player;
    void SetUp() override {
        KeepFixture::SetUp();
        player = addWindow(10, "Player", {100, 100, 1600, 900});
        L().kept = player;
        L().keptReason = "media playing";
        L().mediaNow.appPIDs = {10};
    }
    // One call of the search, and what it queued handed back on the main thread.
    void search() {
        c().findKeptVideo();
        loop().runUntilIdle();
    }
};

TEST(VideoWalkIntervalTest, BackOff) {
    using Step = VideoFinder::Step;
    struct Case {
        std::optional<Step> step;
        int walks;
        Seconds expected;
    };
    // A found video is walked again after 3 s, a player after 10 and a page after 30, as the rows
    // with counts 9, 0 and 7 show. With nothing found the count sets the pace: 3, 2, 5, 10, then
    // 30 s.
    const Case cases[] = {
        {Step::video, 9, 3}, {Step::player, 0, 10}, {std::nullopt, 0, 3}, {std::nullopt, 1, 2},
        {std::nullopt, 2, 5}, {std::nullopt, 3, 10}, {std::nullopt, 4, 30}, {Step::page, 7, 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(videoWalkInterval(c.step, c.walks), c.expected) << c.walks;
}

TEST_F(KeptVideoSearchTest, NoSearchWhenNotWanted) {
    struct Case {
        std::string name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"videoOnly off", [&] { set("videoOnly", false); }},
        {"not trusted", [&] { desk.accessibility().setEnabled(false); }},
        {"not playing media, reason not media", [&] {
             // A known video is not enough once the app no longer plays and the reason is not
             // about media. The next case keeps the media reason but has no known video, and that
             // is not enough either.
             L().mediaNow.appPIDs.clear();
             L().keptReason = "last used, busy";
             L().video = videoAt({200, 200, 800, 450});
         }},
        {"not playing media, nothing known yet", [&] { L().mediaNow.appPIDs.clear(); }},
    };
    for (const Case& c : cases) {
        // Puts back the kept window, its reason and the playing pid, which the cases below change.
        SetUp();
        c.arrange();
        search();
        EXPECT_TRUE(requests.empty()) << c.name;
        EXPECT_FALSE(K().axBusy) << c.name;
    }
}

TEST_F(KeptVideoSearchTest, OneRequestAtATime) {
    c().findKeptVideo();
    EXPECT_TRUE(K().axBusy);
    // The first request is still out, so this call sends nothing and only notes that a scan is
    // owed. The walk count stays at 1 because only the request that went out is counted.
    c().findKeptVideo();
    EXPECT_TRUE(K().geometryNeedsVideoScan);
    EXPECT_EQ(K().videoWalks, 1);
    loop().runUntilIdle();
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_FALSE(K().axBusy);
}

TEST_F(KeptVideoSearchTest, WalksBackOffWhileNothingIsFound) {
    K().videoWalks = 1;
    // One walk so far means an interval of 2 s. At 1.5 s the search is too early; the 0.5 s added
    // below reaches the interval exactly, which is enough.
    K().videoScannedAt = now() - 1.5;
    search();
    EXPECT_TRUE(requests.empty());
    EXPECT_FALSE(K().axBusy);
    loop().advanceBy(0.5);
    search();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests.back().walk);
    EXPECT_EQ(K().videoWalks, 2);

    // After many misses, walks are 30 s apart.
    K().videoWalks = 7;
    loop().advanceBy(29);
    search();
    EXPECT_EQ(requests.size(), 1u);
    loop().advanceBy(1);
    search();
    EXPECT_EQ(requests.size(), 2u);
}

TEST_F(KeptVideoSearchTest, AKnownVideoIsReadAgainBetweenWalks) {
    L().video = videoAt({200, 200, 800, 450});
    // After 1 s no walk is due, so the request only reads the known video again. Two seconds later
    // the 3 s interval is full and a walk goes out.
    K().videoScannedAt = now() - 1;
    search();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests.back().walk);
    EXPECT_EQ(requests.back().video, L().video);
    loop().advanceBy(2);
    search();
    EXPECT_TRUE(requests.back().walk);
}

TEST_F(KeptVideoSearchTest, AWalkCarriesCandidatesAndTheAppsWindowsElsewhere) {
    desk.addScreen({1920, 0, 1920, 1080}, "Side", "uuid-side");
    // The named screen is left uncovered, so the app's window there must travel in
    // uncoveredAppWindows and not among the candidates.
    desk.defaults().set("monitorsOff", Value("Side"));
    std::vector<std::uint32_t> same;
    for (int i = 0; i < 9; ++i)
        same.push_back(addWindow(10, "Player", {double(10 * i), 0, 400, 300}).id);
    addWindow(10, "Player", {0, 0, 299, 300});                    // too small
    const auto elsewhere = addWindow(10, "Player", {2000, 0, 400, 300}); // on the uncovered screen
    L().mediaNow.appPIDs.insert(20);
    for (int i = 0; i < 3; ++i)
        addWindow(20, "Music", {0, double(10 * i), 400, 300});
    addWindow(30, "Editor", {0, 0, 800, 600}); // plays nothing
    L().mediaNow.reasons[10] = "browser audio";
    search();
    ASSERT_EQ(requests.size(), 1u);
    const KeptVideoRequest& r = requests.back();
    EXPECT_TRUE(r.walk);
    EXPECT_TRUE(r.browserAudio);
    // Two limits show here: nine added windows of the kept app yield eight candidates, and the
    // three of pid 20 only fill the list up to ten. The kept app's windows come first, so index 8
    // is the first one of pid 20.
    ASSERT_EQ(r.candidates.size(), 10u);
    EXPECT_EQ(std::count_if(r.candidates.begin(), r.candidates.end(), [](const WindowInfo& w) { return w.pid == 10; }), 8);
    EXPECT_EQ(r.candidates[8].pid, 20);
    EXPECT_EQ(r.candidateTokens.size(), 10u);
    ASSERT_EQ(r.uncoveredAppWindows.size(), 1u);
    EXPECT_EQ(r.uncoveredAppWindows.front().id, elsewhere.id);
    EXPECT_EQ(enabled, 1);

    // The app's accessibility is switched on once.
    loop().advanceBy(3);
    // One fruitless walk means a 2 s interval, so after 3 s this search sends a second request.
    search();
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_EQ(enabled, 1);
}

TEST_F(KeptVideoSearchTest, AFloatingPlayerOnACoveredScreenCarriesNoCandidates) {
    desk.windows().setWindowLayer(player.id, 3);
    // L().kept is a copy taken before the layer changed, so it has to be read again.
    L().kept = current(player);
    addWindow(10, "Player", {0, 0, 800, 600});
    search();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests.back().floatingOnCovered);
    EXPECT_TRUE(requests.back().candidates.empty());
}

TEST_F(KeptVideoSearchTest, StaleOutcomesAreDropped) {
    // Each case gets this same answer; only what happens while the request is out differs.
    found = KeptVideoOutcome{videoAt({300, 300, 640, 360}), std::nullopt, std::nullopt};
    struct Case {
        std::string name;
        std::function<void()> meanwhile;
        bool applied;
        bool owed;
    };
    int& generation = c().app.cropRevision.generation;
    const Case cases[] = {
        {"current", [] {}, true, false},
        {"another black-out", [&] { ++c().blackout.session; }, false, false},
        {"black gone", [&] { shown = false; }, false, false},
        {"crop policy changed", [&] { ++generation; }, false, false},
        {"window moved", [&] { desk.windows().moveWindow(player.id, {0, 0, 1600, 900}); }, false, true},
    };
    for (const Case& c : cases) {
        // Without this reset, the video applied in the first case would make the later ones look
        // applied too. The distant scan time makes a walk due each time.
        L().video.reset();
        K().videoScannedAt = distantPast;
        K().geometryNeedsVideoScan = false;
        shown = true;
        desk.windows().moveWindow(player.id, {100, 100, 1600, 900});
        // this-> is needed because the loop variable c hides the fixture's c().
        this->c().findKeptVideo();
        c.meanwhile();
        loop().runUntilIdle();
        EXPECT_FALSE(K().axBusy) << c.name;
        EXPECT_EQ(L().video.has_value(), c.applied) << c.name;
        EXPECT_EQ(K().geometryNeedsVideoScan, c.owed) << c.name;
    }
}

} // namespace nokto
