#pragma once

#include "common/WindowInfo.h"
#include "scene/Windows.h"

#include <cstdint>
#include <memory>
#include <sys/types.h>
#include <unordered_set>
#include <vector>

namespace nokto {

// A list of windows filtered from one held scene, kept while everything it was filtered by stays the same:
// the scene itself (a snapshot is never changed, so the same one holds the same windows), the program's own
// process and the windows set aside from the scene. The lit parts are gathered more than once a step over
// the same scene; a kept list spares copying every window each time. The inputs are compared on each ask.
class SceneWindowsMemo {
public:
    struct Inputs {
        std::shared_ptr<const Windows::Snapshot> scene;
        pid_t ownPid = 0;
        const std::unordered_set<std::uint32_t>* ignoredHUD = nullptr;
        const std::unordered_set<std::uint32_t>* pendingHUD = nullptr;
        const std::unordered_set<std::uint32_t>* screenOverlays = nullptr;
    };

    // The kept list when it was filtered from these inputs, else nothing.
    const std::vector<WindowInfo>* find(const Inputs& inputs) const;
    const std::vector<WindowInfo>& keep(const Inputs& inputs, std::vector<WindowInfo> windows);

private:
    std::shared_ptr<const Windows::Snapshot> m_scene; // held, so that its address stays its own
    pid_t m_ownPid = 0;
    std::unordered_set<std::uint32_t> m_ignoredHUD;
    std::unordered_set<std::uint32_t> m_pendingHUD;
    std::unordered_set<std::uint32_t> m_screenOverlays;
    std::vector<WindowInfo> m_windows;
};

} // namespace nokto
