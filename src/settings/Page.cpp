// The settings window's pages and the page each step of the guided tour shows.
#include "settings/Page.h"

#include <array>

namespace nokto {

namespace {

struct PageEntry {
    Page page;
    std::string_view raw;
    std::string_view title;
};

// Rows must stand in the order of the Page enumerators, because entryOf uses the value as an
// index: Page::lit is 4 and takes the fifth row. A page added in the middle of the enum needs its
// row at the same place.
constexpr std::array pages = {
    PageEntry{Page::home, "home", "Nokto"},          PageEntry{Page::work, "work", "Work Focus"},
    PageEntry{Page::custom, "custom", "Custom"},     PageEntry{Page::follow, "follow", "Follow the mouse"},
    PageEntry{Page::lit, "lit", "What stays lit"},   PageEntry{Page::effects, "effects", "Going dark"},
    PageEntry{Page::alerts, "alerts", "Alerts"},     PageEntry{Page::more, "more", "More"},
    PageEntry{Page::onboarding, "onboarding", "Welcome"},
};

// The index is not range-checked, so the page must be a declared enumerator with a row above.
const PageEntry& entryOf(Page page) { return pages[static_cast<std::size_t>(page)]; }

} // namespace

std::string_view rawValue(Page page) { return entryOf(page).raw; }

// The match is exact and case-sensitive: "lit" gives Page::lit, while "Lit" or an empty text gives
// none.
std::optional<Page> pageFromRaw(std::string_view raw) {
    for (const PageEntry& entry : pages)
        if (entry.raw == raw)
            return entry.page;
    return std::nullopt;
}

std::string_view pageTitle(Page page) { return entryOf(page).title; }

Page pageForStep(GuidedTourStep step) {
    switch (step) {
    case GuidedTourStep::work:
        return Page::work;
    case GuidedTourStep::follow:
        return Page::follow;
    case GuidedTourStep::custom:
        return Page::custom;
    case GuidedTourStep::video:
        return Page::lit;
    case GuidedTourStep::center:
    case GuidedTourStep::shortcuts:
        return Page::more;
    // These steps have no page of their own and fall through to home below.
    case GuidedTourStep::screens:
    case GuidedTourStep::blackout:
    case GuidedTourStep::away:
    case GuidedTourStep::finish:
        break;
    }
    return Page::home;
}

std::string_view stepName(GuidedTourStep step) {
    // Same order as GuidedTourStep, indexed by value: center is 7 and gives "center". A new step
    // needs its name here and the array size raised.
    static constexpr std::array<std::string_view, 10> names = {
        "screens", "blackout", "away", "work", "follow", "custom", "video", "center", "shortcuts", "finish"};
    return names[static_cast<std::size_t>(step)];
}

} // namespace nokto
