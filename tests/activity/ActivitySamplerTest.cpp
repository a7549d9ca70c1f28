#include "ActivityFixture.h"

namespace nokto {
namespace {
namespace activity_sampler_test {

class ActivitySamplerTest : public ActivityFixture {
protected:
    // Passes as the tick asks for them, each followed by `apart` seconds of virtual time.
    void passes(const std::set<std::int32_t>& pids, int count, Seconds apart = 1) {
        for (int i = 0; i < count; ++i) {
            sampler().sample(pids);
            desk.runLoop().runUntilIdle();
            desk.runLoop().advanceBy(apart);
        }
    }
};

TEST_F(ActivitySamplerTest, AnAgentCommandUnderATerminalDecidesTheAgentVerdict) {
    struct Case {
        const char* what;
        double terminalLoad;
        double agentLoad; // the agent and its child, each
        std::optional<bool> agentBusy;
        bool appBusy;
    };
    // The unit's 5 % is above 3.5 % although the terminal stays under 8 %; a unit verdict that is given
    // decides, even with the terminal itself at 20 %.
    const Case cases[] = {
        {"agent working", 0, 2.5, true, true},
        {"terminal busy, agent idle", 20, 0, false, true},
    };
    pid_t base = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t terminal = base, shell = base + 1, agent = base + 2, tool = base + 3;
        startApp(terminal, "org.gnome.Terminal", 1, c.terminalLoad);
        startProcess(shell, terminal, "/usr/bin/bash");
        // Run by an interpreter: the executable is node, the own name says what it is.
        startProcess(agent, shell, "/usr/bin/node", c.agentLoad, "claude");
        startProcess(tool, agent, "/usr/bin/rg", c.agentLoad);
        passes({terminal}, 4);
        EXPECT_EQ(sampler().agentBusy(terminal), c.agentBusy);
        EXPECT_EQ(sampler().appBusy(terminal, {15, 8, 3.5}), c.appBusy);
        EXPECT_EQ(controller().activity().appBusy(terminal), c.appBusy);
        base += 10;
    }
}

TEST_F(ActivitySamplerTest, HelpersThatOnlyKeepTheMachineAwakeAddNothing) {
    startApp(200, "org.example.Editor");
    startProcess(201, 200, "/usr/bin/caffeinate", 90);
    startProcess(202, 200, "/usr/bin/sleep", 90);
    startProcess(203, 200, "/usr/bin/make", 30);
    passes({200}, 3);
    EXPECT_EQ(sampler().latestWorkerSamples(200), 30);
    EXPECT_DOUBLE_EQ(controller().activity().latestCPU(200), 30);
}

TEST_F(ActivitySamplerTest, ABusyMarkLastsUnderTenSeconds) {
    startApp(300, "org.example.Player", 1, 50);
    passes({300}, 2, 1);
    sampler().sample({300});
    desk.runLoop().runUntilIdle(); // the last busy mark, now
    desk.runLoop().advanceBy(9.9);
    EXPECT_TRUE(sampler().recentlyBusy(300));
    EXPECT_TRUE(controller().activity().recentlyBusy(300));
    desk.runLoop().advanceBy(0.1);
    EXPECT_FALSE(sampler().recentlyBusy(300));
}

TEST_F(ActivitySamplerTest, ARequestWhileAPassIsQueuedIsDropped) {
    startApp(400, "org.example.A");
    sampler().sample({400});
    sampler().sample({400, 401});
    desk.runLoop().runUntilIdle();
    EXPECT_EQ(processes().listings(), 1);
    desk.runLoop().advanceBy(1);
    sampler().sample({400});
    desk.runLoop().runUntilIdle();
    EXPECT_EQ(processes().listings(), 1) << "within 2 s and for the same set, no new scan";
    desk.runLoop().advanceBy(2.5);
    sampler().sample({400});
    desk.runLoop().runUntilIdle();
    EXPECT_EQ(processes().listings(), 2);
}

TEST_F(ActivitySamplerTest, PercentagesNeedAPassBetweenThreeTenthsAndFiveSecondsBefore) {
    startApp(500, "org.example.Busy", 1, 40);
    sampler().sample({500});
    desk.runLoop().runUntilIdle();
    EXPECT_EQ(sampler().appBusy(500, {}), std::nullopt) << "the first pass records ticks only";
    desk.runLoop().advanceBy(6);
    sampler().sample({500});
    desk.runLoop().runUntilIdle();
    EXPECT_EQ(sampler().appBusy(500, {}), std::nullopt) << "6 s later: ticks only";
    desk.runLoop().advanceBy(1);
    sampler().sample({500});
    desk.runLoop().runUntilIdle();
    EXPECT_EQ(sampler().appBusy(500, {}), true);
    EXPECT_EQ(sampler().latestWorkerSamples(500), 40);
}

TEST_F(ActivitySamplerTest, AProcessNumberGivenAgainIsNotChargedToTheOldOwner) {
    startApp(600, "org.example.Quiet");
    startProcess(601, 600, "/usr/bin/helper");
    passes({600}, 2, 0.5);
    // The helper ends and its number goes to another user's busy build, with more ticks than before,
    // within the 2 s the ownership tables are kept.
    processes().end(601);
    startProcess(601, 1, "/usr/bin/cc1plus", 100);
    processes().addTicks(601, 100000);
    passes({600}, 2, 0.5);
    EXPECT_EQ(sampler().appBusy(600, {}), false);
    EXPECT_EQ(sampler().latestWorkerSamples(600), 0);
}

TEST_F(ActivitySamplerTest, UnitsWithoutSamplesGiveNoVerdictAndUnreadableProcessesAreSkipped) {
    startApp(700, "org.example.Term");
    startProcess(701, 700, "/usr/local/bin/codex", 10);
    processes().start({702, 700, "/usr/bin/secret", "", 0, 50, false});
    sampler().sample({700, 799 /* gone already */});
    desk.runLoop().runUntilIdle();
    EXPECT_EQ(sampler().agentBusy(700), std::nullopt);
    EXPECT_EQ(sampler().appBusy(700, {}), std::nullopt);
    passes({700, 799}, 3);
    EXPECT_EQ(sampler().agentBusy(700), true);
    EXPECT_EQ(sampler().latestWorkerSamples(700), 10) << "the unreadable process adds nothing";
    EXPECT_EQ(sampler().agentBusy(799), std::nullopt);
}

} // namespace
} // anonymous namespace
} // namespace nokto
