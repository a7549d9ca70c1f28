/*
 * Posts notifications to the program on a simulated desktop and checks the log lines, JSON dumps,
 * wake requests and agent waits that follow. The fixture swaps the activity provider for a
 * recorder; its table-driven tests share one launched program, so each case first clears what the
 * one before left behind. Two tests compose the whole program to see the wait reach its real state
 * and the black stay or lift, and the last calls the agent-app check directly. Time is virtual, so
 * the loop is advanced before effects are checked.
 */
#include "hub/ShellFixture.h"

#include "activity/ActivityMonitoring.h"
#include "activity/AgentApps.h"
#include "support/LogLines.h"

#include <nlohmann/json.hpp>

namespace nokto {
namespace {
namespace tool_hook_events_test {

// The launched program receiving the tool's status words and agent events; what the agent handler asks of
// activity monitoring is recorded.
class ToolHookEventsTest : public ShellFixture {
protected:
    // Keeps the last arguments of setClaudeWaiting; the counter tells a call with two empty
    // optionals from no call at all.
    struct AgentActivity : RecordingActivity {
        using RecordingActivity::RecordingActivity;
        std::optional<WallTime> waitingSince;
        std::optional<std::string> waitingApp;
        int waitingWrites = 0;
        void setClaudeWaiting(const std::optional<WallTime>& since, const std::optional<std::string>& app) override {
            waitingSince = since;
            waitingApp = app;
            ++waitingWrites;
        }
    } agent{calls};

