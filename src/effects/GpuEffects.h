#pragma once

#include "platform/Geometry.h"

#include <vector>

namespace nokto {

// What the hub asks of the GPU effect renderer. `NoGpuEffects` renders on the CPU only.
class GpuEffects {
public:
    virtual ~GpuEffects() = default;

    // Makes the effect surfaces of each screen ahead of the first black-out, at these pixel sizes.
    virtual void prewarmEffectSurfaces(const std::vector<Size>& pixelSizes) = 0;
};

class NoGpuEffects : public GpuEffects {
public:
    void prewarmEffectSurfaces(const std::vector<Size>&) override {}
};

} // namespace nokto
