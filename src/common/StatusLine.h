#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nokto {

// The facts of one status line, as the controller reads them at the moment of the request.
struct StatusLine {
    double idleSeconds = 0; // the smaller of keyboard idle and the time since the last news
    bool enabled = true;
    std::set<std::string> monitorsOff;
    std::vector<std::string> mediaAppNames; // names of the apps playing media now
    std::set<std::int32_t> audioPIDs;
    std::set<std::int32_t> displayAssertionPIDs;
    std::vector<std::string> micUsers;
    bool awakeHeld = false;
    bool stayAwake = true;
    bool stayAwakeHeld = false;
    bool accessibilityTrusted = false;
    std::optional<std::string> video; // the found video written on one line; none when nothing is found
    bool overlayShown = false;
    std::set<std::uint32_t> pinnedIDs;
    std::string audioSummary;

    // "status: idle 12s, enabled true, monitors off [], media none, audio pids [], ..."
    std::string text() const;
};

// "[1, 2]"; "[]" when empty.
std::string bracketList(const std::vector<long long>& numbers);
// "\"a\"": the text in quotes, with quotes and backslashes inside it escaped.
std::string quotedText(const std::string& text);
// "[\"a\", \"b\"]"; each text quoted as above.
std::string bracketList(const std::vector<std::string>& texts);
// The shortest decimal that reads back as the same number, with at least one fraction digit: "0.0",
// "1.25", "1e-05".
std::string shortestDecimal(double value);

} // namespace nokto
