/*
 * Checks the one-line status text and the two formatters that feed it, comparing whole strings so
 * that wording, order and punctuation are all fixed. One test fills the facts by hand and asks for
 * the complete line, with the audio summary passed in as ready text. The other two check how that
 * summary works out its mean and how a double becomes its shortest decimal form.
 */
#include "activity/AudioStatusMetrics.h"
#include "common/StatusLine.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace nokto {
namespace {
namespace status_line_test {

TEST(StatusLineTest, LineOverStates) {
    StatusLine quiet;
    // The fraction is cut off, not rounded: 12.9 prints as 12s.
    quiet.idleSeconds = 12.9;
    quiet.audioSummary = "audio watcher: 0 readings (mean 0.0 ms), 0 notices, 0 process objects watched, "
                         "process list not watched";

    StatusLine busy;
    busy.idleSeconds = 3;
    busy.enabled = false;
    // Given in reverse on purpose of the expected text, which lists displayID:2 first; the audio
    // and pinned numbers likewise come out in ascending order.
    busy.monitorsOff = {"displayUUID:B", "displayID:2"};
    busy.mediaAppNames = {"Firefox", "mpv"};
    busy.audioPIDs = {300, 20};
    busy.displayAssertionPIDs = {7};
    // Microphone users keep the order given here, zoom before say, and quotes inside a name are
    // escaped with a backslash.
    busy.micUsers = {"zoom", "say \"hi\""};
    busy.awakeHeld = true;
    busy.stayAwake = false;
    busy.stayAwakeHeld = true;
    busy.accessibilityTrusted = true;
    busy.video = "step player, label Trailer, frame (1, 2, 3, 4)";
    busy.overlayShown = true;
    busy.pinnedIDs = {42, 7};
    busy.audioSummary = "audio watcher: 2 readings (mean 1.25 ms), 1 notices, 3 process objects watched, "
                        "process list watched";

    const std::vector<std::pair<StatusLine, std::string>> cases = {
        {quiet, "status: idle 12s, enabled true, monitors off [], media none, audio pids [], "
                "display-assertion pids [], mic [], awake held false, stayAwake true (held false), "
                "accessibility false, video -, overlay false, pinned []; audio watcher: 0 readings (mean 0.0 ms), "
                "0 notices, 0 process objects watched, process list not watched"},
        {busy, "status: idle 3s, enabled false, monitors off [\"displayID:2\", \"displayUUID:B\"], media Firefox, "
               "mpv, audio pids [20, 300], display-assertion pids [7], mic [\"zoom\", \"say \\\"hi\\\"\"], "
               "awake held true, stayAwake false (held true), accessibility true, video step player, label "
               "Trailer, frame (1, 2, 3, 4), overlay true, pinned [7, 42]; audio watcher: 2 readings (mean 1.25 "
               "ms), 1 notices, 3 process objects watched, process list watched"},
    };
    for (const auto& [facts, line] : cases)
        EXPECT_EQ(facts.text(), line);
}

// The third number is a total in nanoseconds, divided by the number of readings: 5,000,000 over 4
// gives 1.25 ms. With no readings the mean is 0.0 even though the total is not zero, so nothing is
// divided by zero.
TEST(StatusLineTest, AudioSummaryMeanScanTime) {
    const std::vector<std::pair<AudioStatusMetrics, std::string>> cases = {
        {{0, 0, 5'000'000, 0, false}, "audio watcher: 0 readings (mean 0.0 ms), 0 notices, 0 process objects "
                                      "watched, process list not watched"},
        {{4, 2, 5'000'000, 9, true}, "audio watcher: 4 readings (mean 1.25 ms), 2 notices, 9 process objects "
                                     "watched, process list watched"},
        {{3, 0, 3'000'000, 1, true}, "audio watcher: 3 readings (mean 1.0 ms), 0 notices, 1 process objects "
                                     "watched, process list watched"},
        {{3, 0, 1'000'000, 1, true}, "audio watcher: 3 readings (mean 0.3333333333333333 ms), 0 notices, 1 "
                                     "process objects watched, process list watched"},
    };
    for (const auto& [metrics, summary] : cases)
        EXPECT_EQ(metrics.statusSummary(), summary);
}

// Whole numbers keep a trailing .0, and very small or very large values switch to an exponent of
// at least two digits: 0.0001 stays plain while 0.00001 becomes 1e-05.
TEST(StatusLineTest, ShortestDecimal) {
    const std::vector<std::pair<double, std::string>> cases = {
        {0.0, "0.0"}, {1.25, "1.25"}, {2.0, "2.0"}, {0.1, "0.1"}, {0.0001, "0.0001"}, {0.00001, "1e-05"},
        {1.5e-7, "1.5e-07"}, {123456.0, "123456.0"}, {1e17, "1e+17"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(shortestDecimal(value), text) << value;
}

} // namespace
} // anonymous namespace
} // namespace nokto
