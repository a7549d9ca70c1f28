#include "backends/sim/SimScreens.h"

#include <algorithm>

namespace nokto {

SubscriptionId SimScreens::onScreensChanged(std::function<void()> handler) {
    const SubscriptionId id = m_nextId++;
    m_handlers.emplace(id, std::move(handler));
    return id;
}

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
    announce();
    return info.displayNumber;
}

bool SimScreens::updateScreen(const ScreenInfo& info) {
    for (ScreenInfo& screen : m_screens) {
        if (screen.displayNumber == info.displayNumber) {
            screen = completed(info);
            announce();
            return true;
        }
    }
    return false;
}

void SimScreens::removeScreen(std::uint32_t displayNumber) {
    const auto removed = std::erase_if(m_screens, [&](const ScreenInfo& s) { return s.displayNumber == displayNumber; });
    if (removed > 0)
        announce();
}

void SimScreens::setScreens(std::vector<ScreenInfo> screens) {
    m_screens.clear();
    for (ScreenInfo& info : screens)
        m_screens.push_back(completed(std::move(info)));
    announce();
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

void SimScreens::announce() {
    if (m_announcing)
        return;
    m_announcing = true;
    std::weak_ptr<bool> alive = m_alive;
    m_runLoop.post([this, alive] {
        if (alive.expired())
            return;
        m_announcing = false;
        auto handlers = m_handlers;
        for (auto& [id, handler] : handlers) {
            if (m_handlers.count(id))
                handler();
        }
    });
}

} // namespace nokto
