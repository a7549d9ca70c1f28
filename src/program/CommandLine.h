#pragma once

#include <optional>
#include <string>
#include <vector>

namespace nokto {

// What the program's own arguments ask for. "--help" (or "-h") and "--version" are answered on the terminal
// and nothing starts; the flags of the move handoff and of the update relaunch belong to the start-up gate;
// every argument not beginning with "-" is an automation URL, handed over in order.
class CommandLine {
public:
    enum class Request { run, help, version };

    explicit CommandLine(const std::vector<std::string>& arguments);

    Request request() const { return m_request; }
    const std::vector<std::string>& urls() const { return m_urls; }
    // Whether the start-up gate has work of its own here (a move handoff, an update relaunch).
    bool hasGateFlags() const { return m_gateFlags; }
    // The line for standard error when an option is not the program's, or an automation URL names no command
    // the program knows (the first such; one too long to be a command is named by its length and first
    // bytes); such a launch does nothing and ends with status 1.
    std::optional<std::string> unknownCommandProblem() const;

    // The usage: the automation URLs, the files, where the log is.
    static std::string usage(const std::string& settingsFile, const std::string& logFile);
    static std::string versionLine();
    // What --help or --version prints on the terminal; none when the program is to run.
    std::optional<std::string> terminalAnswer(const std::string& settingsFile, const std::string& logFile) const;

private:
    Request m_request = Request::run;
    std::vector<std::string> m_urls;
    bool m_gateFlags = false;
    std::optional<std::string> m_unknownOption;
};

} // namespace nokto