    Providers recordingProviders() override {
        Providers providers = ShellFixture::recordingProviders();
        providers.activity = &agent;
        return providers;
    }
    void SetUp() override {
        ShellFixture::SetUp();
        desk.addApp({60, "org.example.Editor", "Editor", "", 0, ActivationPolicy::regular});
        desk.addApp({61, "org.example.Tray", "Tray", "", 0, ActivationPolicy::accessory});
        launch();
    }
    // An absent payload is delivered as a raw notification whose last field is false, which keeps
    // it distinct from an empty text. The loop then moves 10 ms so the program can handle it
    // before the caller checks.
    void post(const std::string& name, const std::optional<std::string>& payload) {
        if (payload)
            desk.notifications().post(name, *payload);
        else
            desk.notifications().deliver({name, "", 1000, false});
        loop().advanceBy(0.01);
    }
    std::string logsPath(const std::string& file) { return desk.paths().logs() + "/" + file; }
};

TEST_F(ToolHookEventsTest, StatusWordsWriteTheSnapshotTheDumpOrTheStatusLine) {
    struct Case {
        const char* name;
        std::optional<std::string> payload;
        const char* writes; // the file written, or "" for the status line
    };
    // The whole word counts once outer blanks are cut and case is ignored: "  INSPECT\n" is
    // inspect, while "inspect now" falls through to the status line.
    const Case cases[] = {
        {"capitals between blanks and a line break", "  INSPECT\n", "Nokto-state.json"},
        {"a capital first letter", "Flight", "Nokto-flight.json"},
        {"another word", "hello", ""},
        {"an empty word", "", ""},
        {"no text at all", std::nullopt, ""},
        {"inspect with more after it", "inspect now", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Without this the Flight case would still find the Nokto-state.json written for INSPECT
        // and fail.
        for (const char* file : {"Nokto-state.json", "Nokto-flight.json"})
            std::filesystem::remove(logsPath(file));
        clearLog();
        post("local.umbrafold.status", k.payload);
        const std::string written = std::string(k.writes);
        // Exactly one outcome is allowed: a word that writes one file writes neither the other nor
        // a status line.
        EXPECT_EQ(std::filesystem::exists(logsPath("Nokto-state.json")), written == "Nokto-state.json");
        EXPECT_EQ(std::filesystem::exists(logsPath("Nokto-flight.json")), written == "Nokto-flight.json");
        EXPECT_EQ(logCount("status: "), written.empty() ? 1 : 0);
    }
}

TEST_F(ToolHookEventsTest, TheFlightDumpHoldsAtMost500Events) {
    for (int i = 0; i < 600; ++i)
        logLine("test: line " + std::to_string(i));
    post("local.umbrafold.status", "flight");
    std::ifstream in(logsPath("Nokto-flight.json"));
    // With exceptions off, a missing or broken file parses to a discarded value, which the
    // assertion below catches before anything is indexed.
    const nlohmann::json dump = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(dump.is_object());
    EXPECT_EQ(dump["capacity"], 500);
    EXPECT_EQ(dump["count"], 500);
    EXPECT_EQ(dump["events"].size(), 500u);
    // A lower bound, because anything logged before the loop is pushed out too.
    EXPECT_GE(dump["dropped"].get<long>(), 100);
    EXPECT_EQ(dump["events"].back()["event"], "test: line 599");
}

TEST_F(ToolHookEventsTest, AnAgentEventRecordsTheWaitByAgentModeAndAsksForANewsWake) {
    struct Case {
        const char* name;
        bool wakeForAgents, agentMode;
        std::optional<std::string> payload;
        const char* line; // "" when dropped
        const char* wake;
    };
    // A hook payload has three tab-separated parts: marker, app and event. Without the marker the
    // whole text is the event, with blanks folded, so "  needs \t input " becomes "needs input",
    // and the app falls back to the desktop agent app. The expected wake ends in "agent" in agent
    // mode and in "-" otherwise. Editor.app resolves to org.example.Editor because that app is
    // regular; Tray is an accessory and stays Tray.
    const Case cases[] = {
        {"both options off: dropped", false, false, "done", "", ""},
        {"hook form, wake for agents", true, false, "__nokto_hook__\tlocal.test\tdone",
         "Claude needs you (done) [local.test]", "newsWake:Claude chat: done|local.test|-"},
        {"bare event in agent mode: the desktop agent app", false, true, "  needs \t input ",
         "Claude needs you (needs input) [com.anthropic.claudefordesktop]",
         "newsWake:Claude chat: needs input|com.anthropic.claudefordesktop|agent"},
        {"no text: the default event", true, false, std::nullopt,
         "Claude needs you (hook) [com.anthropic.claudefordesktop]",
         "newsWake:Claude chat: hook|com.anthropic.claudefordesktop|-"},
        {"an app named with .app", true, true, "__nokto_hook__\tEditor.app\tDone",
         "Claude needs you (Done) [org.example.Editor]", "newsWake:Claude chat: Done|org.example.Editor|agent"},
        {"a name that matches nothing keeps its name", true, false, "__nokto_hook__\tagent-cli\tDone",
         "Claude needs you (Done) [agent-cli]", "newsWake:Claude chat: Done|agent-cli|-"},
        {"an app without a window of its own is not matched by its name", true, false, "__nokto_hook__\tTray\tDone",
         "Claude needs you (Done) [Tray]", "newsWake:Claude chat: Done|Tray|-"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        set("wakeForAgents", Value(k.wakeForAgents));
        set("agentMode", Value(k.agentMode));
        // Stale values make the overwrite visible: outside agent mode the handler must replace
        // them with empty optionals, which an empty recorder could not show.
        agent.waitingSince = WallTime(1);
        agent.waitingApp = "stale";
        agent.waitingWrites = 0;
        calls.clear();
        clearLog();
        // Read before post moves the clock by 0.01 s; the recorded wait must equal it exactly, so
        // it has to carry the moment of posting.
        const Seconds at = loop().uptime();
        post("local.umbrafold.claude", k.payload);
        const std::string line = k.line;
        if (line.empty()) {
            EXPECT_FALSE(logged("Claude needs you ("));
            EXPECT_TRUE(std::none_of(calls.begin(), calls.end(),
                                     [](const std::string& call) { return call.rfind("newsWake:", 0) == 0; }));
            EXPECT_EQ(agent.waitingWrites, 0);
            continue;
        }
        EXPECT_TRUE(logged(line));
        EXPECT_TRUE(called(k.wake));
        // One write is due in either mode: with agent mode off the call passes no time and no app,
        // which clears an older wait.
        EXPECT_EQ(agent.waitingWrites, 1);
        if (k.agentMode) {
            // Takes the app from between the brackets. In "Claude needs you (Done)
            // [org.example.Editor]" the bracket is at 24 and the size is 44, so 44 - 24 - 2 = 18
            // characters are taken from 25.
            const std::string app = line.substr(line.find('[') + 1, line.size() - line.find('[') - 2);
            EXPECT_EQ(agent.waitingSince, std::optional<Seconds>(at));
            EXPECT_EQ(agent.waitingApp, std::optional<std::string>(app));
        } else {
            EXPECT_EQ(agent.waitingSince, std::nullopt);
            EXPECT_EQ(agent.waitingApp, std::nullopt);
        }
    }
}

// The program as composed, with its own activity monitoring: the wait lands in its state.
TEST(ToolHookEventsProgramTest, TheProgramsActivityMonitoringKeepsTheWait) {
    SimDesktop desk;
    desk.addScreen({0, 0, 1000, 800}, "Main", "uuid-main");
    LogFile::configure(desk.paths().logs());
    desk.defaults().set("onboarded", Value(true));
    desk.defaults().set("agentMode", Value(true));
    auto program = composeProgram(desk.platform());
    program->launch();
    desk.notifications().post("local.umbrafold.claude", "__nokto_hook__\tlocal.test\tdone");
    desk.runLoop().advanceBy(0.01);
    auto* activity = dynamic_cast<ActivityMonitoring*>(&program->controller().activity());
    ASSERT_NE(activity, nullptr);
    EXPECT_EQ(activity->news().state().claudeWaitingAppID, std::optional<std::string>("local.test"));
    EXPECT_TRUE(activity->news().state().claudeWaitingSince.has_value());

    // wakeForAgents has to be on here: with both options off the event would be dropped and the
    // earlier wait would stay.
    desk.defaults().set("agentMode", Value(false));
    desk.defaults().set("wakeForAgents", Value(true));
    desk.notifications().post("local.umbrafold.claude", "done");
    desk.runLoop().advanceBy(0.01);
    EXPECT_EQ(activity->news().state().claudeWaitingAppID, std::nullopt);
    EXPECT_EQ(activity->news().state().claudeWaitingSince, std::nullopt);
    // The program is destroyed while its log path is still set and the desk it was composed on is
    // still alive.
    program.reset();
    LogFile::configure("");
}

// An agent's news never lifts the black: with no window of the agent's app on the covered screen the log
// says the black stays, and it does. Only the news hook that names no app lifts it, and says so.
TEST(ToolHookEventsProgramTest, AnAgentsDoneNewsWithoutItsWindowLeavesTheBlackAsItsLineSays) {
    SimDesktop desk;
    desk.addScreen({0, 0, 1000, 800}, "Main", "uuid-main");
    LogFile::configure(desk.paths().logs());
    desk.defaults().set("onboarded", Value(true));
    desk.defaults().set("wakeEffect", Value("instant"));
    desk.defaults().set("wakeForAgents", Value(true));
    // No window is added for this app, which is the condition under which its news must leave the
    // black alone.
    desk.addApp({62, "xterm", "XTerm", "/usr/bin/xterm", 0, ActivationPolicy::regular});
    auto program = composeProgram(desk.platform());
    program->launch();
    Controller& c = program->controller();
    c.performBlackOutNow();
    desk.runLoop().advanceBy(3);
    ASSERT_TRUE(c.isBlackShown());

    desk.notifications().post("local.umbrafold.claude", "__nokto_hook__\txterm\tdone");
    // Over these 30 s the black must hold, and the counts of exactly 1 show that neither line is
    // repeated.
    desk.runLoop().advanceBy(30);
    EXPECT_EQ(test::logLinesStartingWith("Claude needs you (done) [xterm]"), 1);
    EXPECT_EQ(test::logLinesStartingWith("news from xterm: no visible window on covered screen; black stays "
                                         "[Claude chat: done]"),
              1);
    EXPECT_TRUE(c.isBlackShown()) << "the black stays, as logged";

    desk.notifications().post("local.umbrafold.news", "done");
    desk.runLoop().advanceBy(1);
    EXPECT_EQ(test::logLinesStartingWith("wake: hook: done"), 1);
    EXPECT_FALSE(c.isBlackShown());
    program.reset();
    LogFile::configure("");
}

TEST(AgentAppsTest, OnlyTheIdentifierCountsIgnoringCase) {
    SimDesktop desk;
    // Pid 71 shares only a prefix with the listed identifier, and pid 72 has a listed name but no
    // identifier; neither may count.
    desk.addApp({70, "com.openai.codex", "Codex", "", 0, ActivationPolicy::regular});
    desk.addApp({71, "com.openai.chat", "ChatGPT", "", 0, ActivationPolicy::regular});
    desk.addApp({72, "", "Codex", "", 0, ActivationPolicy::regular});
    desk.addApp({73, "com.anthropic.claudefordesktop", "Claude", "", 0, ActivationPolicy::regular});
    struct Case {
        const char* name;
        std::optional<std::string> agentApps;
        pid_t pid;
        bool agent;
    };
    const Case cases[] = {
        {"a line in capitals", "COM.OPENAI.CODEX", 70, true},
        {"an alias of a listed app", "com.openai.codex", 71, false},
        {"no identifier, a listed app's name", "com.openai.codex\nCodex", 72, false},
        {"no such process", "com.openai.codex", 99, false},
        {"nothing stored: the built-in agent apps", std::nullopt, 73, true},
        {"a stored list replaces the built-in one", "com.openai.codex", 73, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The setting outlives a case, so the key must be removed when nothing is to be stored;
        // otherwise pid 73 would be checked against the previous case's list and come out false.
        if (k.agentApps)
            desk.defaults().set("agentApps", *k.agentApps);
        else
            desk.defaults().remove("agentApps");
        EXPECT_EQ(isAgentAppPID(k.pid, desk.workspace(), desk.defaults()), k.agent);
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
