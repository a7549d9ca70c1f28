/*
 * Decides message by message whether a line is written or only counted, and turns the counts into
 * summary lines. Both jobs share m_followed: take first flushes what is due through takeDue, then
 * finds or adds the message's entry, while takeDue on its own serves the times when no new message
 * comes.
 */
#include "common/RepeatedLineFolder.h"

#include <algorithm>

namespace nokto {

RepeatedLineFolder::Verdict RepeatedLineFolder::take(std::string_view message, Clock::time_point now,
                                                     std::vector<std::string>& due) {
    // Has to run before the erase below: an entry with counted repeats gets its summary and a
    // fresh window here, so an entry whose window has ended holds no count by then.
    for (std::string& line : takeDue(now))
        due.push_back(std::move(line));
    const auto found = std::find_if(m_followed.begin(), m_followed.end(),
                                    [&](const Followed& followed) { return followed.message == message; });
    if (found == m_followed.end()) {
        // Messages seen once and long ago make room first; one still counting is never dropped unsaid.
        std::erase_if(m_followed, [&](const Followed& followed) { return windowEnded(followed, now); });
        if (m_followed.size() >= followedMessages)
            return Verdict::write;
        m_followed.push_back(Followed{std::string(message), now, 1, 0, now});
        return Verdict::write;
    }
    if (windowEnded(*found, now)) {
        *found = Followed{std::string(message), now, 1, 0, now};
        return Verdict::write;
    }
    // 25 equal lines inside one window give 10 written and 15 folded, later summed up as "… and 15
    // more".
    if (found->written < writtenPerWindow) {
        ++found->written;
        return Verdict::write;
    }
    ++found->folded;
    found->lastFolded = now;
    return Verdict::fold;
}

std::vector<std::string> RepeatedLineFolder::takeDue(Clock::time_point now, bool everything) {
    std::vector<std::string> due;
    for (Followed& followed : m_followed) {
        if (followed.folded == 0 || (!everything && !windowEnded(followed, now)))
            continue;
        due.push_back(foldedLine(followed.message, followed.folded));
        // A last repeat 0.4 s before `now` leaves no allowance, so the next one folds at once; 1.2
        // s before leaves all ten.
        followed.folded = 0;
        // A flood that goes on is counted again from its next line, never written in full; after a pause
        // the message is written as at first.
        followed.written = now - followed.lastFolded < window ? writtenPerWindow : 0;
        followed.windowStart = now;
    }
    return due;
}

// takeDue called at exactly this moment finds the entry due, since windowEnded counts a full
// window as ended.
std::optional<RepeatedLineFolder::Clock::time_point> RepeatedLineFolder::nextDue() const {
    std::optional<Clock::time_point> next;
    for (const Followed& followed : m_followed)
        if (followed.folded > 0 && (!next || followed.windowStart + window < *next))
            next = followed.windowStart + window;
    return next;
}

std::string RepeatedLineFolder::foldedLine(std::string_view message, std::size_t more) {
    return std::string(message) + " … and " + std::to_string(more) + " more";
}

} // namespace nokto
