#pragma once

#include "common/FXGPUKind.h"
#include "platform/Geometry.h"

#include <array>
#include <cstdint>

namespace nokto {

// The description of one effect frame for the GPU renderer. Points and rectangles are target pixels with
// the origin at the top-left corner.
struct FXGPUFrameParams {
    FXGPUKind kind = FXGPUKind::fade;
    bool dark = true;
    double progress = 0;
    double elapsed = 0;  // seconds since the effect started
    double duration = 0; // the effect's length in seconds
    Point wake;
    Rect keepRect;
    bool windowTransition = false;
    std::uint32_t reserved = 0;
};

// The 64-byte uniform block every program reads, little-endian: keep rectangle (4 floats), target size,
// wake point, progress clamped to 0...1, elapsed, duration (at least 0.05), a zero float, then the words
// waking, kind, window transition and the reserved word.
std::array<std::uint8_t, 64> fxUniformBlock(const FXGPUFrameParams& params, int targetWidth, int targetHeight);

} // namespace nokto
