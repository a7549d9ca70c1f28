/*
 * Keeps, per caller, the inhibit and uninhibit calls still awaiting an outcome, by serial, and the
 * locks held, by cookie. A call is noted when asked, then taken out once by its serial or dropped
 * when it failed. Nothing here turns a taken call into a lock: locks change only through
 * lockGranted, lockEnded and callerLeft. Calls and locks are bounded per caller and reasons are
 * cut, so one caller's share stays limited.
 */
#include "backends/linux/InhibitCallBook.h"

namespace nokto {

namespace {

// The entries of one caller: keys sort by caller first, then by serial or cookie.
template <typename Map>
auto firstOf(Map& map, const std::string& caller) {
    // Zero is the lowest unsigned number, so this lands on the caller's first entry, or on a later
    // caller's or the end when it has none.
    return map.lower_bound({caller, 0});
}

template <typename Map>
bool isCallers(const Map& map, typename Map::const_iterator at, const std::string& caller) {
    return at != map.end() && at->first.first == caller;
}

// Room for one more call of `caller`: the oldest of its calls of the kind now asked for goes, else the oldest
// of the other kind. Serials grow, so a caller's first call in a map is its oldest there.
template <typename Same, typename Other>
void dropOldestCall(Same& same, Other& other, const std::string& caller) {
    // The caller must have a call in one of the two maps: the last branch erases without checking
    // for the end.
    if (auto oldest = firstOf(same, caller); isCallers(same, oldest, caller))
        same.erase(oldest);
    else
        other.erase(firstOf(other, caller));
}

template <typename Map>
std::size_t eraseCaller(Map& map, const std::string& caller) {
    return std::erase_if(map, [&](const auto& entry) { return entry.first.first == caller; });
}

} // namespace

template <typename Map>
std::size_t InhibitCallBook::countOf(const Map& map, const std::string& caller) {
    std::size_t count = 0;
    for (auto at = map.lower_bound({caller, 0}); isCallers(map, at, caller); ++at)
        ++count;
    return count;
}

bool InhibitCallBook::callsAtBound(const std::string& caller) const {
    // Both kinds share one bound, which is why a new call of one kind can push out a call of the
    // other.
    return countOf(m_inhibitCalls, caller) + countOf(m_unInhibitCalls, caller) >= callsPerCaller;
}

void InhibitCallBook::inhibitAsked(const std::string& caller, std::uint32_t serial, std::string_view reason) {
    if (callsAtBound(caller))
        dropOldestCall(m_inhibitCalls, m_unInhibitCalls, caller);
    // A serial noted twice keeps the later reason.
    m_inhibitCalls[{caller, serial}] = cutReason(reason);
}

void InhibitCallBook::unInhibitAsked(const std::string& caller, std::uint32_t serial, std::uint32_t cookie) {
    if (callsAtBound(caller))
        dropOldestCall(m_unInhibitCalls, m_inhibitCalls, caller);
    m_unInhibitCalls[{caller, serial}] = cookie;
}

std::optional<std::string> InhibitCallBook::takeInhibit(const std::string& caller, std::uint32_t serial) {
    const auto call = m_inhibitCalls.find({caller, serial});
    if (call == m_inhibitCalls.end())
        return std::nullopt;
    std::string reason = std::move(call->second);
    m_inhibitCalls.erase(call);
    return reason;
}

std::optional<std::uint32_t> InhibitCallBook::takeUnInhibit(const std::string& caller, std::uint32_t serial) {
    const auto call = m_unInhibitCalls.find({caller, serial});
    if (call == m_unInhibitCalls.end())
        return std::nullopt;
    const std::uint32_t cookie = call->second;
    m_unInhibitCalls.erase(call);
    return cookie;
}

// The serial may belong to either kind; erasing a key that is not there does nothing.
void InhibitCallBook::callFailed(const std::string& caller, std::uint32_t serial) {
    m_inhibitCalls.erase({caller, serial});
    m_unInhibitCalls.erase({caller, serial});
}

bool InhibitCallBook::lockGranted(const std::string& caller, std::uint32_t cookie, pid_t pid, std::string reason) {
    const Key key{caller, cookie};
    // At the bound only a new cookie is refused; one already held can still have its pid or reason
    // replaced.
    if (!m_locks.contains(key) && countOf(m_locks, caller) >= locksPerCaller)
        return false;
    // Cut before the comparison, so a repeated grant with the same long reason equals the stored
    // lock and reports no change.
    Lock lock{pid, cutReason(reason)};
    if (const auto held = m_locks.find(key); held != m_locks.end() && held->second == lock)
        return false;
    m_locks[key] = std::move(lock);
    return true;
}

bool InhibitCallBook::lockEnded(const std::string& caller, std::uint32_t cookie) {
    return m_locks.erase({caller, cookie}) > 0;
}

// True only when locks went with the caller; calls still waiting are dropped without counting as a
// change.
bool InhibitCallBook::callerLeft(const std::string& caller) {
    eraseCaller(m_inhibitCalls, caller);
    eraseCaller(m_unInhibitCalls, caller);
    return eraseCaller(m_locks, caller) > 0;
}

std::size_t InhibitCallBook::heldBy(const std::string& caller) const {
    return countOf(m_inhibitCalls, caller) + countOf(m_unInhibitCalls, caller) + countOf(m_locks, caller);
}

// The caller's name counts once per entry, as each key holds its own copy.
std::size_t InhibitCallBook::textBytes() const {
    std::size_t bytes = 0;
    for (const auto& [key, reason] : m_inhibitCalls)
        bytes += key.first.size() + reason.size();
    for (const auto& [key, cookie] : m_unInhibitCalls)
        bytes += key.first.size();
    for (const auto& [key, lock] : m_locks)
        bytes += key.first.size() + lock.reason.size();
    return bytes;
}

std::string InhibitCallBook::cutReason(std::string_view reason) {
    if (reason.size() <= reasonBytes)
        return std::string(reason);
    // The byte at this index exists, as the text is longer than the limit. If it is the third byte
    // of a character, the loop steps back two, and the whole character is left out.
    std::size_t end = reasonBytes;
    // Back to the first byte of the character the cut falls in: continuation bytes are 10xxxxxx.
    while (end > 0 && (static_cast<unsigned char>(reason[end]) & 0xC0) == 0x80)
        --end;
    return std::string(reason.substr(0, end));
}

} // namespace nokto
