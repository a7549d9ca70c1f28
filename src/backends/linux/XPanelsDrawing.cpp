// Our panels' looks as X draws them: the shape cut from the window (and the input region clicks follow), the
// background, and a drawing painted with QPainter and put on the window, or left to the window's background
// where it is one colour over the whole panel. Their stacking and their fades are in XPanels.cpp.
#include "backends/linux/XPanels.h"

#include "backends/linux/PanelPainting.h"
#include "backends/linux/PanelPixels.h"

#include <QGuiApplication>
#include <QPainter>

#include <xcb/shape.h>

#include <algorithm>
#include <cmath>

namespace nokto {

void XPanels::setShape(PanelId id, std::optional<PanelShape> shape) {
    Panel* panel = find(id);
    if (!panel || panel->shape == shape)
        return;
    panel->shape = std::move(shape);
    applyShape(*panel);
    m_connection.flush();
}

void XPanels::applyShape(Panel& panel, ShapeKinds kinds) {
    if (!m_connection.shapeEventBase())
        return;
    xcb_connection_t* c = m_connection.raw();
    // The painted part: the shape (the whole window without one), cut down to the drawn pixels when the
    // panel shows a drawing, which is painted over a clear background.
    std::optional<std::vector<xcb_rectangle_t>> shaped;
    if (panel.shape) {
        const double height = panel.config.frame.height;
        shaped.emplace();
        for (const Rect& r : panel.shape->rects) {
            if (!r.isFinite() || r.isEmpty())
                continue;
            const xcb_rectangle_t pixels = panelpixels::pixelRect(r, height);
            if (pixels.width > 0 && pixels.height > 0)
                shaped->push_back(pixels);
        }
        for (const CornerPiece& piece : panel.shape->corners)
            panelpixels::appendCornerRows(piece, height, *shaped);
    }
    const std::vector<xcb_rectangle_t>* drawn = panel.drawing ? &panel.drawnRects : nullptr;
    for (xcb_shape_kind_t kind : {XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_INPUT}) {
        if (kind == XCB_SHAPE_SK_BOUNDING && kinds == ShapeKinds::inputOnly)
            continue;
        // Clicks land exactly where the panel paints, and pass through the holes to the windows below.
        if (kind == XCB_SHAPE_SK_INPUT && panel.config.ignoresMouse) {
            xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, panel.window, 0, 0, 0, nullptr);
            continue;
        }
        if (!shaped && !drawn) {
            xcb_shape_mask(c, XCB_SHAPE_SO_SET, kind, panel.window, 0, 0, XCB_PIXMAP_NONE);
            continue;
        }
        // With alpha of its own the drawing shows its clear parts itself: only clicks follow its pixels.
        if (kind == XCB_SHAPE_SK_BOUNDING && panel.argb && drawn) {
            if (shaped)
                xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, panel.window, 0, 0,
                                     std::uint32_t(shaped->size()), shaped->data());
            else
                xcb_shape_mask(c, XCB_SHAPE_SO_SET, kind, panel.window, 0, 0, XCB_PIXMAP_NONE);
            continue;
        }
        const std::vector<xcb_rectangle_t>& first = shaped ? *shaped : *drawn;
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, panel.window, 0, 0,
                             std::uint32_t(first.size()), first.data());
        if (shaped && drawn)
            xcb_shape_rectangles(c, XCB_SHAPE_SO_INTERSECT, kind, XCB_CLIP_ORDERING_UNSORTED, panel.window, 0, 0,
                                 std::uint32_t(drawn->size()), drawn->data());
    }
}

void XPanels::setBackground(PanelId id, Color color) {
    Panel* panel = find(id);
    if (!panel || panel->config.background == color)
        return;
    panel->config.background = color;
    if (panel->paintedColour)
        return; // the drawing's colour stands in for the background until the drawing changes
    const std::uint32_t pixel = panel->argb ? panelpixels::argbPixelOf(color) : panelpixels::pixelOf(color);
    xcb_change_window_attributes(m_connection.raw(), panel->window, XCB_CW_BACK_PIXEL, &pixel);
    if (!panel->drawing)
        xcb_clear_area(m_connection.raw(), 0, panel->window, 0, 0, 0, 0);
    m_connection.flush();
}

