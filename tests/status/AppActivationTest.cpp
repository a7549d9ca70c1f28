/*
 * Sends workspace events to the controller and counts the lighting requests that reach the
 * fixture's recorded modes. An event updates the record of the front app at once, while the
 * lighting follows from timed attempts that run when the virtual clock advances. A test therefore
 * has to set its conditions, send the event and then advance the time before it counts.
 */
#include "lighting/LightingFixture.h"

namespace nokto {
namespace {
namespace app_activation_test {

// Apps coming forward while the black is shown (the fixture's black is up): the follow-up's four admit
// attempts run in virtual time, and an admitted window is lit through the mode as an "activated app" (or a
// "newly opened app" when the app had no window before).
class AppActivationTest : public LightingFixture {
protected:
    static constexpr pid_t editorPid = 50;
    static constexpr pid_t helperPid = 51;
    WindowInfo editor;

    void SetUp() override {
        LightingFixture::SetUp();
        setFocusExitsLive(true);
        desk.addApp({editorPid, "org.example.Editor", "Editor", "", 0, ActivationPolicy::regular});
        desk.addApp({helperPid, "org.example.Helper", "Helper", "", 0, ActivationPolicy::accessory});
        editor = addWindow(editorPid, "Editor", {100, 100, 600, 400});
        // The helper gets a window too, so its refusal below is not for want of one; it is
        // registered as an accessory app, where the editor is a regular one.
        addWindow(helperPid, "Helper", {800, 100, 600, 400});
        lastInputAgo(1);
    }

