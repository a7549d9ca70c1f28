// The "Pick your windows" picker's data: the windows offered, their order, the search and the pin texts.
#include "modes/WindowPickerModel.h"

#include "common/AsciiCase.h"
#include "common/Localization.h"
#include "modes/PickerOffer.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace nokto {

namespace {

// Removes whitespace at both ends and keeps it inside the text, so "  a b " becomes "a b". Text of
// whitespace alone comes back empty, which the search treats as no search.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string::npos)
        return "";
    // A non-blank character was found above, so this search succeeds too and needs no check of its
    // own.
    const auto last = text.find_last_not_of(" \t\n\r\f\v");
    return text.substr(first, last - first + 1);
}

} // namespace

std::vector<WindowInfo> floatingPickerWindows(const Windows::Context& context, const Value& records) {
    std::vector<WindowInfo> out;
    const Value::Array* list = records.asArray();
    if (!list || !context.screens)
        return out;
    const std::vector<ScreenInfo> screens = context.screens->screens();
    for (const Value& record : *list) {
        const auto w = Windows::windowInfo(context, record, std::nullopt, 120, 90);
        if (!w || w->layer < 1 || w->bounds.width < 160 || w->bounds.height < 90 || Windows::isPanelOwner(w->owner))
            continue;
        // Only sizes are compared, not positions, and each side may differ by less than 2. On a
        // 1920 by 1080 screen a 1919 by 1079 window is left out, while a 1900 by 1080 one stays.
        const bool screenSized = std::any_of(screens.begin(), screens.end(), [&](const ScreenInfo& s) {
            return std::abs(w->bounds.width - s.frame.width) < 2 && std::abs(w->bounds.height - s.frame.height) < 2;
        });
        if (!screenSized)
            out.push_back(*w);
    }
    return out;
}

// Joins the floating windows with those of the snapshot, drops repeats and windows the pickers do
// not offer, then turns the list round and looks up names, titles and icons for what is left. The
// floating windows come first because the first entry for a number is the one kept.
std::vector<PickerItem> pickerItems(const Platform& platform, const Windows::Context& context,
                                    const AppIconLookup& iconFor) {
    std::vector<WindowInfo> joined = floatingPickerWindows(context, platform.windowList.onScreenWindows());
    const Value records = platform.windowList.onScreenWindows();
    if (const Value::Array* list = records.asArray()) {
        const Windows::Snapshot snapshot = Windows::readSnapshot(context, *list, std::nullopt);
        joined.insert(joined.end(), snapshot.windows.begin(), snapshot.windows.end());
    }
    std::set<std::uint32_t> seen;
    std::vector<WindowInfo> kept;
    for (const WindowInfo& w : joined) {
        // The number is noted before the offer check, so a window refused at its first entry is
        // not reconsidered at a later one.
        if (!seen.insert(w.id).second)
            continue;
        if (!pickersOffer(w, platform.workspace))
            continue;
        kept.push_back(w);
    }
    const double H = firstScreenHeight(platform.screens.screens());
    std::vector<PickerItem> items;
    // Walking backwards gives the back-to-front order the map paints in. With floating windows F1,
    // F2 and ordinary ones W1, W2, the items come out as W2, W1, F2, F1, so F1 is painted last, on
    // top.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        PickerItem item;
        item.id = it->id;
        item.app = it->owner;
        item.frame = toScreen(it->bounds, H);
        if (const auto app = platform.workspace.app(it->pid)) {
            if (!app->name.empty())
                item.app = app->name;
            item.appId = app->bundleId;
        }
        // The title comes from a separate read of this one window. If that read gives no record or
        // no name, the title stays empty and the item is still offered.
        const Value record = platform.windowList.windowRecord(it->id);
        if (const Value::Array* list = record.asArray(); list && !list->empty())
            item.title = list->front()[WindowKeys::name].asString().value_or("");
        items.push_back(std::move(item));
    }
    // Icons are looked up by appId, so this has to follow the loop that sets it.
    fillPickerIcons(items, iconFor);
    return items;
}

bool fillPickerIcons(std::vector<PickerItem>& items, const AppIconLookup& iconFor) {
    if (!iconFor)
        return false;
    bool changed = false;
    for (PickerItem& item : items) {
        // Items that already have an icon are not looked up again, which lets this run repeatedly
        // on the same list.
        if (!item.iconPath.empty() || item.appId.empty())
            continue;
        // An empty path counts as not found, so the item stays open to a later call.
        if (const std::optional<std::string> path = iconFor(item.appId); path && !path->empty()) {
            item.iconPath = *path;
            changed = true;
        }
    }
    return changed;
}

// Matches the search anywhere inside the app name or title. Spaces within the search count: "my
// notes" finds "My Notes 2" but not "MyNotes".
std::vector<PickerItem> filteredItems(const std::vector<PickerItem>& items, const std::string& search) {
    const std::string wanted = asciiLowercase(trimmed(search));
    if (wanted.empty())
        return items;
    std::vector<PickerItem> out;
    for (const PickerItem& item : items)
        if (asciiLowercase(item.app).find(wanted) != std::string::npos ||
            asciiLowercase(item.title).find(wanted) != std::string::npos)
            out.push_back(item);
    return out;
}

// The saved count matters only when nothing is pinned: 0 and 0 give "Nothing pinned yet", 0 and 3
// give "No windows pinned", 2 and 5 give "2 pinned". The number is already in the text handed to
// localized.
std::string pinSummaryText(std::size_t pinned, std::size_t saved, const std::string& language) {
    if (pinned == 0)
        return localized(saved == 0 ? "Nothing pinned yet" : "No windows pinned", language);
    return localized(std::to_string(pinned) + " pinned", language);
}

std::optional<std::string> savedChoicesText(std::size_t saved, const std::string& language) {
    if (saved == 0)
        return std::nullopt;
    return localized(std::to_string(saved) + (saved == 1 ? " saved choice" : " saved choices"), language);
}

// An empty model wins over the search, so the second text appears only when windows exist but none
// match. The search is quoted as typed, untrimmed.
std::string emptyListText(bool modelHasItems, const std::string& search, const std::string& language) {
    if (!modelHasItems)
        return localized("No windows on screen.", language);
    return localized("No window matches \u201c" + search + "\u201d.", language);
}

std::string pinSwitchTitle(const std::string& app, const std::string& title, const std::string& language) {
    return localized(title.empty() ? "Keep " + app + " lit" : "Keep " + app + ", " + title + ", lit", language);
}

} // namespace nokto
