/*
 * Measures the overlap of a rectangle with each screen frame; partial covers of several screens do
 * not add up.
 */
#include "scene/ScreenCoverage.h"

namespace nokto {

bool coversWholeScreen(const Rect& rect, const std::vector<Rect>& screens) {
    for (const Rect& s : screens) {
        const auto i = intersection(rect, s);
        if (i && i->width >= s.width - 2 && i->height >= s.height - 2)
            return true;
    }
    return false;
}

} // namespace nokto
