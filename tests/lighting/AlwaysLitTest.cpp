/*
 * Checks how the list of windows lit beside the video is built, and how the videos and chats
 * stored for those windows follow when a window moves, leaves the list or changes owner. SetUp
 * registers three regular apps under pids 10, 20 and 30, and each test adds windows against those
 * pids. Tests often write the scene state through L() first and then run a single step, so that
 * step is judged from a known start. Steps run inside inScene except where a test says otherwise
 * by calling c() directly.
 */
#include "KeepFixture.h"

namespace nokto {

// Always lit now and the windows lit beside the video.
class AlwaysLitTest : public KeepFixture {
protected:
    void SetUp() override {
        KeepFixture::SetUp();
        desk.addApp({10, "org.example.player", "Player", "/usr/bin/player", 0, ActivationPolicy::regular});
        desk.addApp({20, "org.example.notes", "Notes", "/usr/bin/notes", 0, ActivationPolicy::regular});
        desk.addApp({30, "org.example.chat", "Chat", "/usr/bin/chat", 0, ActivationPolicy::regular});
    }
    // The list is carried out through a captured variable, so the expectations run after the scene
    // has ended.
    std::vector<WindowInfo> always() {
        std::vector<WindowInfo> out;
        inScene([&] { out = c().refreshAlwaysLitNow(); });
        return out;
    }
    static std::vector<std::uint32_t> ids(const std::vector<WindowInfo>& ws) {
        std::vector<std::uint32_t> out;
        for (const WindowInfo& w : ws)
            out.push_back(w.id);
        return out;
    }
    void besides() { inScene([&] { c().litBesidesVideo(); }); }
};

TEST_F(AlwaysLitTest, PinnedWindowsThenAlwaysLitAppsUpToTwelve) {
    set("alwaysLitApps", "org.example.notes");
    std::vector<std::uint32_t> notes;
    // Fifteen windows are more than the list can hold: with three pins at its head, only nine of
    // the fourteen unpinned Notes windows fit into twelve places.
    for (int i = 0; i < 15; ++i)
        notes.push_back(addWindow(20, "Notes", {double(10 * i), 0, 400, 300}).id);
    const auto a = addWindow(10, "Player", {0, 0, 800, 600});
    const auto b = addWindow(30, "Chat", {0, 0, 800, 600});
    K().pins->toggle(a.id);
    K().pins->toggle(b.id);
    K().pins->toggle(notes[3]); // a pinned window of an always-lit app is listed once, among the pins
    const auto list = ids(always());
    ASSERT_EQ(list.size(), 12u);
    // The three pins are compared as a set, because their order among themselves is not part of
    // what is expected.
    EXPECT_EQ(std::set<std::uint32_t>(list.begin(), list.begin() + 3), (std::set<std::uint32_t>{a.id, b.id, notes[3]}));
    EXPECT_EQ(std::count(list.begin(), list.end(), notes[3]), 1);
    // Windows of the app front to back: the last added is in front.
    EXPECT_EQ(list[3], notes[14]);
}

TEST_F(AlwaysLitTest, RefusedAndAwayTooLongGiveNothing) {
    const auto a = addWindow(10, "Player", {0, 0, 800, 600});
    K().pins->toggle(a.id);
    set("neverKeepLitApps", "org.example.player");
    EXPECT_TRUE(always().empty());

    // The pin was never taken off, so lifting the refusal is enough to bring the window back.
    desk.defaults().remove("neverKeepLitApps");
    EXPECT_EQ(ids(always()), (std::vector<std::uint32_t>{a.id}));
    set("mediaAwakeMinutes", 30);
    // The key press counts as the last input. Advancing by 1800 s then makes exactly the 30
    // minutes set above, and reaching the limit already empties the list.
    desk.pressKey(0);
    loop().advanceBy(1800);
    EXPECT_TRUE(always().empty());
    set("mediaAwakeMinutes", -1);
    // No input has come since, so it is the setting of -1 alone that brings the window back.
    EXPECT_EQ(ids(always()), (std::vector<std::uint32_t>{a.id}));
}

TEST_F(AlwaysLitTest, ThePillLeavesOutWhatTheUserChose) {
    const auto kept = addWindow(10, "Player", {0, 0, 800, 600});
    const auto media = addWindow(30, "Chat", {900, 0, 800, 600});
    // Both windows are lit without a pin: one is the kept window, the other is merely in the list.
    L().kept = kept;
    L().alwaysLitNow = {kept, media};
    L().extraVideos[media.id] = videoAt({1000, 100, 400, 300});
    std::vector<std::pair<WindowInfo, Rect>> candidates;
    inScene([&] { candidates = c().keptPillCandidates(); });
    ASSERT_EQ(candidates.size(), 2u);
    // No video is stored for the kept window, so its whole frame is the area for the pill.
    EXPECT_EQ(candidates[0].second, onScreen(kept.bounds));
    EXPECT_TRUE(onScreen(WindowRect{1000, 100, 400, 300}).contains(candidates[1].second)); // over its video

    K().pins->toggle(kept.id);
    // Written again so that the list is the same as before the toggle and the pin is the only
    // difference.
    L().alwaysLitNow = {kept, media};
    inScene([&] { candidates = c().keptPillCandidates(); });
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].first.id, media.id);

    // Chat is still lit and unpinned here, so see-through alone is what empties the candidates.
    black.seeThroughOn = true;
    candidates = c().keptPillCandidates();
    EXPECT_TRUE(candidates.empty());
}

