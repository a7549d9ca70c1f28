#pragma once

#include "platform/Value.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace nokto {

// The windows the window list names and the process of each, followed from one read of the list to the
// next so that a window that left the list, or whose number now belongs to another process, is told once.
// Only the records the desktop did not hand out before are read: with hundreds of windows and a few coming
// and going, following a read costs a walk over its records by identity, not a reading of each.
class ListedWindows {
public:
    // Follows the list as read now. Answers the windows listed before that are not listed now, or are
    // listed under another process; none for the list of the same records as before, or for no list.
    std::vector<std::uint32_t> follow(const Value& list);
    // The process of a listed window; of a window listed twice, that of its first record.
    std::optional<std::int32_t> processOf(std::uint32_t id) const;
    // The numbers of the listed windows.
    const std::unordered_set<std::uint32_t>& numbers() const { return m_numbers; }

private:
    // What one record names: a window and its process, or nothing usable (`id` 0).
    struct Listing {
        std::uint32_t id = 0;
        std::int32_t pid = 0;
    };
    static Listing listingOf(const Value& record);
    std::vector<std::uint32_t> followChanges(const std::vector<Listing>& left, const std::vector<Listing>& came);
    std::vector<std::uint32_t> readAnew();
    bool repeatsAWindow(const std::vector<Listing>& left, const std::vector<Listing>& came) const;

    Value m_list; // kept so its records stay alive and their identity stays theirs
    std::vector<Listing> m_listings; // of m_list's records, in its order
    std::vector<Listing> m_spareListings;
    std::unordered_map<std::uint32_t, std::int32_t> m_windows;
    std::unordered_set<std::uint32_t> m_numbers; // m_windows' keys
    bool m_repeats = false; // some window is listed more than once
};

} // namespace nokto
