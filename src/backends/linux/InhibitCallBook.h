#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <sys/types.h>

namespace nokto {

// What the display locks' monitor keeps of the `Inhibit` and `UnInhibit` calls other programs make to the
// screen-saver owner: the calls still waiting for the owner's answer, and the locks the owner granted. Any
// program of the session may call, as often and with as long a reason as it likes, and an owner may never
// answer, so a reason is kept cut to `reasonBytes` and a caller holds at most `callsPerCaller` calls and
// `locksPerCaller` locks here; everything of a caller goes when it leaves the bus. Not thread-safe.
class InhibitCallBook {
public:
    static constexpr std::size_t reasonBytes = 256;
    // A caller past these: its oldest unanswered call is forgotten; a further lock is left out of the list
    // (the caller holds the display on through the others anyway).
    static constexpr std::size_t callsPerCaller = 16;
    static constexpr std::size_t locksPerCaller = 16;

    // A caller by its unique bus name, with the serial of its call or the cookie of its lock.
    using Key = std::pair<std::string, std::uint32_t>;
    struct Lock {
        pid_t pid = 0;
        std::string reason;
        bool operator==(const Lock&) const = default;
    };

    void inhibitAsked(const std::string& caller, std::uint32_t serial, std::string_view reason);
    void unInhibitAsked(const std::string& caller, std::uint32_t serial, std::uint32_t cookie);
    // The owner answered a call: the reason of an `Inhibit` or the cookie of an `UnInhibit`, and the call is
    // done with. None for a call not kept.
    std::optional<std::string> takeInhibit(const std::string& caller, std::uint32_t serial);
    std::optional<std::uint32_t> takeUnInhibit(const std::string& caller, std::uint32_t serial);
    // The owner refused a call.
    void callFailed(const std::string& caller, std::uint32_t serial);
    // Each true when the list of locks changed.
    bool lockGranted(const std::string& caller, std::uint32_t cookie, pid_t pid, std::string reason);
    bool lockEnded(const std::string& caller, std::uint32_t cookie);
    bool callerLeft(const std::string& caller);

    const std::map<Key, Lock>& locks() const { return m_locks; }
    // Calls waiting and locks held by one caller.
    std::size_t heldBy(const std::string& caller) const;
    // The bytes the book keeps of its texts, for the bound on its memory.
    std::size_t textBytes() const;

    // The text cut to at most `reasonBytes`, never inside a character of UTF-8.
    static std::string cutReason(std::string_view reason);

private:
    template <typename Map>
    static std::size_t countOf(const Map& map, const std::string& caller);
    // Whether the caller holds as many waiting calls as it may.
    bool callsAtBound(const std::string& caller) const;

    std::map<Key, std::string> m_inhibitCalls;     // reason asked for
    std::map<Key, std::uint32_t> m_unInhibitCalls; // cookie to end
    std::map<Key, Lock> m_locks;
};

} // namespace nokto
