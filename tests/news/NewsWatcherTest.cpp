/*
 * Feeds badge counts to the watcher by hand and checks which rises it reports. For each app the
 * watcher keeps a mark, the count already known; a count above it becomes a pending rise and is
 * reported once it has held until a later comparison. The poll tests move the clock t through
 * pollWith and collect the reports as "text|app". A round number ties a read to its round, so that
 * a late result can be dropped.
 */
#include "NewsFixture.h"

#include "common/SettingsTable.h"

namespace nokto {
namespace {
namespace news_watcher_test {

// The watcher alone, compared poll by poll on its own clock.
class NewsWatcherTest : public NewsFixture {
protected:
    double t = 100;
    std::vector<std::string> reported;

    void SetUp() override {
        NewsFixture::SetUp();
        set("wakeForMessages", Value(true));
        // The lambda reads t through this, so the watcher sees each change of it at once, apart
        // from the desktop's simulated time.
        watcher().nowSource = [this] { return t; };
    }

    // One comparison `seconds` after the last, with WhatsApp showing `count`.
    void pollWith(int count, double seconds = 2) {
        t += seconds;
        // A count of 0 stands for no badge: the app is left out of the read.
        std::map<std::string, int> read;
        if (count > 0)
            read["net.whatsapp.WhatsApp"] = count;
        watcher().detectRises(read, watcher().round, [&](const std::string& text, const std::string& key) {
            reported.push_back(text + "|" + key);
        });
    }

