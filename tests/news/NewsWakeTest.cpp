/*
 * Runs news through the whole program, from a badge or a direct call to what shows on the
 * simulated desktop. newsWake names an app and lights its window, or the whole screen when
 * newsRevealsApp is off; filterNewsWake has no app and lifts the black. Both ignore news that
 * follows too soon, 15 s for the same app and 10 s for wakes without one, so the tests place their
 * steps around these limits.
 */
#include "NewsFixture.h"

#include "overlay/BlackOverlay.h"

namespace nokto {
namespace {
namespace news_wake_test {

// News through the program: badge rises lighting a window, the news wake's rules, the app-less wake and the
// review pill in agent mode.
class NewsWakeTest : public NewsFixture {
protected:
    std::uint32_t chat = 0;

    void SetUp() override {
        NewsFixture::SetUp();
        set("wakeEffect", Value(std::string("instant")));
        chat = addAppWindow(81, "net.whatsapp.WhatsApp", "WhatsApp", {600, 100, 300, 300});
        addAppWindow(82, "org.example.Editor", "Editor", {50, 400, 400, 300});
        desk.activateApp(82);
        advance(0.5);
    }
};

TEST_F(NewsWakeTest, ABadgeRiseWhileBlackLightsTheWindowAfterTheStabilityTimeAndItsPeekEndsUnattended) {
    set("wakeForMessages", Value(true));
    // Set before the black-out, so 2 is the count the black starts from and 3 is a rise.
    desk.badges().set("net.whatsapp.WhatsApp", "2");
    blackOut();
    EXPECT_TRUE(logged("news: badges at black-out: WhatsApp 2"));
    EXPECT_TRUE(desk.isBlackAt({750, 250}));
    desk.badges().set("net.whatsapp.WhatsApp", "3");
    advance(1.9);
    EXPECT_FALSE(newsLit(chat)) << "seen once at most: a rise must hold";
    advance(2.1);
    ASSERT_TRUE(newsLit(chat));
    // The log counts y from the opposite edge of the screen: 800 - 100 - 300 = 400.
    EXPECT_TRUE(logged("news: lighting WhatsApp (600, 400, 300, 300) [WhatsApp badge 2\u21923]"));
    advance(0.2);
    EXPECT_FALSE(desk.isBlackAt({750, 250})) << "the window shows through";
    EXPECT_TRUE(desk.isBlackAt({200, 200}));
    advance(3.5);
    EXPECT_TRUE(logged("news: WhatsApp goes dark (unattended peek)"));
    advance(0.5);
    EXPECT_FALSE(newsLit(chat));
    EXPECT_TRUE(desk.isBlackAt({750, 250}));
}

TEST_F(NewsWakeTest, TheNewsWakeRules) {
    // Each case starts from a new black-out: setUp scripts what came before, then one news is sent
    // with message and force. The field lit means the chat window or a whole screen; an empty line
    // is not checked.
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::string message;
        bool force;
        bool lit;
        std::string line;
    };
    // The 5 s in the first two cases outlast the 3 s peek, so the first news has gone dark and lit
    // tells of the second alone. The dictation cases let no time pass before the news, so the
    // microphone poll cannot replace the scripted apps. In the "test:" case the expected line
    // belongs to the message sent from setUp.
    const std::vector<Case> cases{
        {"a second news within 15 s", [&] { c().activity().newsWake("WhatsApp badge 1\u21922", "net.whatsapp.WhatsApp", false); advance(5); },
         "WhatsApp badge 2\u21923", false, false, ""},
        {"forced in cooldown", [&] { c().activity().newsWake("WhatsApp badge 1\u21922", "net.whatsapp.WhatsApp", false); advance(5); },
         "Claude chat: Stop", true, true, "news: lighting WhatsApp"},
        {"dictation, whole screen", [&] { set("newsRevealsApp", Value(false)); monitoringMic({"Dictation"}); },
         "WhatsApp badge 1\u21922", false, false, "news: suppressed screen wake during active voice dictation [WhatsApp badge 1\u21922]"},
        {"dictation, the app only", [&] { monitoringMic({"Dictation"}); },
         "WhatsApp badge 1\u21922", false, true, "news: lighting WhatsApp"},
        {"test: skips dictation and cooldown", [&] { set("newsRevealsApp", Value(false)); monitoringMic({"Dictation"});
             c().activity().newsWake("test: one", "net.whatsapp.WhatsApp", false); },
         "test: two", false, true, "news: lighting screen (0, 0, 1000, 800) for WhatsApp [test: one]"},
        {"no window", [] {}, "x", false, false, "news from org.example.None: no visible window on covered screen; black stays [x]"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        clearLog();
        blackOut();
        k.setUp();
        // The app is chosen by the case's name, so the two have to be changed together.
        const std::string app = std::string(k.name) == "no window" ? "org.example.None" : "net.whatsapp.WhatsApp";
        c().activity().newsWake(k.message, app, k.force);
        EXPECT_EQ(newsLit(chat) || !c().lighting.newsLitScreens.empty(), k.lit);
        if (!k.line.empty()) {
            EXPECT_TRUE(logged(k.line)) << k.line;
        }
        if (k.force) {
            EXPECT_TRUE(ns().newsSticky.count(chat));
            EXPECT_FALSE(ns().newsPulses.states.count(chat)) << "a forced news keeps no peek";
        }
        // Puts back what a case may have changed. The 20 s outlast the cooldown of 15 s; without
        // them the next case's news could be ignored because of this one.
        c().dismiss("test", SavedWorkFocus::clear, WakeStyle::instant);
        desk.defaults().remove("newsRevealsApp");
        monitoringMic({});
        advance(20);
    }
}

TEST_F(NewsWakeTest, AWindowOnAScreenLeftAloneIsLoggedAndNothingLights) {
    desk.addScreen({1000, 0, 800, 600}, "Side", "uuid-side");
    set("monitorsOff", Value(std::string("displayUUID:uuid-side")));
    const std::uint32_t side = addAppWindow(83, "org.telegram.desktop", "Telegram", {1100, 100, 300, 300});
    blackOut();
    c().activity().newsWake("Telegram badge 0\u21921", "org.telegram.desktop", false);
    EXPECT_FALSE(newsLit(side));
    EXPECT_TRUE(logged("news from org.telegram.desktop: its window is on a screen left alone; black stays ["));
}

TEST_F(NewsWakeTest, AClosingWindowIsLitAgainAtOnce) {
    set("wakeEffect", Value(std::string("fade")));
    blackOut();
    c().activity().newsWake("WhatsApp badge 1\u21922", "net.whatsapp.WhatsApp", false);
    ASSERT_TRUE(newsLit(chat));
    // Small steps, 5 s at most, stop inside the fade; one long advance could pass over the whole
    // transition.
    for (int step = 0; step < 100 && !c().lighting.newsClosing.count(chat); ++step)
        advance(0.05);
    ASSERT_TRUE(c().lighting.newsClosing.count(chat)) << "going dark";
    // The "test:" prefix skips the cooldown, which would otherwise hold back a second news this
    // soon.
    c().activity().newsWake("test: again", "net.whatsapp.WhatsApp", false);
    // The helper newsLit is false for a closing window, so this also shows that the transition was
    // called off.
    EXPECT_TRUE(newsLit(chat));
    advance(1.5);
    EXPECT_TRUE(newsLit(chat)) << "the cancelled transition did not take it away";
}

TEST_F(NewsWakeTest, AppLessWakesKeepTenSecondsApart) {
    blackOut();
    c().activity().filterNewsWake("hook: done");
    EXPECT_TRUE(logged("wake: hook: done"));
    advance(3);
    blackOut();
    advance(2);
    // This comes 3 + 2.1 + 2 = 7.1 s after the wake, counting the 2.1 s inside blackOut.
    c().activity().filterNewsWake("hook: again");
    EXPECT_TRUE(logged("news within 10 s of the last wake, ignored: hook: again"));
    EXPECT_TRUE(c().blackOverlay().isShown());
    advance(5);
    // Now 12.1 s after the wake but only 5 s after the ignored news: being ignored does not
    // restart the 10 s.
    c().activity().filterNewsWake("hook: later");
    EXPECT_TRUE(logged("wake: hook: later"));
}

// Someone sets the system clock back an hour just after a news wake: the automatic black-out still comes after
// the idle delay, and the next news is not taken for one within 10 s of the last.
TEST_F(NewsWakeTest, AClockSetBackAfterANewsWakeHoldsNeitherTheBlackOutNorTheNextNews) {
    set("idleSeconds", Value(10));
    blackOut();
    c().activity().filterNewsWake("hook: done");
    ASSERT_TRUE(logged("wake: hook: done"));
    advance(0.5);
    ASSERT_FALSE(c().isBlackShown());
    // By the system clock the time since the wake would now be about -3600 s, below both the idle
    // delay and the 10 s, so neither may be measured with it. At the end of the test 0.5 + 8 + 4 =
    // 12.5 s have really passed, enough for both.
    loop().setWallClock(now() - 3600);
    desk.workspace().postWorkspaceEvent(WorkspaceEvent::clockChanged);
    advance(8);
    EXPECT_FALSE(c().isBlackShown()) << "within the idle delay";
    advance(4);
    ASSERT_TRUE(c().isBlackShown());
    EXPECT_TRUE(logged("black out (idle)"));
    c().activity().filterNewsWake("hook: later");
    EXPECT_TRUE(logged("wake: hook: later"));
    EXPECT_FALSE(logged("news within 10 s of the last wake, ignored"));
}

TEST_F(NewsWakeTest, AgentModeShowsTheReviewPillOnlyForAgentNews) {
    set("agentMode", Value(true));
    const std::uint32_t claude = addAppWindow(84, "com.anthropic.claudefordesktop", "Claude", {100, 100, 400, 300});
    blackOut();
    // Neither forced nor from an agent: the window is lit with an ordinary peek, kept in
    // newsPulses, and no pill appears.
    c().activity().newsWake("WhatsApp badge 1\u21922", "net.whatsapp.WhatsApp", false);
    EXPECT_FALSE(news().reviewPill().isVisible()) << "a messaging app without finished or claude";
    EXPECT_TRUE(ns().newsPulses.states.count(chat));
    c().activity().newsWake("Claude chat: Stop", "com.anthropic.claudefordesktop", true);
    ASSERT_TRUE(news().reviewPill().isVisible());
    EXPECT_EQ(news().reviewPill().currentWindowID(), claude);
    EXPECT_EQ(news().reviewPill().currentText(), "Claude finished \u00b7 Review work");
    EXPECT_FALSE(ns().newsPulses.states.count(claude));
    EXPECT_EQ(desk.panels().level(*news().reviewPill().panel()), 102);
    advance(8.1);
    EXPECT_FALSE(news().reviewPill().isVisible()) << "hidden after 8 s";
}

} // namespace
} // anonymous namespace
} // namespace nokto
