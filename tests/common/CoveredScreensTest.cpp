/*
 * Tests which screens get covered, how a screen is identified in the settings, and which refresh
 * rates are reported for it. Screens are plain values built by a helper and served from a list the
 * tests edit directly, while the settings live in a simulated store. The covering tests write
 * settings first, expand them to a set of uncovered keys, pass that set on, and compare the
 * resulting keys in order. The refresh rate tests need neither the store nor the list, but they do
 * depend on a cache kept inside the profiles object.
 */
#include "common/CoveredScreens.h"
#include "settings/DisplayRefreshProfiles.h"
#include "common/ScreenKeys.h"
#include "common/SettingsReaders.h"

#include "backends/sim/SimDefaults.h"
#include "backends/sim/SimRunLoop.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace covered_screens_test {

// A fixed screen list; the tests change it between calls as a reconnect would.
class ListedScreens final : public Screens {
public:
    std::vector<ScreenInfo> list;
    std::vector<ScreenInfo> screens() const override { return list; }
    std::optional<bool> displaysAsleep() const override { return false; }
    // Changes are not announced: a test that edits the list has to query again to see the effect.
    SubscriptionId onScreensChanged(std::function<void()>) override { return 0; }
    void unsubscribe(SubscriptionId) override {}
};

ScreenInfo screen(std::uint32_t number, std::string name, std::optional<std::string> uuid = std::nullopt) {
    ScreenInfo s;
    s.displayNumber = number;
    s.name = std::move(name);
    s.uuid = std::move(uuid);
    s.frame = Rect{0, 0, 1512, 982};
    return s;
}

// Keeps the order of the screens, so comparing its result also checks which screen comes first.
std::vector<std::string> keysOf(const std::vector<ScreenInfo>& screens) {
    std::vector<std::string> keys;
    for (const auto& s : screens)
        keys.push_back(screenKey(s));
    return keys;
}

class CoveredScreensTest : public ::testing::Test {
protected:
    SimRunLoop runLoop;
    // Built from runLoop, which therefore has to stay declared above it, since members are
    // initialised in declaration order.
    SimDefaults defaults{runLoop};
    ListedScreens screens;
};

TEST(ScreenKeyTest, UuidElseDisplayNumber) {
    EXPECT_EQ(screenKey(screen(5, "Studio", std::string("AB-12"))), "displayUUID:AB-12");
    EXPECT_EQ(screenKey(screen(5, "Studio")), "displayID:5");
    // An empty UUID counts as a missing one; otherwise all such screens would share the key
    // "displayUUID:".
    EXPECT_EQ(screenKey(screen(7, "Studio", std::string(""))), "displayID:7");
}

TEST_F(CoveredScreensTest, CoveredScreensFollowTheSettings) {
    // Two identical monitors share a name; the built-in one has no UUID.
    const ScreenInfo builtIn = screen(1, "Built-in");
    const ScreenInfo left = screen(2, "LG", std::string("L"));
    const ScreenInfo right = screen(3, "LG", std::string("R"));
    screens.list = {builtIn, left, right};

    struct Case {
        const char* name;
        // Both lists are newline-separated, and an entry may be a screen key or a screen name.
        const char* monitorsOff;
        const char* monitorsOn;
        const char* mainScreen;
        std::vector<std::string> covered;
    };
    // Expected keys start with the main screen if it is connected and covered; the rest keep the
    // order of the screen list. In the "monitorsOn wins" case the off list holds L's key and the
    // name LG. LG alone would uncover both monitors, but L's key in monitorsOn brings L back,
    // leaving only R uncovered. The reverse does not work: the name LG in monitorsOn does not
    // cancel L's key in monitorsOff.
    const Case cases[] = {
        {"nothing chosen", "", "", "", {"displayID:1", "displayUUID:L", "displayUUID:R"}},
        {"main by key leads", "", "", "displayUUID:R", {"displayUUID:R", "displayID:1", "displayUUID:L"}},
        {"main by shared name is the first of them", "", "", "LG", {"displayUUID:L", "displayID:1", "displayUUID:R"}},
        {"main disconnected", "", "", "displayUUID:gone", {"displayID:1", "displayUUID:L", "displayUUID:R"}},
        {"uncovered by key", "displayUUID:L", "", "", {"displayID:1", "displayUUID:R"}},
        {"a name uncovers both monitors", "LG", "", "", {"displayID:1"}},
        {"monitorsOn wins over monitorsOff", "displayUUID:L\nLG", "displayUUID:L", "", {"displayID:1", "displayUUID:L"}},
        {"a name in monitorsOn removes only that text", "displayUUID:L", "LG", "", {"displayID:1", "displayUUID:R"}},
        {"uncovered main drops out", "displayUUID:R", "", "displayUUID:R", {"displayID:1", "displayUUID:L"}},
        {"unknown screen changes nothing", "displayUUID:gone", "", "", {"displayID:1", "displayUUID:L", "displayUUID:R"}},
        {"all uncovered", "Built-in\nLG", "", "", {}},
    };
    for (const auto& c : cases) {
        // All three settings are written for every case, because the store is shared and a value
        // from the previous case would otherwise remain.
        defaults.set("monitorsOff", Value(c.monitorsOff));
        defaults.set("monitorsOn", Value(c.monitorsOn));
        defaults.set("mainScreen", Value(c.mainScreen));
        EXPECT_EQ(keysOf(coveredScreens(uncoveredScreenKeys(defaults, screens), defaults, screens)), c.covered)
            << c.name;
        // The raw list gives the same answer as the expanded one.
        EXPECT_EQ(keysOf(coveredScreens(settings::monitorsOff.read(defaults), defaults, screens)), c.covered)
            << c.name;
    }
}

