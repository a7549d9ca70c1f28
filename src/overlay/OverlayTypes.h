#pragma once

#include "overlay/OverlayCornerSpandrel.h"
#include "platform/Geometry.h"
#include "common/WindowInfo.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace nokto {

// Small value records of the overlay's bookkeeping.

// Re-ordering counters of the backing panels, reported by the scene's geometry log line.
struct OverlayBackingOrderStats {
    int sampled = 0;
    int ordered = 0;
    int skipped = 0;
};

// Where a backing panel was last placed: its owner window and its own window number then.
struct OverlayBackingAssignment {
    std::uint32_t id = 0;
    std::int32_t pid = 0;
    int layer = 0;
    std::uint32_t windowNumber = 0;
    friend bool operator==(const OverlayBackingAssignment&, const OverlayBackingAssignment&) = default;
};

// The canvas a backing panel draws; panels are reused while their key stays equal.
struct OverlayBackingCanvasKey {
    std::uint32_t id = 0;
    std::int32_t pid = 0;
    Rect coverage;
    std::optional<Rect> fragment;          // a conflicting owner only: the one part the panel covers
    std::optional<WindowRect> conflictingBounds; // a conflicting owner only: its window-list bounds
    std::optional<int> conflictingLayer;   // a conflicting owner only: its layer
    friend bool operator==(const OverlayBackingCanvasKey&, const OverlayBackingCanvasKey&) = default;
};

struct OverlayBackingCanvas {
    OverlayBackingCanvasKey key;
    WindowInfo owner;
    Rect frame;
    std::vector<Rect> ink; // painted black, screen coordinates
};

// Bookkeeping of the backings' opacity fades.
struct OverlayBackingOpacity {
    int generation = 0;
    double target = 1.0;
    bool opaqueSettled = true;
};

// A band's mask update held back while a click pressed on the band waits for its mouse-up.
struct OverlayMaskPress {
    std::optional<Rect> anchor;                          // kept black under the pending click
    std::vector<Rect> latest;                            // the latest rectangles asked for
    std::vector<OverlayCornerSpandrel> latestSpandrels;  // the latest corner pieces asked for
};

// The lowered window level of a display's black and the height of its top menu strip, which stays at 100.
struct OverlayLoweredLevel {
    int level = 100;
    double menuHeight = 0;
};

} // namespace nokto
