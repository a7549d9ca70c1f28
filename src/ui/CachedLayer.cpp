#include "ui/CachedLayer.h"

#include <QPainter>

namespace nokto {

CachedLayer::CachedLayer(QObject* parent) : QGraphicsEffect(parent) {
    connect(this, &QGraphicsEffect::enabledChanged, this, [this] { m_picture = QPixmap(); });
}

void CachedLayer::draw(QPainter* painter) {
    // Qt keeps a copy of the picture it took until the widget or one of its children is updated, moved or
    // resized; once it dropped it, this one is the only copy left and the picture is taken again.
    if (m_picture.isNull() || m_picture.isDetached()) {
        m_picture = sourcePixmap(Qt::LogicalCoordinates, &m_offset, QGraphicsEffect::NoPad);
        ++m_pictures;
    }
    painter->drawPixmap(m_offset, m_picture);
}

} // namespace nokto
