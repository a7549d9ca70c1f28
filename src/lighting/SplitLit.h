#pragma once

#include "overlay/LitPart.h"

#include <vector>

namespace nokto {

// Whether a hole gets a black backing panel below its window.
enum class Backing { none, backed };
// What a hole shows: a window or its video, or only the page area of a window with no video element.
enum class HoleKind { window, videoPage };

// The corner radius of a window's part: only a window's first part, inside the window and not a band
// across it, is rounded, by a quarter of its shorter side and at most 16 pt.
double litCornerRadius(const Rect& hole, const Rect& windowFrame, int index, HoleKind kind);

// One part of a window with the corner rule applied; `firstScreenHeight` converts the window's bounds.
Lit makeLit(const Rect& hole, const WindowInfo& window, Backing backing, int index, HoleKind kind,
            double firstScreenHeight);

// A window's whole frame as a square-cornered hole.
Lit wholeLit(const WindowInfo& window, Backing backing, double firstScreenHeight);

// The pieces of a hole left after cutting `cuts` out of it. A hole never reaches outside its window; the
// pieces of a rounded hole keep its radius and carry the whole hole as their corner bounds.
std::vector<Lit> splitLit(const Lit& lit, const std::vector<Rect>& cuts, double firstScreenHeight);

// Per lit window, the frames of the windows in front of it that intersect its holes. `windows` is front to
// back; a window of the lit window's own app cuts only when at least 90 pt high.
CutMap frontCuts(const std::vector<Lit>& lits, const std::vector<WindowInfo>& windows, double firstScreenHeight);

// Every part cut by the rectangles of its window, tag kept; empty holes disappear.
std::vector<LitPart> splitByCuts(const std::vector<LitPart>& parts, const CutMap& cuts, double firstScreenHeight);

} // namespace nokto
