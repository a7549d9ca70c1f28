#pragma once

#include "common/WindowInfo.h"

#include <cstdint>
#include <map>
#include <set>
#include <unordered_set>
#include <vector>

namespace nokto {

// Whether the first record of a pair stores the decision it came to.
enum class CompanionRecord { no, yes };

// The companion rule: a lit window's sheets, panels, pop-overs, system prompts over it and a browser's
// narrow side window stay lit with it. Three tables give the rule memory from one scene to the next: the
// browser windows linked to their owner window, the pairs that once passed, and the windows already seen
// (only those can anchor a browser window that appears later). They live as long as the program and shrink
// only when `prune` drops windows that left the list.
class CompanionWindows {
public:
    bool isCompanionWindow(const WindowInfo& candidate, const WindowInfo& lit, CompanionRecord record);
    // The companions to light besides the lit windows, found in `windows` (front first), in the order found.
    std::vector<WindowInfo> addCompanionWindows(const std::set<std::uint32_t>& lit,
                                                const std::vector<WindowInfo>& windows);
    static bool isBrowserSideWindow(const WindowInfo& candidate, const WindowInfo& lit);
    static bool isBrowserOwner(const std::string& owner);
    void recordFamilyLink(std::uint32_t companion, std::uint32_t owner);
    void rememberAnchorWindows(const std::vector<WindowInfo>& windows);
    // Keeps only what concerns listed windows.
    void prune(const std::unordered_set<std::uint32_t>& listed);

    const std::map<std::uint32_t, std::uint32_t>& owners() const { return m_owners; }
    bool remembersPair(std::uint32_t companion, std::uint32_t lit) const { return m_pairs.count(pairKey(companion, lit)); }
    bool isAnchor(std::uint32_t window) const { return m_anchors.count(window); }

private:
    static std::uint64_t pairKey(std::uint32_t companion, std::uint32_t lit) {
        return (std::uint64_t(companion) << 32) | lit;
    }
    bool admitted(const WindowInfo& c, const WindowInfo& l, bool panel) const;
    bool linkedCompanion(const WindowInfo& c, const WindowInfo& l, std::uint32_t owner) const;
    bool overlapCompanion(const WindowInfo& c, const WindowInfo& l, bool loose, bool& recordIt) const;
    void linkNewBrowserWindows(const std::set<std::uint32_t>& lit, const std::vector<WindowInfo>& windows);

    std::map<std::uint32_t, std::uint32_t> m_owners;
    std::unordered_set<std::uint64_t> m_pairs;
    std::unordered_set<std::uint32_t> m_anchors;
};

} // namespace nokto
