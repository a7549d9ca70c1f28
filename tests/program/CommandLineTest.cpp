/*
 * Checks how launch arguments are sorted into a request, command URLs and gate flags, and what is
 * reported for an argument that is not known. The first argument is the program's own name, so
 * each case has at least one entry and can use its last as a label.
 */
#include "program/CommandLine.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace command_line_test {

using Request = CommandLine::Request;

TEST(CommandLineTest, HelpAndVersionAnswerOnTheTerminalAndURLsAreHandedInOrder) {
    struct Case {
        std::vector<std::string> arguments;
        Request request;
        std::vector<std::string> urls;
        bool gateFlags;
    };
    // A URL is kept even when the launch only asks for the version. The handoff option takes the
    // two arguments after it, so they do not turn up among the URLs.
    const Case cases[] = {
        {{"nokto"}, Request::run, {}, false},
        {{"nokto", "--help"}, Request::help, {}, false},
        {{"nokto", "-h"}, Request::help, {}, false},
        {{"nokto", "nokto://blackout", "--version"}, Request::version, {"nokto://blackout"}, false},
        {{"nokto", "nokto://pin", "nokto://blackout"}, Request::run, {"nokto://pin", "nokto://blackout"}, false},
        {{"nokto", "--nokto-updated-relaunch"}, Request::run, {}, true},
        {{"nokto", "--oled-move-handoff", "/tmp/h", "n0nce", "nokto://pin"}, Request::run, {"nokto://pin"}, true},
    };
    for (const Case& c : cases) {
        const CommandLine line(c.arguments);
        EXPECT_EQ(line.request(), c.request) << c.arguments.back();
        EXPECT_EQ(line.urls(), c.urls) << c.arguments.back();
        EXPECT_EQ(line.hasGateFlags(), c.gateFlags) << c.arguments.back();
        // There is text for the terminal exactly when the request is not to run.
        EXPECT_EQ(line.terminalAnswer("/c/defaults.json", "/s/Umbrafold.log").has_value(), c.request != Request::run)
            << c.arguments.back();
    }
    const std::string usage = CommandLine::usage("/c/defaults.json", "/s/Umbrafold.log");
    for (const char* part : {"nokto://blackout", "nokto://work-focus", "nokto://settings", "/c/defaults.json",
                             "/s/Umbrafold.log", "allowURLAutomation"})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(CommandLine::versionLine().rfind("nokto 0.", 0), 0u);
}

// A launch that names no known command or option does nothing and says so in one line; anything the program
// knows, or a launch that only asks for help, goes ahead.
TEST(CommandLineTest, AURLNamingNoKnownCommandIsAProblemOfOneLine) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> problem;
    };
    // Commands match in any letter case and with a trailing slash, but not with a query. Asking
    // for help silences the complaint, an unknown option is reported ahead of an unknown URL, and
    // the first unknown option wins. A control byte is printed as an escape, so it cannot act on
    // the terminal. Long arguments are cut to 40 bytes: 8 for the scheme plus 32, or 2 dashes plus
    // 38; their full sizes are 102400 + 8 and 102400 + 2.
    const Case cases[] = {
        {{"nokto"}, std::nullopt},
        {{"nokto", "nokto://blackout", "NOKTO://Dismiss/"}, std::nullopt},
        {{"nokto", "nokto://typo"}, "nokto: \"nokto://typo\" is not a command of Nokto; nokto --help lists them\n"},
        {{"nokto", "nokto://pin", "nokto://dismiss?now=1"},
         "nokto: \"nokto://dismiss?now=1\" is not a command of Nokto; nokto --help lists them\n"},
        {{"nokto", "nokto://\x1b[2Jx"}, "nokto: \"nokto://\\x1B[2Jx\" is not a command of Nokto; nokto --help lists them\n"},
        {{"nokto", "nokto://typo", "--help"}, std::nullopt},
        {{"nokto", "--bogus"}, "nokto: \"--bogus\" is not an option of Nokto; nokto --help lists them\n"},
        {{"nokto", "nokto://typo", "-v", "--verbose"}, "nokto: \"-v\" is not an option of Nokto; nokto --help lists them\n"},
        {{"nokto", "--oled-move-handoff", "/tmp/h", "-n0nce"}, std::nullopt},
        {{"nokto", "nokto://blackout", "nokto://" + std::string(100 * 1024, 'a')},
         "nokto: an argument of 102408 bytes, beginning \"nokto://" + std::string(32, 'a') +
             "\"…, is too long for a command of Nokto; nokto --help lists them\n"},
        {{"nokto", "--" + std::string(100 * 1024, 'a')},
         "nokto: an option of 102402 bytes, beginning \"--" + std::string(38, 'a') +
             "\"…, is not an option of Nokto; nokto --help lists them\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandLine(c.arguments).unknownCommandProblem(), c.problem) << c.arguments.back();
}

} // namespace
} // anonymous namespace
} // namespace nokto
