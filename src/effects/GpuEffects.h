#pragma once

// The wake and black-out effects (src/effects/): their frames drawn on the CPU (cairo) or the GPU, the
// renderer and its surfaces. `GpuEffects` is what the hub asks of it; the views that show the effects are in
// src/effects/view/, and src/program/Composition.cpp composes the renderer.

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
