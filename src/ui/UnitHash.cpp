#include "ui/UnitHash.h"

#include <cmath>

namespace nokto {

double unitHash(long long n) {
    const double x = std::sin(static_cast<double>(n) * 12.9898) * 43758.5453;
    const double f = x - std::floor(x);
    // Rounding can land a fraction just below a whole number on 1 itself.
    return f < 1 ? f : 0;
}

} // namespace nokto
