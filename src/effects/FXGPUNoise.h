#pragma once

#include <cstdint>
#include <vector>

namespace nokto {

// The tileable noise the GPU effects sample for texture and randomness: value-noise lattices made from an
// integer hash, combined into a 256 x 256 RGBA texture whose four channels all tile seamlessly.
namespace fxnoise {

// A period x period square of values in 0...1, row by row.
std::vector<double> lattice(int period, std::uint32_t seed);
// The lattice smoothly interpolated at (u, v) in 0...1, wrapping at the period.
double sample(const std::vector<double>& lattice, int period, double u, double v);
// The texture's bytes: 256 rows of 1,024 bytes, red, green, blue, alpha.
std::vector<std::uint8_t> textureBytes();

inline constexpr int textureSide = 256;

} // namespace fxnoise

} // namespace nokto
