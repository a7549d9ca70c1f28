#pragma once

#include "platform/WindowList.h"

#include <cstdint>

namespace nokto::test {

// A grey picture of `width` x `height` points with a busy texture, framed by flat grey bars of `bar` points
// at the top and bottom (none when 0), as a player shows a wide film.
inline WindowImage letterboxedPicture(int width, int height, int bar, std::uint8_t barGrey = 40) {
    WindowImage image;
    image.width = width;
    image.height = height;
    image.rgba.resize(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool inBar = y < bar || y >= height - bar;
            const auto v = std::uint8_t(inBar ? barGrey : 60 + (x * 37 + y * 91) % 128);
            std::uint8_t* p = image.rgba.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    return image;
}

} // namespace nokto::test
