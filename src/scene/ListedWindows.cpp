// Following the windows the window list names from one read to the next.
#include "scene/ListedWindows.h"

#include "platform/WindowList.h"
#include "scene/KeptRecords.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace nokto {

std::vector<std::uint32_t> ListedWindows::follow(const Value& list) {
    const Value::Array* records = list.asArray();
    // Arrays are compared by address, which m_list makes sound by keeping the earlier one alive.
    // With no list, m_list stays as it was, so the next read is compared with the last real one.
    if (!records || records == m_list.asArray())
        return {};
    // The records handed out before name what they named then; only the others are read.
    std::vector<Listing> listings = std::move(m_spareListings);
    listings.clear();
    listings.reserve(records->size());
    std::vector<bool> stays(m_listings.size(), false);
    std::vector<Listing> came;
    KeptRecords kept(m_list.asArray());
    for (const Value& record : *records) {
        if (const auto place = kept.find(record)) {
            stays[*place] = true;
            listings.push_back(m_listings[*place]);
            continue;
        }
        // Pushed even with id 0: m_listings needs one entry per record, since the place found by
        // KeptRecords indexes both lists.
        listings.push_back(listingOf(record));
        if (listings.back().id != 0)
            came.push_back(listings.back());
    }
    // Gathered before m_listings is replaced, because stays is indexed by the earlier places. A
    // moved record that find missed lands in both left and came, and followChanges cancels the
    // pair out.
    std::vector<Listing> left;
    for (std::size_t i = 0; i < m_listings.size(); ++i)
        if (!stays[i] && m_listings[i].id != 0)
            left.push_back(m_listings[i]);

    m_spareListings = std::exchange(m_listings, std::move(listings));
    m_list = list;
    // A window listed twice, before or now, makes the records' order matter: the first record's process
    // counts. Rare enough to read the whole list then.
    if (m_repeats || repeatsAWindow(left, came))
        return readAnew();
    return followChanges(left, came);
}

std::optional<std::int32_t> ListedWindows::processOf(std::uint32_t id) const {
    const auto it = m_windows.find(id);
    if (it == m_windows.end())
        return std::nullopt;
    return it->second;
}

ListedWindows::Listing ListedWindows::listingOf(const Value& record) {
    const auto number = record[WindowKeys::number].asInteger();
    // Zero is refused because id 0 marks an unusable record, and larger numbers because the cast
    // would wrap: 4294967296 would become 0.
    if (!number || *number <= 0 || *number > std::numeric_limits<std::uint32_t>::max())
        return {};
    const auto pid = record[WindowKeys::ownerPid].asInteger();
    return {static_cast<std::uint32_t>(*number), pid ? static_cast<std::int32_t>(*pid) : 0};
}

bool ListedWindows::repeatsAWindow(const std::vector<Listing>& left, const std::vector<Listing>& came) const {
    std::vector<std::uint32_t> cameIDs;
    cameIDs.reserve(came.size());
    for (const Listing& c : came)
        cameIDs.push_back(c.id);
    std::sort(cameIDs.begin(), cameIDs.end());
    if (std::adjacent_find(cameIDs.begin(), cameIDs.end()) != cameIDs.end())
        return true;
    // Each window was listed once before: one that came is listed twice unless its earlier record left.
    std::vector<std::uint32_t> leftIDs;
    leftIDs.reserve(left.size());
    for (const Listing& l : left)
        leftIDs.push_back(l.id);
    std::sort(leftIDs.begin(), leftIDs.end());
    // With windows 5 and 7 listed, 7 and 9 came and 7 left: 7 is excused by its earlier record and
    // 9 is new, so nothing repeats. Had 7 not left, it would now be listed twice.
    return std::any_of(cameIDs.begin(), cameIDs.end(), [&](std::uint32_t id) {
        return m_windows.count(id) > 0 && !std::binary_search(leftIDs.begin(), leftIDs.end(), id);
    });
}

std::vector<std::uint32_t> ListedWindows::followChanges(const std::vector<Listing>& left,
                                                        const std::vector<Listing>& came) {
    // Erasing must come first, since emplace keeps an existing entry. If window 7 passes from
    // process 40 to 52, its old entry goes, 52 is stored, and the last loop reports 7 because 52
    // differs from 40. A record renewed with the same process is not reported.
    for (const Listing& l : left) {
        m_windows.erase(l.id);
        m_numbers.erase(l.id);
    }
    for (const Listing& c : came) {
        m_windows.emplace(c.id, c.pid);
        m_numbers.insert(c.id);
    }
    std::vector<std::uint32_t> gone;
    for (const Listing& l : left)
        if (processOf(l.id) != l.pid)
            gone.push_back(l.id);
    return gone;
}

std::vector<std::uint32_t> ListedWindows::readAnew() {
    std::unordered_map<std::uint32_t, std::int32_t> windows;
    windows.reserve(m_listings.size());
    std::size_t usable = 0;
    for (const Listing& listing : m_listings) {
        if (listing.id == 0)
            continue;
        ++usable;
        // emplace ignores a number already present, so the first record's process stands.
        windows.emplace(listing.id, listing.pid);
    }
    std::vector<std::uint32_t> gone;
    for (const auto& [id, pid] : m_windows) {
        const auto now = windows.find(id);
        if (now == windows.end() || now->second != pid)
            gone.push_back(id);
    }
    // Usable records 4, 4 and 9 give three records but two keys, so the next changed list is read
    // whole too. Once the numbers are distinct again, follow returns to working from the changes.
    m_repeats = windows.size() != usable;
    m_windows = std::move(windows);
    m_numbers.clear();
    for (const auto& entry : m_windows)
        m_numbers.insert(entry.first);
    return gone;
}

} // namespace nokto