TEST_F(AlwaysLitTest, TheListIsKeptCurrentAndLoggedWhenItsWindowsChange) {
    const auto a = addWindow(10, "Player", {0, 0, 800, 600});
    const auto b = addWindow(30, "Chat", {900, 0, 800, 600});
    besides();
    // With nothing pinned the list goes from empty to empty, which is no change and writes no
    // line.
    EXPECT_TRUE(logs.empty());

    K().pins->toggle(a.id);
    K().pins->toggle(b.id);
    logs.clear();
    // Log and list are both reset after the toggles, so the next call sees one change, from empty
    // to two windows.
    L().alwaysLitNow.clear();
    besides();
    EXPECT_EQ(logs.lines(), (std::vector<std::string>{"kept lit besides the video: Player, Chat"}));

    // Unchanged: no log, no layout.
    const int updates = overlayUpdates;
    besides();
    EXPECT_EQ(overlayUpdates, updates);

    // A move while geometry pulses run: no log, the video and chat go along, laid out again, a scan owed.
    L().extraVideos[b.id] = videoAt({1000, 100, 400, 300});
    L().chats[b.id] = {1500, 0, 200, 600};
    logs.clear();
    c().scene.geometryUpdating = true;
    desk.windows().moveWindow(b.id, {950, 20, 800, 600});
    besides();
    EXPECT_TRUE(logs.empty());
    // The window went from (900, 0) to (950, 20), and the stored frames shift by the same 50 and
    // 20: the video from (1000, 100) to (1050, 120), the chat from (1500, 0) to (1550, 20). Sizes
    // stay as they were.
    EXPECT_EQ(L().extraVideos.at(b.id).frame, (WindowRect{1050, 120, 400, 300}));
    EXPECT_EQ(L().chats.at(b.id), (WindowRect{1550, 20, 200, 600}));
    EXPECT_TRUE(K().geometryNeedsExtraScan);
    c().scene.geometryUpdating = false;

    c().unpinAll();
    besides();
    // An emptied list is a change too and is logged as nothing. The entries stored for a window go
    // when it leaves the list.
    EXPECT_EQ(logs.back(), "kept lit besides the video: nothing");
    EXPECT_TRUE(L().extraVideos.empty());
    EXPECT_FALSE(L().chats.count(b.id));
}

TEST_F(AlwaysLitTest, ANumberReusedByAnotherProcessLosesItsVideo) {
    const auto b = addWindow(30, "Chat", {900, 0, 800, 600});
    K().pins->toggle(b.id);
    besides();
    L().extraVideos[b.id] = videoAt({1000, 100, 400, 300});
    L().chats[b.id] = {1500, 0, 200, 600};
    // The window number stays while its owner changes from pid 30 to 20. Videos and chats are
    // stored by number alone, so the owner has to be compared as well, or the new window would
    // inherit the old one's video.
    desk.windows().setWindowField(b.id, WindowKeys::ownerPid, Value(20));
    besides();
    EXPECT_FALSE(L().extraVideos.count(b.id));
    EXPECT_FALSE(L().chats.count(b.id));
}

TEST_F(AlwaysLitTest, MediaWindowsOfBrowsersWaitForTheirVideo) {
    set("allMedia", true);
    // A web app installed by Chrome runs under its own pid and name; its id begins with that of
    // the browser.
    desk.addApp({40, "com.google.Chrome.app.abc", "Web App", "/usr/bin/webapp", 0, ActivationPolicy::regular});
    const auto web = addWindow(40, "Web App", {0, 0, 800, 600});
    const auto plain = addWindow(30, "Chat", {900, 0, 800, 600});
    L().mediaNow.appPIDs = {40, 30};
    L().mediaNow.reasons[30] = "browser audio"; // qualifies an app that is no browser
    L().alwaysLitNow = {web, plain};
    inScene([&] { c().scanExtraVideos(); });
    ASSERT_TRUE(L().extraVideos.count(web.id));
    // The pending entry holds the window's place until the scan has answered, and extraBusy stays
    // set for the same time.
    EXPECT_EQ(L().extraVideos.at(web.id).label, "pending");
    EXPECT_TRUE(L().extraVideos.count(plain.id));
    EXPECT_TRUE(K().extraBusy);
    loop().runUntilIdle();
    ASSERT_EQ(video.scans.size(), 1u);
    EXPECT_FALSE(K().extraBusy);
    // Chat is scanned because of its audio reason, but that does not make its app a browser, so
    // only pid 40 is passed as one.
    EXPECT_EQ(video.scans.front().browserPIDs, (std::set<std::int32_t>{40}));

    // Without browser audio, an app that is no browser gets no pending entry.
    L().extraVideos.clear();
    L().mediaNow.reasons.clear();
    L().alwaysLitNow = {web, plain};
    inScene([&] { c().scanExtraVideos(); });
    EXPECT_TRUE(L().extraVideos.count(web.id));
    EXPECT_FALSE(L().extraVideos.count(plain.id));
}

} // namespace nokto
