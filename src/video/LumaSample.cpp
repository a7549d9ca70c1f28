/*
 * Shrinks a window capture to a small map of lightness bytes by nearest-point sampling: lumaSample
 * refuses unusable captures, works out each source column once, then passes the chosen pixels to
 * lumaOf row by row.
 */
#include "video/LumaSample.h"

#include <algorithm>

namespace nokto {

std::uint8_t lumaOf(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const int high = std::max({r, g, b});
    const int low = std::min({r, g, b});
    // The weights add up to 256, so a grey of 100 gives 25600 and divides back to exactly 100.
    const int y = 54 * r + 183 * g + 19 * b;
    if (high - low >= 53)
        return 255;
    // Very dark pixels take their brightest channel, so a faint tint still counts as light.
    if (high > 13 && y < 3584)
        return std::uint8_t(high);
    return std::uint8_t(y / 256);
}

std::optional<LumaSample> lumaSample(const WindowImage& image) {
    if (image.hdr || image.width < 64 || image.height < 64 ||
        image.rgba.size() < std::size_t(image.width) * std::size_t(image.height) * 4)
        return std::nullopt;
    LumaSample out;
    out.width = std::min(image.width, maxLumaSide);
    out.height = std::min(image.height, maxLumaSide);
    out.bytes.resize(std::size_t(out.width) * std::size_t(out.height));
    std::vector<int> sourceColumn(std::size_t(out.width));
    // The odd numerators aim at the middle of each output cell: 1024 columns cut to 512 read
    // columns 1, 3 and so on up to 1023. The 64-bit product keeps large sizes from overflowing an
    // int.
    for (int x = 0; x < out.width; ++x)
        sourceColumn[std::size_t(x)] = int((std::int64_t(x) * 2 + 1) * image.width / (2 * out.width));
    std::uint8_t* target = out.bytes.data();
    for (int y = 0; y < out.height; ++y) {
        const int sourceRow = int((std::int64_t(y) * 2 + 1) * image.height / (2 * out.height));
        const std::uint8_t* row = image.rgba.data() + std::size_t(sourceRow) * std::size_t(image.width) * 4;
        for (int x = 0; x < out.width; ++x) {
            const std::uint8_t* p = row + std::size_t(sourceColumn[std::size_t(x)]) * 4;
            *target++ = lumaOf(p[0], p[1], p[2]);
        }
    }
    return out;
}

} // namespace nokto
