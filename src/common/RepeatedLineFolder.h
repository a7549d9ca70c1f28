#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nokto {

// Keeps a flood of one line from pushing the log's history out. A message repeated word for word more than
// `writtenPerWindow` times within `window` of its first line is counted instead of written; once that window
// has passed, one line stands for the repeats: the message followed by " … and N more". Not thread-safe: the
// log guards it.
class RepeatedLineFolder {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto window = std::chrono::seconds(1);
    static constexpr std::size_t writtenPerWindow = 10;
    // Messages followed at once; a flood of ever new messages folds nothing, and none is held past its window.
    static constexpr std::size_t followedMessages = 64;

    enum class Verdict { write, fold };

    // Whether this message is written now; the lines of repeats counted in windows that have passed come
    // first, into `due`.
    Verdict take(std::string_view message, Clock::time_point now, std::vector<std::string>& due);
    // The lines of repeats whose window has passed by `now` (all of them with `everything`), each once.
    std::vector<std::string> takeDue(Clock::time_point now, bool everything = false);
    // When the next counted repeats are due to be written; none while nothing is counted.
    std::optional<Clock::time_point> nextDue() const;

    static std::string foldedLine(std::string_view message, std::size_t more);

private:
    struct Followed {
        std::string message;
        Clock::time_point windowStart;
        std::size_t written = 0;
        std::size_t folded = 0;
        Clock::time_point lastFolded;
    };

    static bool windowEnded(const Followed& followed, Clock::time_point now) {
        return now - followed.windowStart >= window;
    }

    std::vector<Followed> m_followed;
};

} // namespace nokto
