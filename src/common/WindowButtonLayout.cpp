/*
 * Turns the desktop's button text into two ordered lists, one for each end of the title band. The
 * text is split at its first colon and each half at its commas; unknown names drop out, and a
 * button already placed is not placed again.
 */
#include "common/WindowButtonLayout.h"

#include <algorithm>
#include <optional>
#include <string>

namespace nokto {

namespace {

// Strips spaces only and compares case-sensitively, so "Close" is not recognised.
std::optional<WindowButton> buttonNamed(std::string_view name) {
    while (!name.empty() && name.front() == ' ')
        name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    if (name == "close")
        return WindowButton::close;
    if (name == "maximize")
        return WindowButton::maximize;
    if (name == "minimize")
        return WindowButton::minimize;
    return std::nullopt;
}

// The buttons named in a comma-separated list, each at most once.
void addButtons(std::string_view list, std::vector<WindowButton>& into, const WindowButtonLayout& seen) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const auto button = buttonNamed(list.substr(0, comma));
        const auto shown = [&](const std::vector<WindowButton>& side) {
            return std::find(side.begin(), side.end(), *button) != side.end();
        };
        // The test of button must come first, because shown dereferences it.
        if (button && !shown(seen.leading) && !shown(seen.trailing) && !shown(into))
            into.push_back(*button);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
}

} // namespace

WindowButtonLayout WindowButtonLayout::standard() {
    return {{}, {WindowButton::minimize, WindowButton::maximize, WindowButton::close}};
}

WindowButtonLayout WindowButtonLayout::parse(std::string_view text) {
    // Only a blank text means the standard layout; ":" yields a window without buttons.
    if (text.find_first_not_of(' ') == std::string_view::npos)
        return standard();
    WindowButtonLayout layout;
    const std::size_t colon = text.find(':');
    // The leading half goes first and so wins a duplicate: "close:minimize,close" leaves only
    // minimize trailing. Without a colon, all names are leading.
    addButtons(text.substr(0, colon), layout.leading, layout);
    if (colon != std::string_view::npos)
        addButtons(text.substr(colon + 1), layout.trailing, layout);
    return layout;
}

} // namespace nokto
