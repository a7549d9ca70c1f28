#pragma once

#include "effects/CanvasPath.h"
#include "platform/Drawing.h"
#include "platform/Geometry.h"

#include <optional>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace nokto {

enum class FillRule { nonZero, evenOdd };
enum class LineCap { butt, round };

// A colour at a place along a gradient, from 0 (its start) to 1 (its end).
struct GradientStop {
    double location = 0;
    Color color;
};

// 2-D vector drawing straight into an `Image` (premultiplied ARGB), with anti-aliased edges. Coordinates
// are bitmap pixels with the origin at the top-left corner, y growing downwards. Everything is drawn
// source-over. The image must outlive the canvas and keep its size.
class Canvas {
public:
    explicit Canvas(Image& image);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int width() const { return m_image.width; }
    int height() const { return m_image.height; }

    // Makes every pixel transparent.
    void clear();
    // Covers the whole bitmap with the colour.
    void fillAll(Color color);
    // An axis-aligned rectangle, each pixel covered by the exact share of its area.
    void fillRect(const Rect& rect, Color color);
    void fill(const CanvasPath& path, Color color, FillRule rule);
    void stroke(const CanvasPath& path, Color color, double lineWidth);
    // Everything outside the circle of `r0` around `centre`: `c0` at `r0` blending to `c1` at `r1`, and `c1`
    // beyond `r1`.
    void fillRadialGradient(Point centre, double r0, Color c0, double r1, Color c1);
    // Erases everything outside the path (non-zero rule), keeping what lies inside.
    void keepInside(const CanvasPath& path);

    // Fills the path with a gradient along the line from `from` to `to`, its end colours extended beyond.
    void fillLinearGradient(const CanvasPath& path, Point from, Point to, const std::vector<GradientStop>& stops);
    // Fills everything outside the circle of `r0` with a gradient out to `r1`, the last colour beyond.
    void fillRadialGradient(Point centre, double r0, double r1, const std::vector<GradientStop>& stops);
    void strokeWithCap(const CanvasPath& path, Color color, double lineWidth, LineCap cap);

    // Saves the clip and the scale; `restore` brings back the last saved ones.
    void save();
    void restore();
    // Draws from now on only inside the path (non-zero rule), until `restore`.
    void clipTo(const CanvasPath& path);
    // Scales what paths, gradients and images draw from now on (not `fillRect`), until `restore`.
    void scaleBy(double factor);
    // Draws a picture stretched into the rectangle, smoothly.
    void drawImage(const Image& image, const Rect& into);

    // A glow behind what `fill` and `stroke` draw from now on: a blurred copy of the figure in `color`, not
    // offset. `blur` is the spread in pixels (twice the deviation of the Gaussian).
    void setShadow(double blur, Color color);
    void clearShadow();

private:
    struct Shadow {
        double blur = 0;
        Color color;
    };
    enum class Paint { fill, stroke };

    void setPath(cairo_t* cr, const CanvasPath& path) const;
    void drawShadow(const CanvasPath& path, Paint paint, FillRule rule, double lineWidth);

    Image& m_image;
    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cr = nullptr;
    std::optional<Shadow> m_shadow;
};

} // namespace nokto
