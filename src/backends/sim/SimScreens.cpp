/*
 * Holds the list of displays and fills the gaps in each entry before storing it, so a stored
 * display has a number and at least one refresh rate. Adding, updating, removing and replacing all
 * change the list first and then announce it through the shared notice.
 */
#include "backends/sim/SimScreens.h"

#include <algorithm>

namespace nokto {

ScreenInfo SimScreens::completed(ScreenInfo info) {
    if (info.displayNumber == 0)
        info.displayNumber = m_nextDisplay++;
    else
        m_nextDisplay = std::max(m_nextDisplay, info.displayNumber + 1);
    if (info.visibleFrame.isEmpty())
        info.visibleFrame = info.frame;
    if (info.refreshRates.empty())
        info.refreshRates = {info.refreshRate};
    return info;
}

std::uint32_t SimScreens::addScreen(const Rect& frame, std::string name, std::optional<std::string> uuid) {
    ScreenInfo info;
    info.frame = frame;
    info.name = std::move(name);
    info.uuid = std::move(uuid);
    return addScreenInfo(std::move(info));
}

std::uint32_t SimScreens::addScreenInfo(ScreenInfo info) {
    info = completed(std::move(info));
    m_screens.push_back(info);
    m_changes.announce();
    return info.displayNumber;
}

bool SimScreens::updateScreen(const ScreenInfo& info) {
    for (ScreenInfo& screen : m_screens) {
        if (screen.displayNumber == info.displayNumber) {
            // The entry is replaced as a whole, not merged, so an empty visible frame becomes the
            // new frame rather than keeping the old one.
            screen = completed(info);
            m_changes.announce();
            return true;
        }
    }
    return false;
}

void SimScreens::removeScreen(std::uint32_t displayNumber) {
    const auto removed = std::erase_if(m_screens, [&](const ScreenInfo& s) { return s.displayNumber == displayNumber; });
    // An unknown number changes nothing and posts no notice.
    if (removed > 0)
        m_changes.announce();
}

void SimScreens::setScreens(std::vector<ScreenInfo> screens) {
    // The number counter is not reset, so fresh numbers do not repeat those of the displays
    // dropped here.
    m_screens.clear();
    for (ScreenInfo& info : screens)
        m_screens.push_back(completed(std::move(info)));
    m_changes.announce();
}

std::optional<ScreenInfo> SimScreens::screen(std::uint32_t displayNumber) const {
    for (const ScreenInfo& screen : m_screens) {
        if (screen.displayNumber == displayNumber)
            return screen;
    }
    return std::nullopt;
}

Rect SimScreens::desktopBounds() const {
    Rect bounds;
    for (const ScreenInfo& screen : m_screens)
        bounds = unionRect(bounds, screen.frame);
    return bounds;
}

} // namespace nokto