    // Starts a new round with nothing remembered, so the comparison made here sets the mark to
    // count and reports nothing.
    void baseline(int count) {
        watcher().round += 1;
        watcher().badges.reset();
        watcher().pendingRises.clear();
        watcher().cooldownUntil.clear();
        pollWith(count);
    }
};

TEST_F(NewsWatcherTest, BadgeLabelsCount) {
    // The leading digits count: "99+" is 99 and "007" is 7. A label that does not start with an
    // ASCII digit, or whose number overflows, counts as 1.
    const std::vector<std::pair<std::string, int>> cases{
        {"3", 3}, {"99+", 99}, {"\u2022", 1}, {"0", 0}, {"", 1}, {"\u0663", 1}, {"12 new", 12},
        {"99999999999999999999999", 1}, {"007", 7},
    };
    for (const auto& [label, count] : cases)
        EXPECT_EQ(badgeCount(label), count) << label;
}

TEST_F(NewsWatcherTest, AMarkAtTheCountReportsNothingAndARiseAboveASeenCountIsReportedOnceStable) {
    baseline(12);
    EXPECT_EQ(watcher().highWaterBadges["net.whatsapp.WhatsApp"], 12);
    pollWith(12);
    pollWith(10);
    EXPECT_TRUE(reported.empty());
    // A lower count alone does not lower the mark, so a return to 12 would not be a rise yet.
    EXPECT_EQ(watcher().highWaterBadges["net.whatsapp.WhatsApp"], 12);
    // Brought forward at 10 and left: the mark drops to 10 at the next comparison.
    watcher().activatedApps.insert("net.whatsapp.WhatsApp");
    pollWith(10);
    EXPECT_EQ(watcher().highWaterBadges["net.whatsapp.WhatsApp"], 10);
    pollWith(12);
    EXPECT_TRUE(reported.empty()) << "a rise must hold first";
    pollWith(12);
    EXPECT_EQ(reported, std::vector<std::string>{"WhatsApp badge 10\u219212|net.whatsapp.WhatsApp"});
    EXPECT_TRUE(logged("news: WhatsApp badge 10\u219212"));
}

TEST_F(NewsWatcherTest, ALowerCountRestartsThePendingRise) {
    baseline(3);
    pollWith(5);
    // Still above the mark of 3 but below the pending 5, so the hold starts again with 4: 1.4 s is
    // too short, 1.5 s is enough. Had the time of the 5 been kept, the 4 would be reported here,
    // after 2 s.
    pollWith(4);
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(watcher().pendingRises["net.whatsapp.WhatsApp"].count, 4);
    pollWith(4, 1.4);
    EXPECT_TRUE(reported.empty()) << "held 1.4 s only";
    pollWith(4, 0.1);
    EXPECT_EQ(reported, std::vector<std::string>{"WhatsApp badge 3\u21924|net.whatsapp.WhatsApp"});
}

TEST_F(NewsWatcherTest, ARiseInTheCooldownIsHeldBackAndReportedAfterIt) {
    baseline(1);
    watcher().bumpCooldown("net.whatsapp.WhatsApp");
    pollWith(2);
    pollWith(2);
    EXPECT_TRUE(reported.empty());
    // At 4 s after the bump the rise is not even pending, and the mark stays at 1, so the same
    // count can be found again later.
    EXPECT_FALSE(watcher().pendingRises.count("net.whatsapp.WhatsApp"));
    pollWith(2, 12); // 16 s after the bump: seen again
    // The comparison at 16 s only starts the hold; this one, 2 s later, reports the rise.
    pollWith(2);
    EXPECT_EQ(reported, std::vector<std::string>{"WhatsApp badge 1\u21922|net.whatsapp.WhatsApp"});
}

TEST_F(NewsWatcherTest, TheFrontmostWatchedAppNeverReportsItsMarkFollowsItsCount) {
    desk.addApp({81, "net.whatsapp.WhatsApp", "WhatsApp", "", 0, ActivationPolicy::regular});
    desk.activateApp(81);
    advance(0.1);
    baseline(4);
    pollWith(7);
    pollWith(7);
    EXPECT_TRUE(reported.empty());
    // With the mark moved to 7, messages that came while the app was in front are not taken for a
    // rise later.
    EXPECT_EQ(watcher().highWaterBadges["net.whatsapp.WhatsApp"], 7);
}

TEST_F(NewsWatcherTest, AResultOfAnOlderRoundIsDroppedAndAFailedReadIsLoggedOncePerRound) {
    baseline(1);
    const int old = watcher().round;
    // Makes the read below, tagged with the old number, a late one.
    watcher().round += 1;
    watcher().detectRises(std::map<std::string, int>{{"net.whatsapp.WhatsApp", 9}}, old,
                          [&](const std::string& text, const std::string&) { reported.push_back(text); });
    EXPECT_EQ(watcher().badges->at("net.whatsapp.WhatsApp"), 1) << "the old round's read changed nothing";
    for (int i = 0; i < 2; ++i)
        watcher().detectRises(std::nullopt, watcher().round, [](const std::string&, const std::string&) {});
    EXPECT_EQ(logCount("news: the Dock's badges could not be read"), 1);
}

// Reads through the desktop's badges, a watched entry matched by the app id, an alias or the title, and the
// larger of two items of one app.
TEST_F(NewsWatcherTest, ReadsMatchWatchedEntriesByIdAliasAndTitle) {
    desk.addApp({90, "org.example.Chat", "Chatty", "", 0, ActivationPolicy::regular});
    set("messageApps", Value(std::string("net.whatsapp.WhatsApp\norg.telegram.desktop\norg.example.Chat")));
    // The first two items are one app: the watched entry gets the larger count, 5, while
    // desktop.WhatsApp keeps its own 2. The item without an identifier is matched by its title to
    // the running app Chatty, with the invisible mark and the space ignored.
    const std::vector<BadgeItem> items{
        {"desktop.WhatsApp", std::nullopt, "2"},
        {"net.whatsapp.WhatsApp", std::nullopt, "5"},
        {"com.tdesktop.Telegram", std::nullopt, "\u2022"},
        {"", std::string("\u200eChatty "), "4"},
        {"org.example.Muted", std::nullopt, "0"},
    };
    const auto read =
        NewsWatcher::readBadges(items, watcher().watchedList(), desk.workspace().runningApps(), news().names());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->at("net.whatsapp.WhatsApp"), 5);
    EXPECT_EQ(read->at("desktop.WhatsApp"), 2);
    EXPECT_EQ(read->at("org.telegram.desktop"), 1);
    EXPECT_EQ(read->at("org.example.Chat"), 4);
    EXPECT_FALSE(read->count("org.example.Muted"));
    // A failed read stays without a value; an empty map would mean that no app has a badge.
    EXPECT_FALSE(NewsWatcher::readBadges(std::nullopt, {}, {}, news().names()));
}

TEST_F(NewsWatcherTest, WithWakeForMessagesOffNothingIsReadAndNothingIsWatched) {
    set("wakeForMessages", Value(false));
    // With the setting on, the black-out itself would already read the badges.
    const int before = desk.badges().reads();
    blackOut();
    advance(6);
    EXPECT_EQ(desk.badges().reads(), before);
    EXPECT_TRUE(watcher().watchedList().empty());
}

} // namespace
} // anonymous namespace
} // namespace nokto
