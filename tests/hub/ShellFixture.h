/*
 * Builds the whole program on a simulated desktop and replaces its outer parts with recorders, so
 * that tests can see what the controller asks of them. SetUp composes the program but does not
 * launch it, which leaves a derived fixture or test room to prepare the desktop before calling
 * launch. From then on time moves when a test advances the run loop. Results are read from three
 * places: the shared calls list, the counters in the recorders, and the log file.
 */
#pragma once

#include "program/Composition.h"
#include "hub/Controller.h"
#include "common/KnownBrowsers.h"
#include "activity/ActivityMonitor.h"
#include "hub/ProgramHost.h"
#include "modes/Modes.h"
#include "settings/AppWindows.h"
#include "status/StatusItem.h"
#include "video/VideoDetection.h"
#include "common/Log.h"
#include "backends/sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace nokto {

// A constructed controller on a simulated desktop with one 1000 x 800 screen, not yet launched. The seams
// of the application shell record what they were asked; the log is read back line by line.
class ShellFixture : public ::testing::Test {
protected:
    // Declared first because the screen, the program and the run loop come from it; members are
    // destroyed in reverse order, so it also goes last.
    SimDesktop desk;
    std::uint32_t mainDisplay = desk.addScreen({0, 0, 1000, 800}, "Main", "uuid-main");
    // Must stay above the recorders, which are constructed with a reference to it. They share this
    // one list, so it also shows the order of calls across different recorders.
    std::vector<std::string> calls;

    // The neighbours as the shell sees them: what it asks of them is recorded in `calls`.
    struct RecordingHost : NoProgramHost {
        std::vector<std::string>& calls;
        explicit RecordingHost(std::vector<std::string>& c) : calls(c) {}
        // Records the status and returns, so the test process lives on and code after the call
        // still runs.
        void exitProcess(int status) override { calls.push_back("exit:" + std::to_string(status)); }
    } host{calls};
    struct RecordingWindows : NoAppWindows {
        std::vector<std::string>& calls;
        bool modal = false;
        explicit RecordingWindows(std::vector<std::string>& c) : calls(c) {}
        void openSettingsWindow(const std::optional<std::string>& page) override {
            // A request without a page is recorded with nothing after the colon.
            calls.push_back("settings:" + page.value_or(""));
        }
        void startTour(int step) override { calls.push_back("tour:" + std::to_string(step)); }
        bool modalWindowShown() override { return modal; }
    } windows{calls};
    struct RecordingStatusItem : NoStatusItem {
        std::vector<std::string>& calls;
        explicit RecordingStatusItem(std::vector<std::string>& c) : calls(c) {}
        void showQuickPanel() override { calls.push_back("panel"); }
    } statusItem{calls};
    struct RecordingModes : NoModes {
        std::vector<std::string>& calls;
        explicit RecordingModes(std::vector<std::string>& c) : calls(c) {}
        void applyWorkFocusState() override { calls.push_back("applyWorkFocusState"); }
    } modes{calls};
    struct RecordingActivity : NoActivityMonitor {
        std::vector<std::string>& calls;
        int keptWindowChoices = 0;
        int reviewPillHides = 0;
        explicit RecordingActivity(std::vector<std::string>& c) : calls(c) {}
        // The cast drops the fraction, so 90.7 seconds is recorded as applyStayAwake:90.
        void applyStayAwake(double idle) override { calls.push_back("applyStayAwake:" + std::to_string(int(idle))); }
        void releaseStayAwake(const std::string& why) override { calls.push_back("release:" + why); }
        // Every choice of the kept window reads who plays media afresh.
        MediaResult readMediaNow() override {
            ++keptWindowChoices;
            return {};
        }
        void hideAgentReviewPill() override { ++reviewPillHides; }
        void newsWake(const std::string& text, const std::string& appID, bool agentMode) override {
            // Joins the three arguments into one entry, for example newsWake:hello|app|agent, or
            // with a dash at the end when agentMode is false.
            calls.push_back("newsWake:" + text + "|" + appID + "|" + (agentMode ? "agent" : "-"));
        }
        void filterNewsWake(const std::string& text) override { calls.push_back("filterNewsWake:" + text); }
    } activity{calls};
    struct RecordingVideo : NoVideoDetection {
        int movedBack = 0;
        int centred = 0;
        void moveCenteredBack() override { ++movedBack; }
        // Centring anew puts the window back first.
        void centerAgain() override {
            ++movedBack;
            ++centred;
        }
        void centerKeptWindow() override { ++centred; }
    } video;

