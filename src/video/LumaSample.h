#pragma once

#include "platform/WindowList.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace nokto {

// A small lightness map of a video picture: one byte a sample point, rows top to bottom. Flat grey stays
// its grey level; coloured points read as 255, so they never pass for a bar.
struct LumaSample {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
};

// The largest side of a sample; bigger captures are sampled down to it.
inline constexpr int maxLumaSide = 512;

// The lightness of one premultiplied pixel.
std::uint8_t lumaOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// The capture sampled down (nearest point, each side on its own) to at most 512 x 512. None for an HDR
// capture, whose bytes do not hold the true levels, or one under 64 pixels either way.
std::optional<LumaSample> lumaSample(const WindowImage& image);

} // namespace nokto
