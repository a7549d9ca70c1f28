#pragma once

#include "platform/Geometry.h"
#include "platform/Platform.h"
#include "scene/Windows.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

// One window the "Pick your windows" picker offers.
struct PickerItem {
    std::uint32_t id = 0;
    std::string app;   // the running app's name, else the window's owner name
    std::string title; // the window's title, else empty
    Rect frame;        // screen coordinates
    std::string appId;    // the running app's identifier, else empty
    std::string iconPath; // the app's icon file, else empty (the view then shows the app's initial)
    friend bool operator==(const PickerItem&, const PickerItem&) = default;
};

// The icon file of an app by its identifier, as the installed-app scan found it; none when unknown.
using AppIconLookup = std::function<std::optional<std::string>(const std::string& appId)>;

struct PickerScreen {
    std::string name;
    Rect frame;
    friend bool operator==(const PickerScreen&, const PickerScreen&) = default;
};

// What the window picker shows: its windows back to front (the map draws them in this order, the list the
// other way round), every screen, and the caption naming what it was opened for.
struct PickerModel {
    std::vector<PickerItem> items;
    std::vector<PickerScreen> screens;
    std::optional<std::string> context;
};

// The floating windows of other apps worth offering: above layer 0, at least 160 by 90, not a panel owner's
// and not the size of a screen.
std::vector<WindowInfo> floatingPickerWindows(const Windows::Context& context, const Value& records);

// The windows offered: floating ones first, then the ordinary windows of one snapshot; each window number
// once (its first entry decides), our own app's windows left out; built back to front, each with its app's
// icon where `iconFor` knows it.
std::vector<PickerItem> pickerItems(const Platform& platform, const Windows::Context& context,
                                    const AppIconLookup& iconFor);

// Gives the items without an icon their app's icon where `iconFor` knows it now; whether any item changed.
bool fillPickerIcons(std::vector<PickerItem>& items, const AppIconLookup& iconFor);

// The items whose app, or failing that title, holds the search text (trimmed; none: every item), ignoring
// case, in item order.
std::vector<PickerItem> filteredItems(const std::vector<PickerItem>& items, const std::string& search);

// Texts of the picker, in the language given.
std::string pinSummaryText(std::size_t pinned, std::size_t saved, const std::string& language);
std::optional<std::string> savedChoicesText(std::size_t saved, const std::string& language);
std::string emptyListText(bool modelHasItems, const std::string& search, const std::string& language);
std::string pinSwitchTitle(const std::string& app, const std::string& title, const std::string& language);

} // namespace nokto