    // Owns the controller as well; the raw pointer below merely borrows it and is valid between
    // SetUp and TearDown.
    std::unique_ptr<Program> program;
    Controller* controller = nullptr;

    // Called from SetUp rather than a constructor, so an override in a derived fixture takes
    // effect. Providers not named here keep their default values.
    virtual Providers recordingProviders() {
        return {.modes = &modes, .video = &video, .activity = &activity, .windows = &windows,
                .statusItem = &statusItem, .host = &host};
    }

    void SetUp() override {
        // Set before the program is composed, so that lines written while composing land in this
        // desktop's log too.
        LogFile::configure(desk.paths().logs());
        // The known browsers are process-wide: a refresh an earlier test left queued on its own, now gone,
        // run loop would otherwise stand as under way for every later test of the process.
        KnownBrowsers::shared().withLock([](KnownBrowsers::State& state) {
            state.refreshedAt = 0;
            state.refreshing = false;
        });
        set("onboarded", Value(true));
        set("wakeEffect", Value("instant"));
        program = composeProgram(desk.platform(), recordingProviders());
        controller = &program->controller();
    }

    void TearDown() override {
        // The program goes first, while the recorders it points to and the log it may write to are
        // still in place.
        program.reset();
        controller = nullptr;
        LogFile::configure("");
    }

    void launch() {
        program->launch();
        loop().advanceBy(0.01);
    }
    // A failed assertion here returns from this helper only; the calling test goes on with its
    // next statement.
    void blackOut() {
        c().performBlackOutNow();
        loop().advanceBy(1.0);
        ASSERT_TRUE(c().isBlackShown());
    }

    Controller& c() { return *controller; }
    SimRunLoop& loop() { return desk.runLoop(); }
    void set(const std::string& key, Value v) { desk.defaults().set(key, std::move(v)); }
    // Compares whole entries, so an entry with an argument, such as exit:0, is not found by exit
    // alone.
    bool called(const std::string& name) const { return std::find(calls.begin(), calls.end(), name) != calls.end(); }

    // Reads the file afresh on each call and cuts through the first bracket and space, so "[x]
    // mode: Custom" becomes "mode: Custom". A line without that mark is kept whole, and a missing
    // file gives an empty list.
    std::vector<std::string> logs() const {
        std::vector<std::string> out;
        std::ifstream in(LogFile::logPath());
        for (std::string line; std::getline(in, line);) {
            const auto at = line.find("] ");
            out.push_back(at == std::string::npos ? line : line.substr(at + 2));
        }
        return out;
    }
    long logCount(const std::string& prefix) const {
        const auto all = logs();
        // Searching backwards from position 0 can match at the start only, which makes this a
        // prefix test.
        return std::count_if(all.begin(), all.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
    bool logged(const std::string& prefix) const { return logCount(prefix) > 0; }
    // Index of the first line with the prefix, -1 when none.
    long logIndex(const std::string& prefix) const {
        const auto all = logs();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].rfind(prefix, 0) == 0)
                return static_cast<long>(i);
        return -1;
    }
    // Removing a file that does not exist is no error, so this may be called before anything was
    // logged.
    void clearLog() { std::filesystem::remove(LogFile::logPath()); }
};

} // namespace nokto
