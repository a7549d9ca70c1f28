#pragma once

#include <cmath>
#include <optional>

namespace nokto {

// Coordinates: the program meets two y-axis conventions, and each has its own types so that a rectangle in
// the wrong one does not compile.
// - Screen coordinates (`Point`, `Rect`): origin at the bottom-left corner of the first screen, y grows
//   upwards. Screen frames, panel frames and the pointer use them.
// - Window-server coordinates (`WindowPoint`, `WindowRect`): origin at the top-left corner of the first
//   screen, y grows downwards. Window-list bounds and hit tests use them.
// `toScreen` and `toWindowServer` convert between the two. Rectangles local to a view or an image carry
// no screen position and use the plain `Rect`.
struct ScreenCoordinates {};
struct WindowServerCoordinates {};

template <class Coordinates>
struct BasicPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const BasicPoint&, const BasicPoint&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

template <class Coordinates>
struct BasicRect {
    using Point = BasicPoint<Coordinates>;

    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    Point origin() const { return {x, y}; }
    Size size() const { return {width, height}; }
    double area() const { return width * height; }

    bool isFinite() const {
        return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height);
    }
    bool isEmpty() const { return !(width > 0 && height > 0); }

    // Half-open containment, as a point on the far edge belongs to the neighbouring rectangle.
    bool contains(Point p) const { return p.x >= x && p.x < maxX() && p.y >= y && p.y < maxY(); }
    bool contains(const BasicRect& r) const {
        return r.x >= x && r.y >= y && r.maxX() <= maxX() && r.maxY() <= maxY();
    }
    bool intersects(const BasicRect& r) const {
        return !isEmpty() && !r.isEmpty() && r.x < maxX() && x < r.maxX() && r.y < maxY() && y < r.maxY();
    }
    BasicRect insetBy(double dx, double dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }
    BasicRect offsetBy(double dx, double dy) const { return {x + dx, y + dy, width, height}; }

    friend bool operator==(const BasicRect&, const BasicRect&) = default;

    // The overlap of two rectangles, or nothing when they do not overlap with a positive area.
    friend std::optional<BasicRect> intersection(const BasicRect& a, const BasicRect& b) {
        if (!a.intersects(b))
            return std::nullopt;
        const double x0 = std::fmax(a.x, b.x);
        const double y0 = std::fmax(a.y, b.y);
        const double x1 = std::fmin(a.maxX(), b.maxX());
        const double y1 = std::fmin(a.maxY(), b.maxY());
        return BasicRect{x0, y0, x1 - x0, y1 - y0};
    }

    // The smallest rectangle holding both; an empty rectangle does not count.
    friend BasicRect unionRect(const BasicRect& a, const BasicRect& b) {
        if (a.isEmpty())
            return b;
        if (b.isEmpty())
            return a;
        const double x0 = std::fmin(a.x, b.x);
        const double y0 = std::fmin(a.y, b.y);
        const double x1 = std::fmax(a.maxX(), b.maxX());
        const double y1 = std::fmax(a.maxY(), b.maxY());
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

using Point = BasicPoint<ScreenCoordinates>;
using Rect = BasicRect<ScreenCoordinates>;
using WindowPoint = BasicPoint<WindowServerCoordinates>;
using WindowRect = BasicRect<WindowServerCoordinates>;

// The conversions between the two conventions; `firstScreenHeight` is the height of the first screen's
// frame, 0 when there is no screen. Each undoes the other.
inline Rect toScreen(const WindowRect& r, double firstScreenHeight) {
    return {r.x, firstScreenHeight - r.maxY(), r.width, r.height};
}
inline WindowRect toWindowServer(const Rect& r, double firstScreenHeight) {
    return {r.x, firstScreenHeight - r.maxY(), r.width, r.height};
}
inline Point toScreen(WindowPoint p, double firstScreenHeight) { return {p.x, firstScreenHeight - p.y}; }
inline WindowPoint toWindowServer(Point p, double firstScreenHeight) { return {p.x, firstScreenHeight - p.y}; }

} // namespace nokto
