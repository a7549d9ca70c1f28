#pragma once

// How a panel's drawing becomes pixels: the font a text item is set in, its measure, and the painting of
// every item. Inline, so a view test measures and draws a panel exactly as the desktop shows it without
// linking the backend.

#include "platform/Drawing.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QString>

#include <algorithm>
#include <cmath>
#include <string>

namespace nokto::panelpainting {

inline QColor qColorOf(Color color) {
    return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue), float(color.alpha));
}

inline Qt::Alignment alignmentOf(TextAlignment alignment) {
    switch (alignment) {
    case TextAlignment::center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case TextAlignment::trailing:
        return Qt::AlignRight | Qt::AlignVCenter;
    case TextAlignment::leading:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

inline QFont::Weight qWeightOf(FontWeight weight) {
    switch (weight) {
    case FontWeight::medium:
        return QFont::Medium;
    case FontWeight::semibold:
        return QFont::DemiBold;
    case FontWeight::bold:
        return QFont::Bold;
    case FontWeight::regular:
        break;
    }
    return QFont::Normal;
}

// The system font at a text item's size and weight.
inline QFont fontOf(double fontSize, FontWeight weight) {
    QFont font;
    font.setPixelSize(std::max(1, int(std::lround(fontSize))));
    font.setWeight(qWeightOf(weight));
    return font;
}

// The width a text takes on one line in that font.
inline double textWidth(const std::string& text, double fontSize, FontWeight weight) {
    return QFontMetricsF(fontOf(fontSize, weight)).horizontalAdvance(QString::fromStdString(text));
}

// An item's rectangle in the picture's pixels: items are laid out from the bottom-left corner, the picture
// grows downwards.
inline QRectF pictureRect(const Rect& rect, int height) { return {rect.x, height - rect.maxY(), rect.width, rect.height}; }

// Paints every item of a drawing over a picture `height` pixels tall, in order.
inline void paint(QPainter& painter, const Drawing& drawing, int height) {
    painter.setRenderHint(QPainter::Antialiasing);
    for (const DrawItem& item : drawing.items) {
        if (!item.rect.isFinite())
            continue;
        const QRectF r = pictureRect(item.rect, height);
        if (item.clip.empty()) {
            painter.setClipping(false);
        } else {
            QRegion region;
            for (const Rect& c : item.clip)
                if (c.isFinite() && !c.isEmpty())
                    region += QRect(int(std::floor(c.x)), int(std::floor(height - c.maxY())), int(std::ceil(c.width)),
                                    int(std::ceil(c.height)));
            painter.setClipRegion(region);
        }
        switch (item.kind) {
        case DrawItem::Kind::fillRect: {
            QPainterPath path;
            path.addRoundedRect(r, item.cornerRadius, item.cornerRadius);
            painter.fillPath(path, qColorOf(item.color));
            break;
        }
        case DrawItem::Kind::strokeRect: {
            QPen pen(qColorOf(item.color));
            pen.setWidthF(item.lineWidth);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            const double inset = item.lineWidth / 2;
            painter.drawRoundedRect(r.adjusted(inset, inset, -inset, -inset), item.cornerRadius, item.cornerRadius);
            break;
        }
        case DrawItem::Kind::text:
            painter.setFont(fontOf(item.fontSize, item.weight));
            painter.setPen(qColorOf(item.color));
            painter.drawText(r, int(alignmentOf(item.alignment)), QString::fromStdString(item.text));
            break;
        case DrawItem::Kind::image: {
            if (item.image.width <= 0 || item.image.height <= 0 ||
                item.image.pixels.size() != std::size_t(item.image.width) * std::size_t(item.image.height))
                break;
            const QImage source(reinterpret_cast<const uchar*>(item.image.pixels.data()), item.image.width,
                                item.image.height, item.image.width * 4, QImage::Format_ARGB32_Premultiplied);
            painter.drawImage(r, source);
            break;
        }
        }
    }
}

} // namespace nokto::panelpainting
