#include "scene/WindowsReadMemo.h"

namespace nokto {

namespace {

constexpr Seconds longestReuse = 1.0;

} // namespace

std::shared_ptr<const Windows::Snapshot> WindowsReadMemo::read(const Windows::Context& context, const Value& list, Seconds now) {
    std::vector<WindowRect> screens = Windows::screenFrames(context, std::nullopt);
    if (holds(context, list, screens, now))
        return m_snapshot;
    m_snapshot = std::make_shared<const Windows::Snapshot>(Windows::readSnapshot(context, *list.asArray(), screens));
    m_list = list;
    m_ownPid = context.ownPid;
    m_ownWindowNumbers = context.ownWindowNumbers;
    m_screens = std::move(screens);
    m_readAt = now;
    return m_snapshot;
}

bool WindowsReadMemo::holds(const Windows::Context& context, const Value& list, const std::vector<WindowRect>& screens,
                            Seconds now) const {
    // The same records are the same array, not an equal one: a list read again is a new array.
    return m_snapshot && list.asArray() == m_list.asArray() && now >= m_readAt && now - m_readAt < longestReuse &&
           context.ownPid == m_ownPid && context.ownWindowNumbers == m_ownWindowNumbers && screens == m_screens;
}

} // namespace nokto
