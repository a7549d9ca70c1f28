/*
 * Follows a window lit for news until it goes dark again while the rest stays black. The tests
 * light a window through newsWake, then move simulated time, the frontmost app or the pointer, and
 * read newsLit, newsVisited and the log. Left unattended, the window goes dark after 3 s; once
 * visited, it goes dark when the user leaves its app. A forced news has no such timer and waits to
 * be seen.
 */
#include "NewsFixture.h"

namespace nokto {
namespace {
namespace news_peek_test {

// The peek over a window lit for news, pass by pass of the scene maintenance.
class NewsPeekTest : public NewsFixture {
protected:
    std::uint32_t chat = 0;
    std::uint32_t editor = 0;

    void SetUp() override {
        NewsFixture::SetUp();
        set("wakeEffect", Value(std::string("instant")));
        // Focus mode: only Escape three times lifts the black, so the user can work in a lit window.
        set("focusMode", Value(true));
        chat = addAppWindow(81, "net.whatsapp.WhatsApp", "WhatsApp", {600, 100, 300, 300});
        editor = addAppWindow(82, "org.example.Editor", "Editor", {50, 400, 400, 300});
        // The editor is in front when the black comes, so the chat's news is about an app the user
        // is not in.
        desk.activateApp(82);
        advance(0.5);
        blackOut();
    }

    void lightChat(const std::string& message = "WhatsApp badge 1\u21922", bool force = false) {
        c().activity().newsWake(message, "net.whatsapp.WhatsApp", force);
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(newsLit(chat));
    }

    // Works in the chat window: the pointer moves over it (the window is lit, so this does not wake).
    void typeOverChat() { desk.movePointer({750, 250}); }
};

TEST_F(NewsPeekTest, UnattendedForThreeSecondsItGoesDark) {
    lightChat();
    advance(2.5);
    EXPECT_TRUE(newsLit(chat));
    advance(1);
    EXPECT_TRUE(logged("news: WhatsApp goes dark (unattended peek)"));
    EXPECT_FALSE(newsLit(chat));
}

TEST_F(NewsPeekTest, VisitedThenLeftGoesDarkAsSeen) {
    lightChat();
    advance(1);
    desk.activateApp(81);
    advance(0.5);
    typeOverChat();
    advance(3);
    // It was lit 1 + 0.5 + 3 = 4.5 s ago, longer than an unattended peek lasts, so the visit is
    // what keeps it.
    EXPECT_TRUE(newsLit(chat)) << "the user is in it";
    EXPECT_TRUE(ns().newsVisited.count(chat));
    desk.activateApp(82);
    advance(0.5);
    EXPECT_TRUE(logged("news: WhatsApp goes dark (seen)"));
}

TEST_F(NewsPeekTest, AForcedNewsIsStickyUntilSeenAndSeeingItEndsTheChatWait) {
    ns().claudeWaitingSince = uptime();
    // Names the lit app as the one waited for, so that seeing its window clears
    // claudeWaitingSince.
    ns().claudeWaitingAppID = "net.whatsapp.WhatsApp";
    lightChat("Claude chat: Stop", true);
    advance(10);
    EXPECT_TRUE(newsLit(chat)) << "sticky: no peek timer";
    desk.activateApp(81);
    advance(0.2);
    typeOverChat();
    advance(3.5);
    desk.activateApp(82);
    advance(0.5);
    EXPECT_TRUE(logged("news: WhatsApp goes dark (seen)"));
    EXPECT_FALSE(ns().claudeWaitingSince);
}

TEST_F(NewsPeekTest, AWindowOfTheFrontmostAppStaysLitAndCountsAsVisitedAfterThreeSeconds) {
    desk.activateApp(81);
    advance(0.2);
    lightChat();
    // Five steps of 0.5 s reach 2.5 s, and the second after the loop makes 3.5 s. The pointer
    // moves in each step to keep the user's input recent.
    for (int step = 0; step < 5; ++step) {
        typeOverChat();
        advance(0.5);
        EXPECT_FALSE(ns().newsVisited.count(chat)) << "visited only 3 s after it was lit; step " << step;
    }
    typeOverChat();
    advance(1);
    EXPECT_TRUE(ns().newsVisited.count(chat));
    EXPECT_TRUE(newsLit(chat)) << "not left while its app is in front";
}

TEST_F(NewsPeekTest, AWindowAlsoLitForAnotherReasonIsDroppedWithoutTransition) {
    set("wakeEffect", Value(std::string("fade")));
    lightChat();
    // The same window is now the kept one too, so ending its news must not start the fade, which
    // would put it into newsClosing.
    c().lighting.kept = c().lighting.newsLit.front();
    advance(3.5);
    EXPECT_TRUE(logged("news: WhatsApp goes dark (unattended peek)"));
    EXPECT_TRUE(c().lighting.newsLit.empty()) << "dropped at once, no going-dark transition";
    EXPECT_TRUE(c().lighting.newsClosing.empty());
}

TEST_F(NewsPeekTest, InFollowModeTheSpotIsNeverLeft) {
    // The black is lifted first, so that the next black-out starts with the spotlight on.
    c().dismiss("test", SavedWorkFocus::clear, WakeStyle::instant);
    advance(2);
    set("spotlight", Value(true));
    blackOut();
    lightChat();
    c().scene.spot[chat] = SpotEntry{c().lighting.newsLit.front(), 1e12};
    advance(10);
    EXPECT_TRUE(newsLit(chat));
    EXPECT_FALSE(logged("news: WhatsApp goes dark"));
}

TEST_F(NewsPeekTest, AClosedWindowIsDroppedQuietlyAndAReusedNumberCountsAsGone) {
    lightChat();
    desk.windows().closeWindow(chat);
    advance(0.5);
    EXPECT_FALSE(newsLit(chat));
    EXPECT_FALSE(logged("news: WhatsApp goes dark"));

    const std::uint32_t again = addAppWindow(85, "org.telegram.desktop", "Telegram", {600, 100, 300, 300});
    c().activity().newsWake("Telegram badge 1\u21922", "org.telegram.desktop", false);
    ASSERT_TRUE(std::any_of(c().lighting.newsLit.begin(), c().lighting.newsLit.end(),
                            [&](const WindowInfo& w) { return w.id == again; }));
    c().lighting.newsLit.back().pid = 9999; // as if the number now named a window of another process
    advance(0.5);
    // A lit window is checked by its process as well as its number, so the unchanged number does
    // not keep it.
    EXPECT_TRUE(c().lighting.newsLit.empty());
}

} // namespace
} // anonymous namespace
} // namespace nokto
