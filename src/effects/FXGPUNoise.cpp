/*
 * Makes the noise texture on the CPU from fixed seeds, so its bytes come out the same on every
 * run. Seven hashed lattices are filled first, then each texel samples them at its centre and
 * stores one weighted mix per channel.
 */
#include "effects/FXGPUNoise.h"

#include <algorithm>
#include <cmath>

namespace nokto::fxnoise {

std::vector<double> lattice(int period, std::uint32_t seed) {
    std::vector<double> values(std::size_t(period) * std::size_t(period));
    for (int i = 0; i < period; ++i)
        for (int j = 0; j < period; ++j) {
            // Unsigned arithmetic wraps at 32 bits, so overflow here is well defined and part of
            // the hash.
            std::uint32_t h = std::uint32_t(i) * 668265263u - seed * 2048144777u + std::uint32_t(j) * 374761393u;
            h = (h ^ (h >> 13)) * 1274126177u;
            // The shifted part has at most 16 bits, so the result stays within 24 bits and the
            // quotient within 0...1.
            values[std::size_t(i) * std::size_t(period) + std::size_t(j)] =
                double((h & 0xFFFFFFu) ^ (h >> 16)) / 16777215.0;
        }
    return values;
}

double sample(const std::vector<double>& values, int period, double u, double v) {
    const double X = u * period;
    const double Y = v * period;
    // At u = 1 and period 16, X is 16 and the index wraps to 0. Coordinates must not be negative,
    // as % keeps the sign.
    const int ix = int(std::floor(X)) % period;
    const int iy = int(std::floor(Y)) % period;
    const int ix1 = (ix + 1) % period;
    const int iy1 = (iy + 1) % period;
    auto at = [&](int row, int column) { return values[std::size_t(row) * std::size_t(period) + std::size_t(column)]; };
    // Rows are the first index, so (ix, iy) reads row ix, column iy.
    const double a = at(ix, iy), b = at(ix1, iy), c = at(ix, iy1), d = at(ix1, iy1);
    // The curve is flat at 0 and 1, which hides creases along the lattice lines.
    auto smooth = [](double x) { return x * x * (3 - 2 * x); };
    const double fx = smooth(X - std::floor(X));
    const double fy = smooth(Y - std::floor(Y));
    return (1 - fy) * (a + fx * (b - a)) + fy * (c + fx * (d - c));
}

std::vector<std::uint8_t> textureBytes() {
    struct Layer {
        int period;
        std::uint32_t seed;
        std::vector<double> values;
    };
    Layer L[7] = {{16, 11, {}}, {16, 29, {}}, {32, 53, {}}, {16, 71, {}}, {32, 97, {}}, {64, 131, {}}, {32, 163, {}}};
    for (Layer& layer : L)
        layer.values = lattice(layer.period, layer.seed);
    auto s = [&](int k, double u, double v) { return sample(L[k].values, L[k].period, u, v); };
    auto byte = [](double x) { return std::uint8_t(std::clamp(std::lround(x * 255), 0L, 255L)); };

    std::vector<std::uint8_t> bytes(std::size_t(textureSide) * textureSide * 4);
    for (int r = 0; r < textureSide; ++r)
        for (int c = 0; c < textureSide; ++c) {
            const double u = (c + 0.5) / textureSide;
            const double v = (r + 0.5) / textureSide;
            std::uint8_t* px = &bytes[(std::size_t(r) * textureSide + std::size_t(c)) * 4];
            px[0] = byte(s(0, u, v));
            // Dividing by the sum of the weights, 0.5 + 0.25, brings the mix back to 0...1.
            px[1] = byte((0.5 * s(1, u, v) + 0.25 * s(2, u, v)) / 0.75);
            px[2] = byte((0.5 * s(3, u, v) + 0.25 * s(4, u, v) + 0.125 * s(5, u, v)) / 0.875);
            px[3] = byte(s(6, u, v));
        }
    return bytes;
}

} // namespace nokto::fxnoise
