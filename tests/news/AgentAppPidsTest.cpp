/*
 * Checks which running processes count as agent apps for activity sampling and for the news
 * watcher, and when a chat wait ends. Both tests start from the two agents registered in SetUp.
 * One moves simulated time past the life of the watcher's cached answer, the other calls the wait
 * check directly with scripted input times.
 */
#include "NewsFixture.h"

namespace nokto {
namespace {
namespace agent_app_pids_test {

class AgentAppPidsTest : public NewsFixture {
protected:
    void SetUp() override {
        NewsFixture::SetUp();
        // Only 92 is on the agentApps list set below; 91 has to be counted as a built-in agent.
        desk.addApp({91, "com.openai.codex", "ChatGPT", "", 0, ActivationPolicy::regular});
        desk.addApp({92, "org.example.Agent", "Agent", "", 0, ActivationPolicy::regular});
        set("agentApps", Value(std::string("org.example.Agent")));
    }
};

TEST_F(AgentAppPidsTest, TheBuiltInAgentsAlwaysCountForSamplingButOnlyTheListForTheWatcher) {
    EXPECT_EQ(monitoring().agentAppPIDs(), (std::set<std::int32_t>{91, 92}));
    EXPECT_TRUE(watcher().agentPIDs().empty()) << "neither wakeForAgents nor agentMode";
    set("wakeForAgents", Value(true));
    EXPECT_EQ(watcher().agentPIDs(), std::set<std::int32_t>{92});
    // Cached for 10 s while the list stays the same.
    desk.addApp({93, "org.example.Agent", "Agent", "", 0, ActivationPolicy::regular});
    advance(9);
    EXPECT_EQ(watcher().agentPIDs(), std::set<std::int32_t>{92});
    advance(1.5);
    EXPECT_EQ(watcher().agentPIDs(), (std::set<std::int32_t>{92, 93}));
    // Without the setting the default list applies, which matches 91 but not org.example.Agent.
    desk.defaults().remove("agentApps");
    EXPECT_EQ(watcher().agentPIDs(), std::set<std::int32_t>{91}) << "a changed list rebuilds at once";
}

TEST_F(AgentAppPidsTest, AChatWaitEndsWhenTheUserWorksInItLaterThanHalfASecond) {
    set("agentMode", Value(true));
    desk.addApp({94, "com.anthropic.claudefordesktop", "Claude", "", 0, ActivationPolicy::regular});
    desk.activateApp(94);
    advance(0.1);
    struct Case {
        const char* name;
        double startedAgo;
        double quiet;
        bool seen;
        bool kept;
    };
    // The last input came startedAgo - quiet after the start: 1 - 0.7 = 0.3 s is too early to
    // count, 2 - 1 = 1 s counts. In the third row it came 7 s after the start, but 3 s of quiet is
    // too long. At 901 s the wait is dropped without being logged as seen.
    const std::vector<Case> cases{
        {"input 0.3 s after the start", 1, 0.7, false, true},
        {"input 1 s after the start", 2, 1, true, false},
        {"last input 3 s ago", 10, 3, false, true},
        {"waited 901 s", 901, 0.1, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        clearLog();
        ns().claudeWaitingSince = uptime() - k.startedAgo;
        monitoring().checkClaudeSeen(k.quiet);
        EXPECT_EQ(logged("Claude seen"), k.seen);
        EXPECT_EQ(ns().claudeWaitingSince.has_value(), k.kept);
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
