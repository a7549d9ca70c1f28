/*
 * Stands in for a tray icon: popUpMenu stores the menu the program builds at that moment, and
 * choose searches that stored menu, so one must have been opened first.
 */
#include "backends/sim/SimStatusBarItem.h"

namespace nokto {

namespace {

const MenuItem* findItem(const Menu& menu, const std::string& title) {
    for (const MenuItem& item : menu) {
        if (!item.separator && item.title == title)
            return &item;
        if (const MenuItem* inner = findItem(item.submenu, title))
            return inner;
    }
    return nullptr;
}

} // namespace

void SimStatusBarItem::popUpMenu() {
    if (!isVisible())
        return;
    m_openedMenu = buildMenu();
    ++m_menuOpenings;
}

std::optional<Rect> SimStatusBarItem::rectangle() const { return isVisible() ? m_rect : std::nullopt; }

void SimStatusBarItem::click(StatusClickButton button, std::uint32_t modifiers) {
    if (isVisible() && m_onClick)
        m_onClick(StatusItemClick{button, modifiers});
}

bool SimStatusBarItem::choose(const std::string& title) {
    const MenuItem* item = findItem(m_openedMenu, title);
    if (!item || !item->action)
        return false;
    // Runs from a copy, since the action may open the menu again and replace m_openedMenu, which
    // owns the item.
    auto action = item->action;
    action();
    return true;
}

} // namespace nokto