TEST_F(CoveredScreensTest, UncoveredKeysKeepTextsOfAbsentScreens) {
    screens.list = {screen(1, "Built-in"), screen(2, "LG", std::string("L"))};
    defaults.set("monitorsOff", Value("LG\ndisplayUUID:gone"));
    // LG stays as text and also adds the key of the connected monitor bearing that name. The key
    // of the absent screen is kept, so the choice still holds when that screen returns.
    EXPECT_EQ(uncoveredScreenKeys(defaults, screens),
              (std::set<std::string>{"LG", "displayUUID:gone", "displayUUID:L"}));
}

TEST_F(CoveredScreensTest, NoScreenConnected) {
    defaults.set("mainScreen", Value("displayID:1"));
    // A stored main screen is not enough: with nothing connected there is no screen to return, not
    // even a placeholder.
    EXPECT_FALSE(chosenMainScreen(defaults, screens).has_value());
    EXPECT_TRUE(coveredScreens({}, defaults, screens).empty());
}

TEST_F(CoveredScreensTest, ChoicesFollowTheirScreenAcrossAChangeOfTheDisplayList) {
    const ScreenInfo builtIn = screen(1, "Built-in");
    const ScreenInfo studio = screen(4, "Studio", std::string("S"));
    screens.list = {builtIn, studio};
    defaults.set("mainScreen", Value(screenKey(studio)));
    defaults.set("monitorsOff", Value(screenKey(builtIn)));
    ASSERT_EQ(keysOf(coveredScreens(uncoveredScreenKeys(defaults, screens), defaults, screens)),
              std::vector<std::string>{"displayUUID:S"});

    // The studio display comes back under another number and first in the list; a new screen joins.
    ScreenInfo studioAgain = studio;
    // The number goes from 4 to 9, but the key is made from the UUID, so the stored main screen
    // still matches. The built-in screen has no UUID and is matched by its unchanged number 1.
    studioAgain.displayNumber = 9;
    screens.list = {studioAgain, screen(5, "Projector"), builtIn};
    EXPECT_EQ(screenKey(*chosenMainScreen(defaults, screens)), "displayUUID:S");
    // The projector is covered although no setting mentions it: screens are covered unless listed
    // as off.
    EXPECT_EQ(keysOf(coveredScreens(uncoveredScreenKeys(defaults, screens), defaults, screens)),
              (std::vector<std::string>{"displayUUID:S", "displayID:5"}));
}

TEST(DisplayRefreshProfilesTest, ActiveAndSupportedRates) {
    struct Case {
        const char* name;
        std::uint32_t number;
        double current;
        std::vector<double> rates;
        std::int64_t active;
        std::int64_t supported;
    };
    // Rates are whole numbers, with 24 as the lowest: 20 becomes 24, and 119.88 becomes 120. The
    // active rate follows the current mode, the supported one the fastest listed mode. Without
    // listed modes the current rate serves for both. For display number 0 the listed 120 is
    // disregarded, so both stay at 60.
    const Case cases[] = {
        {"slow display raised to 24", 1, 20, {20}, 24, 24},
        {"120 Hz panel running at 60", 2, 60, {48, 59.94, 60, 119.88}, 60, 120},
        {"no faster mode", 3, 60, {50, 60}, 60, 60},
        {"no mode known", 4, 75, {}, 75, 75},
        {"display number 0", 0, 60, {120}, 60, 60},
    };
    for (const auto& c : cases) {
        // A new object for each case keeps an answer cached for one case from being given to
        // another.
        DisplayRefreshProfiles profiles;
        ScreenInfo s = screen(c.number, "Panel", std::string("P"));
        s.refreshRate = c.current;
        s.refreshRates = c.rates;
        const DisplayRefreshProfile p = profiles.screenMaxFramesPerSecond(s);
        EXPECT_EQ(p.activeMaxHz, c.active) << c.name;
        EXPECT_EQ(p.supportedMaxHz, c.supported) << c.name;
        EXPECT_EQ(p.id, "displayUUID:P") << c.name;
        EXPECT_EQ(p.name, "Panel") << c.name;
    }
    DisplayRefreshProfiles profiles;
    // A name passed by the caller replaces the screen's own name in the profile.
    EXPECT_EQ(profiles.screenMaxFramesPerSecond(screen(1, "Panel"), std::string("Left desk")).name, "Left desk");
}

TEST(DisplayRefreshProfilesTest, CacheIsEmptiedPastSixteenEntriesAndAnswersFromIt) {
    DisplayRefreshProfiles profiles;
    ScreenInfo s = screen(2, "Panel");
    s.refreshRate = 60;
    s.refreshRates = {60, 120};
    for (int width = 1; width <= 17; ++width) {
        // The frame width is part of the cache key, so each new width adds an entry although the
        // display number stays the same.
        s.frame.width = width;
        profiles.screenMaxFramesPerSecond(s);
    }
    // The limit is checked before an entry is added: the seventeenth finds sixteen and still fits.
    // The eighteenth finds seventeen, empties the cache and is then stored alone, hence the count
    // of 1 below.
    EXPECT_EQ(profiles.cachedCount(), 17u);
    s.frame.width = 18;
    profiles.screenMaxFramesPerSecond(s);
    EXPECT_EQ(profiles.cachedCount(), 1u);

    // A known key answers from the cache even when the display now lists other rates.
    s.refreshRates = {60};
    // The rates are not part of the key, so the entry stored for width 18 still reports 120 rather
    // than 60.
    EXPECT_EQ(profiles.screenMaxFramesPerSecond(s).supportedMaxHz, 120);
}

} // namespace
} // anonymous namespace
} // namespace nokto
