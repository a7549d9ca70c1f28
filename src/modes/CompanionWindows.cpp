/*
 * Decides which windows stay lit together with a lit window, and remembers those decisions between
 * scenes. addCompanionWindows links newly appeared browser windows, repeats the pair test until no
 * more windows join, and then records the listed windows as anchors. That recording has to come
 * last, because a window already anchored no longer counts as new. The pair test goes through
 * layer and size gates, then stored links and pairs, then overlap; a pair it stores makes later
 * overlap tests more lenient.
 */
#include "modes/CompanionWindows.h"

#include "scene/PanelRule.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace nokto {

namespace {

double midXDistance(const WindowInfo& a, const WindowInfo& b) { return std::fabs(a.bounds.midX() - b.bounds.midX()); }

} // namespace

bool CompanionWindows::isBrowserOwner(const std::string& owner) {
    // The other desktop's browsers, then the window classes of Linux browsers.
    static constexpr std::array<std::string_view, 26> browsers{
        "Google Chrome", "Google Chrome Canary", "Chromium", "Safari", "Safari Technology Preview", "Arc",
        "Brave Browser", "Microsoft Edge", "Firefox", "Firefox Developer Edition", "Nightly", "Vivaldi", "Opera",
        "Orion", "Zen Browser", "Google-chrome", "chromium", "Chromium-browser", "firefox", "firefox-esr",
        "Firefox-esr", "Brave-browser", "Microsoft-edge", "Vivaldi-stable", "zen", "librewolf"};
    // Names are matched with their case, hence the several spellings; the last test accepts any
    // owner that begins with "Safari".
    return std::find(browsers.begin(), browsers.end(), owner) != browsers.end() || owner.rfind("Safari", 0) == 0;
}

bool CompanionWindows::isBrowserSideWindow(const WindowInfo& c, const WindowInfo& l) {
    if (c.id == l.id || c.layer != 0 || l.layer != 0 || c.pid != l.pid || !isBrowserOwner(c.owner))
        return false;
    const WindowRect& C = c.bounds;
    const WindowRect& L = l.bounds;
    // Written as a negation so that an area that is not a number is refused as well.
    if (!(C.area() > 0) || !(L.area() > 0))
        return false;
    // The shape must be clearly upright: at 480 wide the height has to exceed 600.
    if (C.width < 400 || C.width > 595 || C.height < 500 || C.height > 920 || !(1.25 * C.width < C.height))
        return false;
    // A 500 x 800 window passes beside one of 1400 x 1100, where the height limit is 825, but not
    // beside one 1000 high, where it is 750.
    if (C.area() > 0.55 * L.area() || C.width > 0.65 * L.width || C.height > 0.75 * L.height)
        return false;
    // This goes negative when the two are apart vertically, which fails the next test.
    const double overlap = std::min(C.maxY(), L.maxY()) - std::max(C.minY(), L.minY());
    if (overlap < 0.98 * C.height)
        return false;
    // Zero when the windows overlap horizontally, else the distance between the facing edges on
    // either side.
    const double gap = std::max({C.minX() - L.maxX(), L.minX() - C.maxX(), 0.0});
    return gap <= 750;
}

bool CompanionWindows::admitted(const WindowInfo& c, const WindowInfo& l, bool panel) const {
    // A window of another process gets in only as a system panel.
    if (c.pid != l.pid)
        return panel && c.layer >= 0 && c.layer <= 24;
    // In the same process, layers 8 to 20 pass outright, 21 to 24 only for a panel, and higher
    // ones never.
    if (c.layer >= 8)
        return c.layer < 21 || (panel && c.layer <= 24);
    if (c.layer >= 1) {
        const bool centred = midXDistance(c, l) <= 12;
        const bool panelSized = c.bounds.width >= 200 && c.bounds.width <= 420 && c.bounds.height <= 560;
        return panel || centred || (panelSized && c.bounds.width <= c.bounds.height);
    }
    // Negative layers end here and are refused.
    return c.layer == 0;
}

bool CompanionWindows::linkedCompanion(const WindowInfo& c, const WindowInfo& l, std::uint32_t owner) const {
    // A link is exclusive: a linked window is not a companion of any window but its owner.
    if (owner != l.id)
        return false;
    if (isBrowserSideWindow(c, l))
        return true;
    // The area limit is relative: a 700 x 900 window needs an owner of at least 900000 square
    // points.
    return c.pid == l.pid && c.layer == 0 && c.bounds.width <= 760 && c.bounds.height <= 1080 &&
           c.bounds.area() <= 0.7 * l.bounds.area();
}

// Steps 6 to 12 of the test: sheets, wide bands, loose and remembered overlaps, contained windows and
// browser side windows. `recordIt` tells whether a true answer is one to remember.
bool CompanionWindows::overlapCompanion(const WindowInfo& c, const WindowInfo& l, bool loose, bool& recordIt) const {
    const WindowRect& C = c.bounds;
    const WindowRect& L = l.bounds;
    const auto I = intersection(C, L);
    if (!I)
        return false;
    // Set ahead of the tests; only the branch for an already remembered pair clears it.
    recordIt = true;
    const double smaller = std::min(C.area(), L.area());
    const double midX = midXDistance(c, l);
    if (C.area() <= 0.95 * L.area() && I->area() >= 0.9 * C.area() && midX <= 4)
        return true; // a sheet
    if (midX <= 12 && C.width > L.width && C.height <= 0.92 * L.height && I->height >= 0.9 * C.height &&
        I->width >= 0.9 * L.width)
        return true; // a wide band over the window
    // A 400 x 300 panel over a larger window needs 30000 square points of overlap, such as 200 x
    // 150.
    if (loose && I->width >= 24 && I->height >= 24 && I->area() >= smaller / 4)
        return true;
    // A pair that once passed needs only this quarter overlap, even for a layer-0 window that the
    // loose test above leaves out.
    if (m_pairs.count(pairKey(c.id, l.id)) && I->area() >= smaller / 4) {
        recordIt = false;
        return true;
    }
    if (C.area() <= 0.55 * L.area() && I->area() >= 0.98 * C.area() && C.width <= 0.92 * L.width &&
        C.height <= 0.8 * L.height)
        return true; // contained
    // A side window with no overlap has already been refused above; it can pass only through a
    // stored link or pair.
    if (I->width < 0.75 * C.width)
        return false;
    return isBrowserSideWindow(c, l);
}

