/*
 * Works out how large the effect surfaces of the screens may be, and which of those sizes to keep.
 */
#include "effects/EffectSurfaceSizes.h"

#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"

#include <algorithm>
#include <cmath>

namespace nokto {

std::vector<Size> effectSurfaceSizes(const std::vector<ScreenInfo>& screens, const Defaults& defaults) {
    const double budget = effectiveFXGPUMaxPixels(defaults);
    const double maxSide = static_cast<double>(settings::fxGPUMaxSide.read(defaults));
    std::vector<Size> sizes;
    for (const ScreenInfo& screen : screens) {
        const double w = std::max(screen.frame.width, 1.0);
        const double h = std::max(screen.frame.height, 1.0);
        // The smallest of three limits wins. For a 1000 x 500 frame, a budget of 2,000,000 allows
        // 2, a longest side of 1500 allows 1.5 and the screen allows 2: the result is 1500 x 750.
        const double scale = std::min({std::sqrt(budget / (w * h)), maxSide / std::max(w, h), screen.scale});
        sizes.push_back({std::ceil(screen.frame.width * scale), std::ceil(screen.frame.height * scale)});
    }
    return sizes;
}

std::vector<Size> uniqueEffectSizes(const std::vector<Size>& sizes) {
    std::vector<Size> kept;
    for (const Size& size : sizes) {
        // Written as a negation so that NaN sides are dropped too.
        if (!(size.width > 0 && size.height > 0))
            continue;
        if (std::count(kept.begin(), kept.end(), size) < 2)
            kept.push_back(size);
    }
    return kept;
}

} // namespace nokto
