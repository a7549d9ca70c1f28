#pragma once

#include "platform/Value.h"
#include "scene/Windows.h"

#include <memory>
#include <utility>
#include <vector>

namespace nokto {

// The last read of the window list, handed out again while nothing it was read from has changed: the same
// list (the desktop keeps its list and hands out the same records until something changes), the same
// screens, the same windows of our own and the same answers from the running apps (whether a screen-sized
// window's app is a system agent; only those apps are asked again). The black reads its scene twenty times
// a second and the list mostly stays as it was, so most reads cost a comparison instead of a walk over every
// record. The snapshot is handed out shared and never changed afterwards, so a reuse copies nothing.
class WindowsReadMemo {
public:
    std::shared_ptr<const Windows::Snapshot> read(const Windows::Context& context, const Value& list);

private:
    bool holds(const Windows::Context& context, const Value& list, const std::vector<WindowRect>& screens) const;
    bool appsAnswerAlike(const Windows::Context& context) const;

    Value m_list; // kept so its records stay alive and their identity stays theirs
    pid_t m_ownPid = 0;
    std::unordered_set<std::uint32_t> m_ownWindowNumbers;
    std::vector<WindowRect> m_screens;
    const Workspace* m_workspace = nullptr;
    std::vector<std::pair<pid_t, bool>> m_appAnswers;
    std::shared_ptr<const Windows::Snapshot> m_snapshot;
};

} // namespace nokto