    // What the desktop tells when an app comes forward or is launched.
    void notice(WorkspaceEvent event, pid_t pid) { c().handleWorkspaceEvent(event, desk.workspace().app(pid)); }
    void advance(Seconds s) { desk.runLoop().advanceBy(s); }
    // Both names are counted, as a follow-up may report either, and the pid keeps requests for
    // other windows out.
    long admitted(pid_t pid) const {
        return std::count_if(modes.restored.begin(), modes.restored.end(), [&](const ModeLightingRequest& r) {
            return (r.who == "activated app" || r.who == "newly opened app") && r.window.pid == pid;
        });
    }
};

TEST_F(AppActivationTest, TheFollowUpRunsOnlyWhereThePersonBroughtTheAppForward) {
    struct Case {
        const char* name;
        pid_t pid;
        std::function<void()> setup;
        bool admits;
    };
    // A function, not a stored time: the cases run one after another and each advances the clock
    // by 2 s, so a time taken here would be stale by the second case.
    const auto now = [&] { return desk.runLoop().now(); };
    // The news entry holds the time until which an activation is put down to the news: now + 1
    // still refuses the editor, now - 0.1 has run out and admits it.
    const Case cases[] = {
        {"input a second ago", editorPid, [] {}, true},
        {"brought forward by our news a moment ago", editorPid,
         [&] { L().newsActivatingPIDs[editorPid] = now() + 1; }, false},
        {"the news moment has passed", editorPid, [&] { L().newsActivatingPIDs[editorPid] = now() - 0.1; }, true},
        {"idle for 10 s without edge context", editorPid, [&] { lastInputAgo(10); }, false},
        {"idle for 10 s, the launcher pressed 3 s ago", editorPid,
         [&] {
             lastInputAgo(10);
             L().lastLauncherPress = now() - 3;
         },
         true},
        {"agent mode, an agent app, nothing typed", editorPid,
         [&] {
             // The input of a second ago, set before each case, still stands here, so for an
             // agent's app recent input alone does not admit; the launcher press in the next case
             // does.
             desk.defaults().set("agentMode", true);
             activity.agents = {editorPid};
         },
         false},
        {"agent mode, an agent app, the launcher pressed 3 s ago", editorPid,
         [&] {
             desk.defaults().set("agentMode", true);
             activity.agents = {editorPid};
             L().lastLauncherPress = now() - 3;
         },
         true},
        {"agent mode, another app, typed a second ago", editorPid,
         [&] {
             // The last key is kept in uptime, the launcher press in now(); taking the wrong clock
             // would give a meaningless age.
             desk.defaults().set("agentMode", true);
             c().blackout.lastRealKey = desk.runLoop().uptime() - 1;
         },
         true},
        {"an app without windows of its own", helperPid, [] {}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The cases share one fixture, so what an earlier one left is cleared first. The setup
        // must come after these resets, or they would undo it.
        modes.restored.clear();
        L().newsActivatingPIDs.clear();
        L().lastLauncherPress = distantPast;
        c().blackout.lastRealKey = distantPast;
        desk.defaults().remove("agentMode");
        activity.agents.clear();
        lastInputAgo(1);
        k.setup();
        notice(WorkspaceEvent::appActivated, k.pid);
        // Two seconds outlast the last attempt at 1.5 s, so a refused case has had its full chance
        // and an admitted one shows that it is lit once.
        advance(2);
        EXPECT_EQ(admitted(k.pid), k.admits ? 1 : 0);
        EXPECT_EQ(c().status.lastFrontApp, std::optional<std::int32_t>(k.pid)) << "the bookkeeping always follows";
    }
}

TEST_F(AppActivationTest, FourTimedAttemptsWaitForTheWindowAndStopAtTheFirstAdmission) {
    desk.windows().closeWindow(editor.id);
    notice(WorkspaceEvent::appActivated, editorPid);
    advance(0.6);
    EXPECT_EQ(admitted(editorPid), 0) << "the attempts at 0.05 s and 0.35 s find no window";
    addWindow(editorPid, "Editor", {100, 100, 600, 400});
    advance(0.2);
    EXPECT_EQ(admitted(editorPid), 0) << "the next attempt is due at 0.85 s";
    // The clock now stands at 0.6 + 0.2 + 0.1 = 0.9 s after the event, just past the third
    // attempt.
    advance(0.1);
    EXPECT_EQ(admitted(editorPid), 1);
    advance(1);
    EXPECT_EQ(admitted(editorPid), 1) << "the attempt at 1.5 s finds the activation handled";

    // The last attempt, at 1.5 s, still finds a window that came late.
    desk.windows().closeWindowsOf(editorPid);
    modes.restored.clear();
    notice(WorkspaceEvent::appActivated, editorPid);
    // Three attempts have missed by 1.4 s; the window added next is there for the fourth, as the
    // clock then runs to 1.6 s.
    advance(1.4);
    EXPECT_EQ(admitted(editorPid), 0);
    addWindow(editorPid, "Editor", {100, 100, 600, 400});
    advance(0.2);
    EXPECT_EQ(admitted(editorPid), 1);
}

TEST_F(AppActivationTest, OutsideTheBlackOnlyTheBookkeepingChanges) {
    // Starts from a recent time and false, so that the reset to distantPast and true, checked
    // below, can be told from an untouched record.
    c().blackout.frontOnCovered = {desk.runLoop().uptime(), false};
    shown = false;
    notice(WorkspaceEvent::appActivated, editorPid);
    notice(WorkspaceEvent::appLaunched, editorPid);
    advance(2);
    EXPECT_EQ(admitted(editorPid), 0);
    EXPECT_EQ(c().status.lastFrontApp, std::optional<std::int32_t>(editorPid));
    EXPECT_EQ(c().blackout.frontOnCovered.at, distantPast);
    EXPECT_TRUE(c().blackout.frontOnCovered.on);

    // Our own process coming forward changes nothing.
    notice(WorkspaceEvent::appActivated, desk.workspace().ownPid());
    EXPECT_EQ(c().status.lastFrontApp, std::optional<std::int32_t>(editorPid));
}

TEST_F(AppActivationTest, ALaunchWhileBlackGetsTheSameFollowUp) {
    notice(WorkspaceEvent::appLaunched, editorPid);
    // The editor's window exists from the set-up, so the first attempt at 0.05 s already admits
    // it.
    advance(0.1);
    EXPECT_EQ(admitted(editorPid), 1);
}

} // namespace
} // anonymous namespace
} // namespace nokto
