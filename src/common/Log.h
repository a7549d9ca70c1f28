#pragma once

// What every part shares (src/common/): the log and the flight recorder, JSON files and the settings table,
// texts in English and Spanish, timestamps and formatting, window records and their geometry, the libraries
// opened on first use. It stands on src/platform/ alone.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nokto {

// Appends one line, "<UTC time> [<pid>] <message>", to the log file. Callable from any thread and before
// anything else exists; it never fails visibly and never waits on another process: while another holds the
// file's lock, the line is queued and written later, in order. Control characters in the message are escaped so that
// text from other programs cannot forge or break lines. A message repeated word for word in a burst is written
// a few times and then counted, in one line "… and N more" once the burst is over (`RepeatedLineFolder`).
void logLine(std::string_view message);

// A function that sees every message before it is written; one at most.
using LogHook = void (*)(std::string_view);
void setLogHook(LogHook hook);

// Once installed, every message but geometry ones also goes to the flight recorder. Installed once at
// launch and never removed. Both live with the flight recorder (FlightRecorder.cpp), so what writes only
// the log does not take the recorder along.
void installLogHook();

// The hook: records the message in the shared flight recorder unless it begins with "geometry:".
void flightRecordLogLine(std::string_view message);

// The message as it is written into a line: C0 and C1 control characters and DEL escaped.
std::string escapeLogMessage(std::string_view message);

// The folder of the log, set once at start-up from `Paths::logs()`. It is
// process-wide because `logLine` is called from everywhere without any context; until it is set,
// lines reach only the hook.
class LogFile {
public:
    static constexpr std::uint64_t rotationThreshold = 5'000'000;
    // The most lines kept waiting for another process's lock; beyond it the oldest are dropped, and their
    // count is written in one line once the lock frees.
    static constexpr std::size_t pendingCap = 1000;

    static void configure(const std::string& folder);
    // Writes the counts of repeats still open, then the lines still queued for the file's lock, trying for
    // about `patience` (at least once); true when none is left. For the end of the run; the background writer does it otherwise.
    static bool writePending(std::chrono::milliseconds patience);
    static std::string folder();
    static std::string logPath();    // "Umbrafold.log"
    static std::string oldLogPath(); // "Umbrafold.old.log"
};

} // namespace nokto
