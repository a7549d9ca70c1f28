/*
 * Keeps one filtered window list together with copies of the inputs it came from; a find that
 * fails is meant to be followed by keep, which replaces both.
 */
#include "scene/SceneWindowsMemo.h"

namespace nokto {

const std::vector<WindowInfo>* SceneWindowsMemo::find(const Inputs& inputs) const {
    // The null test keeps an unfilled memo from matching a null scene.
    const bool holds = m_scene && inputs.scene == m_scene && inputs.ownPid == m_ownPid &&
                       *inputs.ignoredHUD == m_ignoredHUD && *inputs.pendingHUD == m_pendingHUD &&
                       *inputs.screenOverlays == m_screenOverlays;
    return holds ? &m_windows : nullptr;
}

const std::vector<WindowInfo>& SceneWindowsMemo::keep(const Inputs& inputs, std::vector<WindowInfo> windows) {
    m_scene = inputs.scene;
    m_ownPid = inputs.ownPid;
    m_ignoredHUD = *inputs.ignoredHUD;
    m_pendingHUD = *inputs.pendingHUD;
    m_screenOverlays = *inputs.screenOverlays;
    m_windows = std::move(windows);
    return m_windows;
}

} // namespace nokto
