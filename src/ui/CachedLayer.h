#pragma once

#include <QGraphicsEffect>
#include <QPixmap>

namespace nokto {

// Draws its widget and the widget's children from a picture of them, taken again only once something in them
// asked to be redrawn, moved or resized. Set on the views that lie over an animation, it spares them their own
// drawing on each frame of what moves behind: the frame copies the picture where it changed.
class CachedLayer final : public QGraphicsEffect {
public:
    explicit CachedLayer(QObject* parent = nullptr);

    // How many pictures were taken.
    int pictures() const { return m_pictures; }

protected:
    void draw(QPainter* painter) override;

private:
    QPixmap m_picture;
    QPoint m_offset;
    int m_pictures = 0;
};

} // namespace nokto
