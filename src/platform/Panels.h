#pragma once

#include "platform/Drawing.h"
#include "platform/Geometry.h"
#include "platform/Screens.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

using PanelId = std::uint64_t;

enum class Corner { bottomLeft, bottomRight, topLeft, topRight };

// The piece between a rectangle's corner and the quarter circle of `radius` inscribed in that corner: the
// square of side `radius` at `corner` of `box`, less the quarter disc of `radius` centred on the square's
// inner corner. It is painted so a lit window's rounded corner shows against the black. When `clip` is set
// only the part of the piece inside it is painted (a corner cut by a screen edge or by another lit window).
struct CornerPiece {
    Rect box;
    Corner corner = Corner::bottomLeft;
    double radius = 0;
    std::optional<Rect> clip;
    friend bool operator==(const CornerPiece&, const CornerPiece&) = default;
};

// The painted part of a panel: the union of `rects` and `corners`, in panel-local points (origin at the
// bottom-left corner). Everything outside it is see-through and lets clicks pass to what lies below.
struct PanelShape {
    std::vector<Rect> rects;
    std::vector<CornerPiece> corners;
    friend bool operator==(const PanelShape&, const PanelShape&) = default;
};

enum class MouseEventKind { down, up, dragged, moved, entered, exited };

struct MouseEvent {
    MouseEventKind kind = MouseEventKind::down;
    int button = 0;     // 0 left, 1 right, 2 other
    int clickCount = 1; // as the system counts it from its double-click interval
    Point location;     // screen coordinates
};

enum class PanelOrder { above, below };

struct PanelConfig {
    std::string title;
    Rect frame;                           // screen coordinates
    int level = 1000;                     // window level: 0 normal, 100 the black, 101 and up above it
    Color background = Color::black();    // painted inside the shape when no drawing is set
    bool ignoresMouse = false;
    bool canBecomeKey = false;
};

// The program's own windows: the black bands, backings, covers, effect panels and pills. Each panel keeps
// its level; among panels and other apps' windows of one level the last ordered is in front.
class Panels {
public:
    virtual ~Panels() = default;

    virtual PanelId create(const PanelConfig& config) = 0;
    virtual void destroy(PanelId id) = 0;

    // The window number other apps' window lists show for this panel; 0 before it has one.
    virtual std::uint32_t windowNumber(PanelId id) const = 0;

    virtual void setFrame(PanelId id, const Rect& frame) = 0;
    virtual Rect frame(PanelId id) const = 0;
    virtual void setLevel(PanelId id, int level) = 0;
    virtual int level(PanelId id) const = 0;
    virtual void setTitle(PanelId id, const std::string& title) = 0;

    // No shape means the whole panel is painted.
    virtual void setShape(PanelId id, std::optional<PanelShape> shape) = 0;
    virtual void setBackground(PanelId id, Color color) = 0;
    virtual void setDrawing(PanelId id, std::optional<Drawing> drawing) = 0;
    virtual void setIgnoresMouse(PanelId id, bool ignores) = 0;

    virtual void setAlpha(PanelId id, double alpha) = 0;
    virtual double alpha(PanelId id) const = 0;
    // Animates the alpha; without a compositor the panel takes its final alpha at once. The completion runs
    // on the main thread exactly once, also when another change of alpha interrupts the animation.
    virtual void animateAlpha(PanelId id, double alpha, double seconds, std::function<void()> completion) = 0;

    virtual void orderFront(PanelId id) = 0;
    virtual void orderOut(PanelId id) = 0;
    // Orders the panel directly above or below another window (another app's or our own), keeping its level.
    virtual void orderRelative(PanelId id, PanelOrder order, std::uint32_t windowNumber) = 0;
    virtual bool isVisible(PanelId id) const = 0;
    virtual void makeKey(PanelId id) = 0;

    virtual void setMouseHandler(PanelId id, std::function<void(const MouseEvent&)> handler) = 0;

    // Our own top-level windows made elsewhere (the settings window, the quick panel), by their window number:
    // such a window takes `level` and keeps it among the panels, above the black at 101 and up, also after
    // another app's window was raised over it. Placing it again changes its level; forgetting it leaves it
    // to the window manager like any window.
    virtual void placeOwnWindow(std::uint32_t windowNumber, int level) = 0;
    virtual void forgetOwnWindow(std::uint32_t windowNumber) = 0;
    // Told, on the main thread, each time one of our own top-level windows made elsewhere (the settings
    // window, the quick panel, the window picker, an alert) was moved or resized, with its window number.
    virtual void setOwnWindowMovedHandler(std::function<void(std::uint32_t windowNumber)> handler) = 0;

    // Whether a compositor shows the panels' translucency; without one a panel or drawing is opaque where
    // it is mostly opaque and absent elsewhere.
    virtual bool compositing() const { return true; }

    // The visible panels, front to back.
    virtual std::vector<PanelId> visiblePanels() const = 0;

    // The width a text takes on one line in the system font of that size and weight, for laying out a
    // panel's drawing. The estimate here (a fixed advance per character) serves where no font is at hand.
    virtual double textWidth(const std::string& text, double fontSize, FontWeight weight) const {
        std::size_t characters = 0;
        for (unsigned char ch : text)
            characters += (ch & 0xC0) != 0x80; // UTF-8 lead bytes only
        const double advance = weight == FontWeight::regular ? 0.55 : 0.6;
        return double(characters) * fontSize * advance;
    }
};

} // namespace nokto
