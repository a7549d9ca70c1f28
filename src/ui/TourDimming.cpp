/*
 * Dims a widget by giving it a graphics effect that redraws its picture nearly grey and faint, and
 * lets mouse events pass through it meanwhile. The installed effect is itself the record of the
 * dimmed state.
 */
#include "ui/TourDimming.h"

#include "ui/ViewEnvironment.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QWidget>

namespace nokto {

namespace {

// Draws its widget desaturated and faded.
class TourDimEffect final : public QGraphicsEffect {
public:
    explicit TourDimEffect(QWidget* owner) : QGraphicsEffect(owner), m_owner(owner) {}

protected:
    void draw(QPainter* painter) override {
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
        QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        desaturate(image, 0.15);
        // Resolved at each draw, so a change of the plain setting shows at the next one.
        const double opacity = ViewEnvironment::resolve(m_owner).plain ? 0.22 : 0.14;
        painter->save();
        // The pixmap and its offset are already in device coordinates; keeping the transform would
        // apply it twice.
        painter->setWorldTransform(QTransform());
        painter->setOpacity(painter->opacity() * opacity);
        painter->drawImage(offset, image);
        painter->restore();
    }

private:
    // Moves each colour towards its luminance, keeping `saturation` of its distance.
    static void desaturate(QImage& image, double saturation) {
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = line[x];
                const double lum = 0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c);
                // Premultiplied channels may not exceed alpha, hence the upper bound. Opaque pure
                // red has a luminance of about 54 and becomes (84, 46, 46).
                auto mix = [&](int v) { return qBound(0, int(lum + (v - lum) * saturation + 0.5), qAlpha(c)); };
                line[x] = qRgba(mix(qRed(c)), mix(qGreen(c)), mix(qBlue(c)), qAlpha(c));
            }
        }
    }

    QWidget* m_owner;
};

} // namespace

void setTourDimmed(QWidget* content, bool dimmed) {
    // Without a change of state, an effect of another kind stays in place.
    if (dimmed == isTourDimmed(content))
        return;
    // Qt deletes the previous effect when another, or null, is set.
    content->setGraphicsEffect(dimmed ? new TourDimEffect(content) : nullptr);
    content->setAttribute(Qt::WA_TransparentForMouseEvents, dimmed);
    content->update();
}

bool isTourDimmed(const QWidget* content) { return dynamic_cast<TourDimEffect*>(content->graphicsEffect()) != nullptr; }

} // namespace nokto
