#include "ui/ImageWithin.h"

#include <QPaintEngine>
#include <QPainter>

#include <optional>

namespace nokto {

namespace {

// What of the painter's surface the painting reaches, in its own coordinates: the area being redrawn, and
// the painter's clip. None where that cannot be told in plain scaled coordinates.
std::optional<QRectF> reachedArea(QPainter& p) {
    const QPaintEngine* engine = p.paintEngine();
    const QTransform toDevice = p.deviceTransform();
    if (!engine || engine->systemClip().isEmpty() || toDevice.type() > QTransform::TxScale)
        return std::nullopt;
    QRectF reached = toDevice.inverted().mapRect(QRectF(engine->systemClip().boundingRect()));
    if (p.hasClipping())
        reached &= p.clipBoundingRect();
    return reached;
}

} // namespace

void drawImageWithin(QPainter& p, QPointF at, const QImage& image) {
    const QRectF placed(at, image.deviceIndependentSize());
    const std::optional<QRectF> reached = reachedArea(p);
    if (!reached || reached->contains(placed)) {
        p.drawImage(at, image);
        return;
    }
    const QRectF shown = placed & *reached;
    if (shown.isEmpty())
        return;
    // Whole pixels of the image, placed where they lie in the whole.
    const double ratio = image.devicePixelRatio();
    const QRect source = QRectF((shown.topLeft() - at) * ratio, shown.size() * ratio).toAlignedRect() & image.rect();
    p.drawImage(QRectF(at + QPointF(source.topLeft()) / ratio, QSizeF(source.size()) / ratio), image, QRectF(source));
}

} // namespace nokto
