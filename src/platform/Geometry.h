#pragma once

#include <cmath>
#include <optional>

namespace nokto {

// Coordinates: window-list bounds use the window-server convention (origin at the top-left corner of the
// first screen, y grows downwards). Screen frames, panel frames and the pointer use screen coordinates
// (origin at the bottom-left corner of the first screen, y grows upwards). `flipRect` converts between them.

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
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
    bool contains(const Rect& r) const {
        return r.x >= x && r.y >= y && r.maxX() <= maxX() && r.maxY() <= maxY();
    }
    bool intersects(const Rect& r) const {
        return !isEmpty() && !r.isEmpty() && r.x < maxX() && x < r.maxX() && r.y < maxY() && y < r.maxY();
    }
    Rect insetBy(double dx, double dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }
    Rect offsetBy(double dx, double dy) const { return {x + dx, y + dy, width, height}; }

    friend bool operator==(const Rect&, const Rect&) = default;
};

// The overlap of two rectangles, or nothing when they do not overlap with a positive area.
inline std::optional<Rect> intersection(const Rect& a, const Rect& b) {
    if (!a.intersects(b))
        return std::nullopt;
    const double x0 = std::fmax(a.x, b.x);
    const double y0 = std::fmax(a.y, b.y);
    const double x1 = std::fmin(a.maxX(), b.maxX());
    const double y1 = std::fmin(a.maxY(), b.maxY());
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

// The smallest rectangle holding both; an empty rectangle does not count.
inline Rect unionRect(const Rect& a, const Rect& b) {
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

// Converts between window-server and screen coordinates; `firstScreenHeight` is the height of the first
// screen's frame, 0 when there is no screen. The conversion is its own inverse.
inline Rect flipRect(const Rect& r, double firstScreenHeight) {
    return {r.x, firstScreenHeight - r.maxY(), r.width, r.height};
}

inline Point flipPoint(Point p, double firstScreenHeight) { return {p.x, firstScreenHeight - p.y}; }

} // namespace nokto
