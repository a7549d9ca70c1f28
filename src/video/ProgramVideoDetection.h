#pragma once

#include "video/VideoBarTrimmer.h"
#include "video/VideoDetection.h"

namespace nokto {

// Video detection as the program runs it: the black-bar trimmer measures the bars of lit videos over the
// desktop's window captures. The video finder, the browsers and the window mover still answer neutrally.
class ProgramVideoDetection final : public NoVideoDetection {
public:
    explicit ProgramVideoDetection(VideoBarTrimmer::Services services) : m_trimmer(services) {}

    VideoBarTrimmer* barTrimmer() override { return &m_trimmer; }

private:
    VideoBarTrimmer m_trimmer;
};

} // namespace nokto
