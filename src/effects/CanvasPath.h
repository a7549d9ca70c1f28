#pragma once

#include "platform/Geometry.h"

#include <vector>

namespace nokto {

// A figure to fill or stroke on a `Canvas`: subpaths of straight lines and whole circles, in bitmap pixels
// with the origin at the top-left corner.
class CanvasPath {
public:
    struct Element {
        enum class Kind { move, line, close, circle };
        Kind kind = Kind::move;
        Point point;       // the target of move and line, the centre of circle
        double radius = 0; // circle only
    };

    void moveTo(Point p) { m_elements.push_back({Element::Kind::move, p, 0}); }
    void lineTo(Point p) { m_elements.push_back({Element::Kind::line, p, 0}); }
    void close() { m_elements.push_back({Element::Kind::close, {}, 0}); }

    // A closed rectangle.
    void addRect(const Rect& r) {
        moveTo({r.minX(), r.minY()});
        lineTo({r.maxX(), r.minY()});
        lineTo({r.maxX(), r.maxY()});
        lineTo({r.minX(), r.maxY()});
        close();
    }

    // A closed circle as its own subpath.
    void addCircle(Point centre, double radius) { m_elements.push_back({Element::Kind::circle, centre, radius}); }

    // A closed polygon through the points; nothing for fewer than two.
    void addPolygon(const std::vector<Point>& points) {
        if (points.size() < 2)
            return;
        moveTo(points.front());
        for (std::size_t i = 1; i < points.size(); ++i)
            lineTo(points[i]);
        close();
    }

    bool isEmpty() const { return m_elements.empty(); }
    const std::vector<Element>& elements() const { return m_elements; }

private:
    std::vector<Element> m_elements;
};

} // namespace nokto
