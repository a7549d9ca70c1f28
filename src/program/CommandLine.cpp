/*
 * Sorts the program's arguments once, at construction, into a request, the non-option arguments
 * and the first unrecognised option. The later calls only read that result: one gives the text for
 * help or version, the other gives an error line for the first argument that is not understood.
 * Both return none when there is nothing to print, and neither prints anything itself.
 */
#include "program/CommandLine.h"

#include "common/Log.h"
#include "common/OutsideText.h"
#include "common/ProductInfo.h"
#include "status/AutomationCommand.h"

namespace nokto {

CommandLine::CommandLine(const std::vector<std::string>& arguments) {
    // Starts at 1 because the first entry is the program's own name.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // Help and version end the scan at once, so whichever comes first wins and whatever
        // follows is not looked at.
        if (a == "--help" || a == "-h") {
            m_request = Request::help;
            return;
        }
        if (a == "--version") {
            m_request = Request::version;
            return;
        }
        if (a == "--oled-move-handoff") {
            m_gateFlags = true;
            // Together with the loop's own step this passes both values: with the flag at 1, the
            // next argument read is at 4. If the values are cut off, the index runs past the end
            // and the loop simply stops.
            i += 2; // the handoff folder and its nonce belong to the flag
        } else if (a == "--nokto-updated-relaunch") {
            m_gateFlags = true;
        } else if (a.rfind("-", 0) != 0) {
            // Whatever does not begin with a dash lands here, even an empty string; whether it is
            // a real command is checked later, in unknownCommandProblem.
            m_urls.push_back(a);
        } else if (!m_unknownOption) {
            // Only the first unknown option is kept: for "--foo --bar" the message names --foo.
            m_unknownOption = a;
        }
    }
}

// Reports one problem at most, an unknown option before any bad command, whatever their order on
// the command line. Help and version requests have none, even when an unknown option came before
// them.
std::optional<std::string> CommandLine::unknownCommandProblem() const {
    if (m_request != Request::run)
        return std::nullopt;
    // An argument too long to be one of ours is named by its length and first bytes: the terminal shows one
    // line, not the whole argument.
    if (m_unknownOption)
        return m_unknownOption->size() > maxOutsideTextBytes
                   ? "nokto: an option of " + outsideTextSummary(*m_unknownOption) + ", is not an option of Nokto; nokto --help lists them\n"
                   : "nokto: \"" + escapeLogMessage(*m_unknownOption) + "\" is not an option of Nokto; nokto --help lists them\n";
    for (const std::string& url : m_urls) {
        // The length is checked before parsing, so an overlong argument is never parsed or echoed
        // whole.
        if (url.size() > maxOutsideTextBytes)
            return "nokto: an argument of " + outsideTextSummary(url) +
                   ", is too long for a command of Nokto; nokto --help lists them\n";
        if (!parseAutomationURL(url))
            // Escaped as in the log: the text may come from anywhere, and the terminal shows it.
            return "nokto: \"" + escapeLogMessage(url) + "\" is not a command of Nokto; nokto --help lists them\n";
    }
    return std::nullopt;
}

std::string CommandLine::usage(const std::string& settingsFile, const std::string& logFile) {
    return "usage: nokto [nokto://COMMAND ...]\n"
           "       nokto --help | --version\n"
           "\n"
           "Without arguments Nokto starts on this X display, or, when a copy already runs there, asks that copy\n"
           "to show its settings window and exits.\n"
           "\n"
           "Automation commands, handed to the copy running on this display (all but settings and panel need\n"
           "\"allowURLAutomation\": true in the settings file):\n"
           "  nokto://blackout       black out now\n"
           "  nokto://dismiss        lift the black\n"
           "  nokto://pin            pin or unpin the front window\n"
           "  nokto://only-video     only the video stays lit, automatic black-out on\n"
           "  nokto://away           leave Follow the mouse, Custom or Work Focus for the plain black\n"
           "  nokto://follow-mouse   switch to Follow the mouse\n"
           "  nokto://work-focus     start or stop Work Focus\n"
           "  nokto://settings       open the settings window\n"
           "  nokto://panel          open the quick panel\n"
           "\n"
           "Files:\n"
           "  settings  " + settingsFile + "\n"
           "  log       " + logFile + "\n"
           "\n"
           "Exit status: 0 when started and quit, or when the running copy took the command; 1 without a usable X\n"
           "display, for an option or a command Nokto does not know, when the running copy refused the command\n"
           "(URL automation is off) or when it did not answer.\n";
}

std::string CommandLine::versionLine() {
    return std::string("nokto ") + ProductInfo::version + " (build " + ProductInfo::build + ")\n";
}

// None means a normal run, with no text to show.
std::optional<std::string> CommandLine::terminalAnswer(const std::string& settingsFile, const std::string& logFile) const {
    switch (m_request) {
    case Request::help:
        return usage(settingsFile, logFile);
    case Request::version:
        return versionLine();
    case Request::run:
        break;
    }
    return std::nullopt;
}

} // namespace nokto