bool CompanionWindows::isCompanionWindow(const WindowInfo& c, const WindowInfo& l, CompanionRecord record) {
    if (c.id == l.id || l.layer != 0)
        return false;
    const bool panel = isSystemPanelOwner(c.owner);
    if (!admitted(c, l, panel))
        return false;
    const bool loose = panel || c.layer != 0;
    if (!(c.bounds.area() > 0) || !(l.bounds.area() > 0))
        return false;
    // For a linked window this answer is final: a refusal does not go on to the overlap tests.
    if (const auto owner = m_owners.find(c.id); owner != m_owners.end())
        return linkedCompanion(c, l, owner->second);
    // A remembered side window counts even when it stands apart from the lit one.
    if (m_pairs.count(pairKey(c.id, l.id)) && isBrowserSideWindow(c, l))
        return true;
    bool recordIt = false;
    if (!overlapCompanion(c, l, loose, recordIt))
        return false;
    if (recordIt && record == CompanionRecord::yes)
        m_pairs.insert(pairKey(c.id, l.id));
    return true;
}

void CompanionWindows::recordFamilyLink(std::uint32_t companion, std::uint32_t owner) {
    if (companion == owner)
        return;
    // A new link replaces the earlier owner, but the pair with that owner stays until prune
    // removes it.
    m_owners[companion] = owner;
    m_pairs.insert(pairKey(companion, owner));
}

void CompanionWindows::rememberAnchorWindows(const std::vector<WindowInfo>& windows) {
    for (const WindowInfo& w : windows)
        m_anchors.insert(w.id);
}

// A browser window that appeared since the last call, the front layer-0 window of its process, is linked to
// an older lit window of the same process when it is that window's side window.
void CompanionWindows::linkNewBrowserWindows(const std::set<std::uint32_t>& lit, const std::vector<WindowInfo>& windows) {
    std::set<std::int32_t> processesMet;
    for (const WindowInfo& p : windows) {
        // Only the first layer-0 window of each process goes on, which is the frontmost as the
        // list runs front first.
        if (p.layer != 0 || !processesMet.insert(p.pid).second)
            continue;
        if (lit.count(p.id) || m_anchors.count(p.id) || m_owners.count(p.id))
            continue;
        for (const WindowInfo& q : windows) {
            // The owner has to be lit and seen in an earlier call, so two windows that appear
            // together are not linked.
            if (q.layer != 0 || q.pid != p.pid || q.id == p.id || !lit.count(q.id) || !m_anchors.count(q.id))
                continue;
            if (isBrowserSideWindow(p, q)) {
                recordFamilyLink(p.id, q.id);
                break;
            }
        }
    }
}

std::vector<WindowInfo> CompanionWindows::addCompanionWindows(const std::set<std::uint32_t>& lit,
                                                              const std::vector<WindowInfo>& windows) {
    std::vector<WindowInfo> result;
    if (lit.empty() || windows.size() < 2) {
        // Recorded even without any work to do, so that the next call can tell which windows are
        // new.
        rememberAnchorWindows(windows);
        return result;
    }
    linkNewBrowserWindows(lit, windows);
    std::set<std::uint32_t> working = lit;
    // Companions join the working set and can bring in others, so passes repeat. Each further pass
    // requires a newly joined window, which bounds the loop by the list's length.
    for (bool added = true; added;) {
        added = false;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            for (std::size_t j = i + 1; j < windows.size(); ++j) {
                const bool frontIn = working.count(windows[i].id);
                const bool backIn = working.count(windows[j].id);
                // Pairs with neither window lit are still tested, as a match ends the search for
                // the front window, but they are not stored.
                const auto record = frontIn || backIn ? CompanionRecord::yes : CompanionRecord::no;
                if (!isCompanionWindow(windows[i], windows[j], record))
                    continue;
                // Joining works both ways: a lit sheet brings in the window behind it, just as a
                // lit window brings in its sheet.
                if (frontIn != backIn) {
                    const WindowInfo& joining = frontIn ? windows[j] : windows[i];
                    working.insert(joining.id);
                    result.push_back(joining);
                    added = true;
                }
                // The front window belongs to the nearest window behind that accepts it, and is
                // not tried against those further back.
                break;
            }
        }
    }
    rememberAnchorWindows(windows);
    return result;
}

void CompanionWindows::prune(const std::unordered_set<std::uint32_t>& listed) {
    std::erase_if(m_anchors, [&](std::uint32_t id) { return !listed.count(id); });
    // A link needs both ends, so losing either window drops it.
    std::erase_if(m_owners, [&](const auto& e) { return !listed.count(e.first) || !listed.count(e.second); });
    std::erase_if(m_pairs, [&](std::uint64_t key) {
        // Undoes pairKey: the companion is in the upper 32 bits and the lit window in the lower
        // 32.
        return !listed.count(std::uint32_t(key >> 32)) || !listed.count(std::uint32_t(key & 0xffffffffu));
    });
}

} // namespace nokto
