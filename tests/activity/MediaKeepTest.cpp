// The media window kept lit, in the program composed on the simulated desktop: the choice on fixture
// scenes, following the media while black, the refusal pass, a page leaving its video and keeping the
// kept video uncovered.
#include "blackout/BlackoutFixture.h"

#include "modes/Modes.h"

namespace nokto {
namespace {
namespace media_keep_test {

// Activity that also answers which apps were busy lately and how busy, for keeping the last used window.
struct MediaKeepActivity : FakeActivity {
    std::set<std::int32_t> busy;
    bool recentlyBusy(std::int32_t pid) override { return busy.count(pid) > 0; }
    double latestCPU(std::int32_t) override { return 42.4; }
};

// Modes that record the lighting graces they are asked for.
struct MediaKeepModes : FakeModes {
    std::vector<ModeLightingRequest> graces;
    void restoreModeLighting(const ModeLightingRequest& request) override { graces.push_back(request); }
};

class MediaKeepTest : public BlackoutFixture {
protected:
    MediaKeepActivity mediaActivity;
    MediaKeepModes mediaModes;

    Providers fakes() override {
        Providers p = BlackoutFixture::fakes();
        p.activity = &mediaActivity;
        p.modes = &mediaModes;
        return p;
    }

    void play(pid_t pid, const std::string& reason) {
        mediaActivity.media.appPIDs.insert(pid);
        mediaActivity.media.reasons[pid] = reason;
    }
    std::uint32_t floating(const Rect& screenRect, pid_t pid, const std::string& owner) {
        SimWindowSpec spec;
        spec.pid = pid;
        spec.owner = owner;
        spec.bounds = toWindowServer(screenRect, 800);
        spec.layer = 3;
        return desk.addWindow(spec);
    }
    KeptChoice chooseNow() {
        KeptChoice choice;
        c().withWindowScene([&] { choice = c().mediaKeptWindow(); });
        return choice;
    }
    void blackOut() {
        advance(1.1);
        c().performBlackOutNow();
        advance(0.5);
        ASSERT_TRUE(c().isBlackShown());
    }
};

// Which window is kept for media, on small scenes.
TEST_F(MediaKeepTest, TheMediaWindowChoice) {
    desk.addApp({70, "org.mozilla.firefox", "Firefox", "/usr/bin/firefox", 0, ActivationPolicy::regular});
    desk.addApp({90, "com.apple.PIPAgent", "PIP", "/usr/bin/pip", 0, ActivationPolicy::accessory});
    desk.addApp({91, "com.apple.Safari", "Safari", "/usr/bin/safari", 0, ActivationPolicy::regular});
    struct Scene {
        std::uint32_t a = 0, b = 0;
    };
    struct Case {
        const char* name;
        std::function<Scene()> build;
        std::function<std::optional<std::uint32_t>(const Scene&)> kept;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"the last used window of the playing browser",
         [&] {
             Scene s{addWindow({0, 0, 800, 500}, 70, "Firefox")};
             play(70, "browser audio");
             c().keep.lastActiveWindow = s.a;
             return s;
         },
         [](const Scene& s) { return s.a; }, "media (browser audio), last used"},
        {"its app's preferred window instead",
         [&] {
             Scene s{addWindow({0, 0, 800, 500}, 70, "Firefox"), addWindow({0, 0, 600, 400}, 70, "Firefox")};
             play(70, "browser audio");
             c().keep.lastActiveWindow = s.a;
             c().lighting.preferredMediaWindowByPID[70] = s.b;
             return s;
         },
         [](const Scene& s) { return s.b; }, "media (browser audio), the window with the video"},
        {"a window 299 wide is never chosen",
         [&] {
             Scene s{addWindow({0, 0, 299, 500}, 71, "Player")};
             play(71, "video power assertion");
             return s;
         },
         [](const Scene&) { return std::nullopt; }, "none"},
        {"a floating player of any size",
         [&] {
             Scene s{floating({0, 0, 200, 120}, 71, "Player"), addWindow({300, 0, 600, 400}, 71, "Player")};
             play(71, "video power assertion");
             return s;
         },
         [](const Scene& s) { return s.a; }, "media (video power assertion), floating player"},
        {"a display lock wins over browser sound in front",
         [&] {
             Scene s{addWindow({0, 0, 600, 400}, 71, "Player"), addWindow({0, 0, 800, 500}, 70, "Firefox")};
             play(70, "browser audio");
             play(71, "video power assertion");
             return s;
         },
         [](const Scene& s) { return s.a; }, "media (video power assertion)"},
        {"windows all held dark are still chosen",
         [&] {
             Scene s{addWindow({0, 0, 600, 400}, 71, "Player")};
             play(71, "video power assertion");
             c().lighting.darkMediaWindows[s.a] = {71, "it only plays sound"};
             return s;
         },
         [](const Scene& s) { return s.a; }, "media (video power assertion)"},
        {"picture in picture while a system app plays",
         [&] {
             Scene s{floating({0, 0, 320, 180}, 90, "PIP")};
             play(91, "video power assertion");
             return s;
         },
         [](const Scene& s) { return s.a; }, "media (picture in picture), floating player"},
        {"no picture in picture for another app",
         [&] {
             Scene s{floating({0, 0, 320, 180}, 90, "PIP")};
             play(70, "browser audio");
             return s;
         },
         [](const Scene&) { return std::nullopt; }, "none"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Scene s = k.build();
        const KeptChoice choice = chooseNow();
        const auto expected = k.kept(s);
        EXPECT_EQ(choice.window ? std::optional(choice.window->id) : std::nullopt, expected);
        EXPECT_EQ(choice.reason, k.reason);
        for (std::uint32_t id : {s.a, s.b})
            if (id)
                desk.windows().closeWindow(id);
        mediaActivity.media = {};
        c().keep.lastActiveWindow.reset();
        c().lighting.preferredMediaWindowByPID.clear();
        c().lighting.darkMediaWindows.clear();
    }
}

// With keepLastUsed on, mediaAwakeMinutes 0 and a 60-s idle delay, the busy last used window is kept only
// while the user has been idle under 120 s.
TEST_F(MediaKeepTest, TheBusyLastUsedWindowIsKeptWhileTheUserIsNear) {
    set("enabled", false);
    set("keepLastUsed", true);
    set("mediaAwakeMinutes", 0);
    set("idleSeconds", 60);
    const std::uint32_t editor = addWindow({0, 0, 600, 400}, 75, "Editor");
    c().keep.lastActiveWindow = editor;
    mediaActivity.busy = {75};
    advance(100);
    const KeptChoice near = chooseNow();
    ASSERT_TRUE(near.window);
    EXPECT_EQ(near.window->id, editor);
    EXPECT_EQ(near.reason, "last used, busy 42%");
    advance(25);
    EXPECT_FALSE(chooseNow().window);
}

// A kept window held dark whose app went silent is let go at the next media step.
TEST_F(MediaKeepTest, DarkSilentMediaIsReleased) {
    const std::uint32_t player = addWindow({0, 0, 600, 400}, 71, "Player");
    play(71, "video power assertion");
    blackOut();
    ASSERT_TRUE(c().lighting.kept);
    ASSERT_EQ(c().lighting.kept->id, player);
    c().lighting.keptDark = KeptDark{player, "no video is visible and no audio is playing"};
    mediaActivity.media = {};
    advance(2.1);
    EXPECT_FALSE(c().lighting.kept);
    EXPECT_EQ(c().lighting.keptReason, "none");
    EXPECT_EQ(logCount("Player: silent dark media released; fully black"), 1);
}

// Another app taking over the media while black takes the kept window along; a browser window waits for
// its video before it is laid out.
TEST_F(MediaKeepTest, TheKeptWindowFollowsTheMedia) {
    desk.addApp({72, "org.mozilla.firefox", "Firefox", "/usr/bin/firefox", 0, ActivationPolicy::regular});
    addWindow({0, 0, 600, 400}, 71, "Player");
    const std::uint32_t browser = addWindow({400, 300, 640, 360}, 72, "Firefox");
    play(71, "video power assertion");
    blackOut();
    mediaActivity.media = {};
    play(72, "browser audio");
    advance(2.1);
    ASSERT_TRUE(c().lighting.kept);
    EXPECT_EQ(c().lighting.kept->id, browser);
    EXPECT_EQ(c().lighting.keptReason, "media (browser audio)");
    EXPECT_EQ(logCount("video now in Firefox 640x360 [media (browser audio)]"), 1);
    // Its video was searched for at once: a tab that only plays sound is left dark.
    EXPECT_FALSE(c().lighting.keptPendingVideoID);
    ASSERT_TRUE(c().lighting.keptDark);
    EXPECT_EQ(c().lighting.keptDark->why, "it only plays sound");
}

// A kept window the user sends dark from the pill gives way to the next playing window big enough.
TEST_F(MediaKeepTest, ARefusedKeptWindowIsReplaced) {
    addWindow({0, 0, 200, 150}, 73, "Tiny");
    const std::uint32_t second = addWindow({500, 0, 400, 300}, 72, "Second");
    const std::uint32_t first = addWindow({0, 400, 600, 400}, 71, "First");
    play(71, "video power assertion");
    play(72, "video power assertion");
    play(73, "video power assertion");
    blackOut();
    ASSERT_EQ(c().lighting.kept->id, first);
    c().lighting.suppressedWindowIDs.insert(first);
    c().withWindowScene([&] { c().chooseCallWindow(); });
    ASSERT_TRUE(c().lighting.kept);
    EXPECT_EQ(c().lighting.kept->id, second);
    EXPECT_EQ(c().lighting.keptReason, "media (video power assertion)");
}

// A browser window whose page navigates: kept or not, pointed at or covered, playing or silent.
TEST_F(MediaKeepTest, APageLeavingItsVideo) {
    desk.addApp({70, "org.mozilla.firefox", "Firefox", "/usr/bin/firefox", 0, ActivationPolicy::regular});
    const std::uint32_t kept = addWindow({0, 0, 600, 400}, 70, "Firefox");
    play(70, "video power assertion");
    blackOut();
    ASSERT_EQ(c().lighting.kept->id, kept);
    const auto navigate = [&](std::uint32_t id, bool startPage, bool silent) {
        c().withWindowScene([&] { c().exitVideoNavigation(id, startPage, silent, now(), silent && id == kept); });
    };

    // A new tab while another tab still plays: kept, the video forgotten and searched again, a short grace.
    c().lighting.video = VideoFinder::Found{{10, 10, 320, 180}, {10, 10, 320, 180}, "video"};
    navigate(kept, true, false);
    EXPECT_EQ(c().lighting.kept->id, kept);
    EXPECT_FALSE(c().lighting.video);
    EXPECT_TRUE(c().keep.videoNotFound);
    EXPECT_TRUE(c().keep.geometryNeedsVideoScan);
    ASSERT_EQ(mediaModes.graces.size(), 1u);
    EXPECT_EQ(mediaModes.graces.back().who, "online navigation");
    EXPECT_EQ(mediaModes.graces.back().holdSeconds, 4.5);

    // The app went silent: the media crop is let go.
    navigate(kept, false, true);
    EXPECT_FALSE(c().lighting.kept);
    EXPECT_EQ(logCount("Firefox: exited video navigation; released media crop"), 1);
    ASSERT_EQ(mediaModes.graces.size(), 2u);
    EXPECT_EQ(mediaModes.graces.back().who, "exited video");

    // Not kept, not pointed at, not a spot and not its app's first big window: left alone.
    const std::uint32_t other = addWindow({700, 600, 300, 160}, 70, "Firefox");
    desk.movePointer({900, 100});
    navigate(other, false, false);
    EXPECT_EQ(mediaModes.graces.size(), 2u);
    // The front window pointed at, nothing in front of it: no grace either.
    desk.movePointer({800, 650});
    navigate(other, false, false);
    EXPECT_EQ(mediaModes.graces.size(), 2u);
}

// Other apps' windows over the kept video: the kept window is raised through the window manager and the
// outcome logged, with the desktop's error code when the raise fails.
TEST_F(MediaKeepTest, TheKeptVideoIsRaisedAboveWindowsCoveringIt) {
    const std::uint32_t player = addWindow({0, 0, 600, 400}, 71, "Player");
    play(71, "video power assertion");
    blackOut();
    const std::uint32_t chat = addWindow({300, 200, 400, 300}, 72, "Chat");
    c().withWindowScene([&] { c().sendPanelsBehindVideo(); });
    EXPECT_EQ(lastLog("over the video: "), "over the video: [\"Chat\"]; raised Player (ok); still over it: nothing");
    c().withWindowScene([&] {
        const auto order = c().sceneVisibleWindows();
        const auto at = [&](std::uint32_t id) {
            return std::find_if(order.begin(), order.end(), [&](const WindowInfo& w) { return w.id == id; });
        };
        EXPECT_LT(at(player), at(chat)) << "the player is in front now";
    });

    // The kept window closes between the read of the scene and the raise.
    desk.windows().raiseWindow(chat);
    c().withWindowScene([&] {
        desk.windows().closeWindow(player);
        c().sendPanelsBehindVideo();
    });
    EXPECT_EQ(lastLog("over the video: "), "over the video: [\"Chat\"]; raised Player (AX error 3); still over it: nothing");
}

} // namespace
} // anonymous namespace
} // namespace nokto