void XPanels::setDrawing(PanelId id, std::optional<Drawing> drawing) {
    Panel* panel = find(id);
    if (!panel)
        return;
    panel->drawing = std::move(drawing);
    render(*panel);
    applyShape(*panel);
    if (!panel->drawing)
        xcb_clear_area(m_connection.raw(), 0, panel->window, 0, 0, 0, 0);
    m_connection.flush();
}

void XPanels::render(Panel& panel) {
    if (!panel.drawing) {
        restoreBackground(panel);
        panel.picture = QImage();
        panel.drawnRects.clear();
        return;
    }
    const int width = std::max(1, int(std::lround(panel.config.frame.width)));
    const int height = std::max(1, int(std::lround(panel.config.frame.height)));
    if (const std::optional<std::uint32_t> colour = panelpixels::wholePanelColour(*panel.drawing, width, height)) {
        paintWithBackground(panel, *colour, width, height);
        return;
    }
    restoreBackground(panel);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        panelpainting::paint(painter, *panel.drawing, height);
    }
    // Clicks land on the drawn pixels. A window without an alpha channel also has what stays clear cut out
    // of its shape; one with alpha takes the premultiplied pixels as they are.
    panel.drawnRects = panelpixels::opaqueRuns(image);
    panel.picture = panel.argb ? image : image.convertToFormat(QImage::Format_RGB32);
    putPicture(panel);
}

void XPanels::paintWithBackground(Panel& panel, std::uint32_t colour, int width, int height) {
    // The server fills the window with its background itself, on every map and expose: nothing is painted
    // or sent (an effect's first black frame over a whole screen would otherwise be megabytes, twice).
    panel.picture = QImage();
    panel.drawnRects = {{0, 0, std::uint16_t(std::min(width, 65535)), std::uint16_t(std::min(height, 65535))}};
    const std::uint32_t pixel = panel.argb ? colour : (colour & 0xFFFFFFu);
    if (panel.paintedColour == pixel)
        return;
    panel.paintedColour = pixel;
    xcb_change_window_attributes(m_connection.raw(), panel.window, XCB_CW_BACK_PIXEL, &pixel);
    xcb_clear_area(m_connection.raw(), 0, panel.window, 0, 0, 0, 0);
}

void XPanels::restoreBackground(Panel& panel) {
    if (!panel.paintedColour)
        return;
    panel.paintedColour.reset();
    const Color color = panel.config.background;
    const std::uint32_t pixel = panel.argb ? panelpixels::argbPixelOf(color) : panelpixels::pixelOf(color);
    xcb_change_window_attributes(m_connection.raw(), panel.window, XCB_CW_BACK_PIXEL, &pixel);
}

void XPanels::putPicture(const Panel& panel) {
    if (panel.picture.isNull())
        return;
    xcb_connection_t* c = m_connection.raw();
    const int width = panel.picture.width();
    const std::uint32_t maxBytes = xcb_get_maximum_request_length(c) * 4 - 64;
    const int rowsPerRequest = std::max(1, int(maxBytes / std::uint32_t(width * 4)));
    const std::uint8_t depth = panel.argb ? 32 : m_connection.screen()->root_depth;
    xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, panel.window, 0, nullptr);
    for (int y = 0; y < panel.picture.height(); y += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, panel.picture.height() - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, panel.window, gc, std::uint16_t(width), std::uint16_t(rows), 0,
                      std::int16_t(y), 0, depth, std::uint32_t(width * 4 * rows),
                      panel.picture.constScanLine(y));
    }
    xcb_free_gc(c, gc);
}

void XPanels::setIgnoresMouse(PanelId id, bool ignores) {
    Panel* panel = find(id);
    if (!panel || panel->config.ignoresMouse == ignores)
        return;
    panel->config.ignoresMouse = ignores;
    applyShape(*panel, ShapeKinds::inputOnly);
    m_connection.flush();
}

double XPanels::textWidth(const std::string& text, double fontSize, FontWeight weight) const {
    // Fonts need the GUI application; without one the interface's estimate stands.
    if (!QGuiApplication::instance())
        return Panels::textWidth(text, fontSize, weight);
    return panelpainting::textWidth(text, fontSize, weight);
}

} // namespace nokto
