#include "activity/ActivityMonitoring.h"

namespace nokto {

ActivityMonitoring::ActivityMonitoring(const Platform& platform)
    : m_sampler(platform.processes, platform.runLoop, platform.defaults),
      m_audio(platform.audio, platform.processes, platform.runLoop, platform.clock, platform.windowList),
      m_media(platform.workspace, platform.processes, platform.audio, platform.power, platform.defaults,
              platform.clock, m_audio) {}

bool ActivityMonitoring::inActiveCall(std::int32_t pid) {
    static const MediaResult none;
    return m_media.activeCallPIDs(pid, (m_mediaNow ? *m_mediaNow : none).appPIDs);
}

} // namespace nokto
