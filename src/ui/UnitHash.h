#pragma once

namespace nokto {

// The fixed pseudo-random value of the sky, the orb's grain and the films: the fractional part of
// sin(n × 12.9898) × 43758.5453, taken towards minus infinity so that it lies in [0, 1). The same n always
// gives the same value, so drawings built from it never flicker.
double unitHash(long long n);

} // namespace nokto
