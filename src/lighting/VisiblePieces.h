#pragma once

#include "common/WindowInfo.h"

#include <vector>

namespace nokto {

// A rectangle with finite coordinates and a positive width and height.
bool isFiniteRect(const Rect& r);

// The parts of a window (all it draws) that the windows listed before it do not cover (window-server
// coordinates). The window is found by number and process; none found gives no piece.
std::vector<WindowRect> visiblePieces(const WindowInfo& window, const std::vector<WindowInfo>& windows);

// The pieces of `piece` left after cutting out `cut`: up to four strips below, above, left and right of
// their overlap; `piece` itself when they do not overlap.
std::vector<Rect> cutOut(const Rect& piece, const Rect& cut);

} // namespace nokto
