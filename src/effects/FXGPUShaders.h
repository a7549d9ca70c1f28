#pragma once

#include "common/FXGPUKind.h"
#include "platform/GpuDevice.h"

namespace nokto {

// The programs of the GPU effects, as GLSL 3.30 source compiled at run time: the screen pass that draws
// an effect over the whole target (one program a kind), and the instanced pass of small quads that draws the specks of snap
// (blended over) and the embers of burn (added).
namespace fxshaders {

GpuProgramSource screenPass(FXGPUKind kind);
GpuProgramSource particles();

// Instances of the particle pass.
inline constexpr int snapInstances = 18000;
inline constexpr int burnInstances = 4500;

} // namespace fxshaders

} // namespace nokto
