#include "BlackoutFixture.h"

namespace nokto {
namespace {
namespace main_tick_media_step_test {

using MainTickMediaStepTest = BlackoutFixture;

// A kept app that starts or stops playing, or plays for another reason, may have moved or closed its
// video: the next 2-s media step of the main tick searches for it anew; an unchanged reading does not.
TEST_F(MainTickMediaStepTest, AChangedReadingOfTheKeptAppResetsTheVideoSearch) {
    const std::uint32_t id = addWindow({0, 0, 640, 360}, 70, "Browser");
    desk.addApp({70, "org.mozilla.firefox", "Browser", "/usr/bin/firefox", 0, ActivationPolicy::regular});
    activity.media.appPIDs = {70};
    activity.media.reasons[70] = "video power assertion";
    struct Case {
        const char* name;
        std::function<void(MediaResult&)> change;
        bool resets;
    };
    const std::vector<Case> cases{
        {"unchanged", [](MediaResult&) {}, false},
        {"reason changed", [](MediaResult& m) { m.reasons[70] = "browser audio"; }, true},
        {"sound started", [](MediaResult& m) { m.audioPIDs.insert(70); }, true},
        {"stopped playing", [](MediaResult& m) { m = MediaResult{}; }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const MediaResult playing = activity.media;
        advance(2);
        c().performBlackOutNow();
        advance(2.1);
        ASSERT_TRUE(c().lighting.kept);
        ASSERT_EQ(c().lighting.kept->id, id);
        c().keep.videoWalks = 3;
        c().keep.geometryNeedsVideoScan = false;
        k.change(activity.media);
        advance(2.05);
        // The search starts over from no walks (it may already have taken one since).
        EXPECT_EQ(c().keep.videoWalks < 3, k.resets) << c().keep.videoWalks;
        EXPECT_EQ(c().keep.geometryNeedsVideoScan, k.resets);
        c().dismiss("test", SavedWorkFocus::clear, WakeStyle::instant);
        activity.media = playing;
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
