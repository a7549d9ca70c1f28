#include "ui/Sky.h"

#include "ui/PaintInBands.h"
#include "ui/Shapes.h"
#include "ui/SkyField.h"
#include "ui/SkyStarsView.h"
#include "ui/UnitHash.h"

#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nokto {

namespace {

QHash<QString, QImage>& hazeCache() {
    static QHash<QString, QImage> cache;
    return cache;
}

const QColor& warmWhite() {
    static const QColor colour = QColor::fromRgbF(1, 0.85f, 0.7f);
    return colour;
}

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

} // namespace

Sky::Sky(Options options, SkyTuning tuning, QWidget* parent)
    : KitView(parent), m_options(options), m_tuning(tuning), m_stars(new SkyStarsView(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_Hover, false);
    // Every paint starts by filling black: nothing under the sky is drawn.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    refreshStars();
}

void Sky::setOptions(Options options) {
    m_options = options;
    refreshStars();
    update();
}

void Sky::setTuning(SkyTuning tuning) {
    m_tuning = tuning;
    refreshStars();
}

void Sky::setOpacity(double opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    m_stars->setOpacity(opacity);
    update();
}

SkyStarsView* Sky::liveStars() const { return m_stars->isVisibleTo(this) ? m_stars : nullptr; }

void Sky::refreshStars() {
    const bool live = m_options.live && !environment().plain;
    m_stars->setVisible(live);
    m_stars->setGeometry(rect());
    if (!live)
        return;
    m_stars->setWanted(liveStarCount(m_options.count, m_options.minimal), m_options.moving && !m_options.minimal,
                       m_options.fps, !m_options.minimal, m_tuning);
}

void Sky::resizeEvent(QResizeEvent* event) {
    KitView::resizeEvent(event);
    m_stars->setGeometry(rect());
}

void Sky::environmentChanged() { refreshStars(); }

QImage Sky::hazeImage(double vw, double vh) {
    const int pw = std::max(1, int(1.2 * vw)), ph = std::max(1, int(0.8 * vh));
    const QString key = QStringLiteral("%1x%2").arg(pw).arg(ph);
    if (auto it = hazeCache().constFind(key); it != hazeCache().constEnd())
        return *it;
    QImage image(pw, ph, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {}; // no haze this time; the size is tried again at the next redraw
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath ellipse;
        ellipse.addEllipse(QRectF(0, 0, pw, ph));
        p.setClipPath(ellipse);
        const QColor blue = QColor::fromRgbF(150 / 255.0f, 180 / 255.0f, 1);
        QRadialGradient haze(QPointF(pw / 2.0, ph / 2.0), 0.42 * vw);
        haze.setColorAt(0, withAlpha(blue, 0.18));
        haze.setColorAt(1, withAlpha(blue, 0));
        // Not extended beyond its end: nothing is drawn outside the gradient's radius.
        QPainterPath disc;
        disc.addEllipse(QPointF(pw / 2.0, ph / 2.0), 0.42 * vw, 0.42 * vw);
        p.fillPath(disc, haze);
    }
    if (hazeCache().size() > 8)
        hazeCache().clear();
    hazeCache().insert(key, image);
    return image;
}

int Sky::hazeCacheSize() { return int(hazeCache().size()); }

void Sky::dropHazePictures() { hazeCache().clear(); }

void Sky::paintStillStars(QPainter& p, int count, double cw, double ch, double t) {
    const double tt = std::fmod(t, 100000.0);
    const double B = cw + 20;
    for (int i = 0; i < count; ++i) {
        const long long seed = 7LL * i;
        const double g = unitHash(seed + 1);
        const double r = i <= 7 ? 0.6 * g + 1.8 : 1.2 * g * g + 0.6;
        const QColor colour = unitHash(seed + 9) > 0.92 ? warmWhite() : QColor(Qt::white);
        const double v = 0.7 + 0.3 * std::sin(2 * std::numbers::pi * (unitHash(seed + 5) + tt / (8 * unitHash(seed + 4) + 3)));
        double c = std::fmod(B * unitHash(seed + 6) - tt * (5 * unitHash(seed + 3) + 2), B);
        if (c < 0)
            c += B;
        const QRectF square(c - 10 - r, ch * unitHash(seed + 8) - r, 2 * r, 2 * r);
        if (i <= 7) {
            const QRectF halo = square.adjusted(-3 * r, -3 * r, 3 * r, 3 * r);
            QRadialGradient glow(halo.center(), halo.width() / 2);
            glow.setColorAt(0, withAlpha(colour, 0.35 * v));
            glow.setColorAt(1, withAlpha(colour, 0));
            QPainterPath round;
            round.addEllipse(halo);
            p.fillPath(round, glow);
        }
        QPainterPath star;
        star.addEllipse(square);
        p.fillPath(star, withAlpha(colour, (0.5 * unitHash(seed + 2) + 0.5) * v));
    }
}

// The haze image stretched into a frame of 1.2 vw × 0.8 vh centred just above the top edge, scaled once for
// the view's size and pixel scale and then copied pixel for pixel.
void Sky::paintHaze(QPainter& p, double vw, double vh) {
    const double dpr = devicePixelRatioF();
    const double pixels = scale() * dpr;
    const QSizeF frame(1.2 * vw, 0.8 * vh);
    const QPointF origin = QPointF(0.5 * vw, -0.04 * vh) - QPointF(frame.width() / 2, frame.height() / 2);
    if (m_hazeView != QSizeF(vw, vh) || m_hazePixels != pixels || m_haze.isNull()) {
        QImage haze = hazeImage(vw, vh);
        const QSize wanted = (frame * pixels).toSize();
        const QSize gap = haze.size() - wanted;
        // Within a pixel of its frame the image is used as it is.
        if (!haze.isNull() && (std::abs(gap.width()) > 1 || std::abs(gap.height()) > 1))
            haze = haze.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (haze.isNull()) {
            m_haze = {};
            return; // no haze this time; tried again at the next redraw
        }
        haze.setDevicePixelRatio(dpr);
        m_haze = haze;
        m_hazeView = QSizeF(vw, vh);
        m_hazePixels = pixels;
    }
    p.save();
    p.setOpacity(m_opacity * (m_options.immersed ? 0.22 : 1));
    p.resetTransform();
    // On whole device pixels, so the copy needs no resampling.
    const QPointF at(std::round(origin.x() * pixels) / dpr, std::round(origin.y() * pixels) / dpr);
    p.drawImage(at, m_haze);
    p.restore();
}

// While the stars stand, the sky and the stars are copied from one picture: a small redraw of the page over it
// (the countdown's second) costs one copy, not the haze and every layer of stars again.
void Sky::paintEvent(QPaintEvent* event) {
    SkyStarsView* stars = liveStars();
    const bool still = stars && stars->isStanding() && !environment().plain && paintStill(*stars);
    if (stars)
        stars->setDrawnByOwner(still);
    if (still)
        return;
    m_still = QImage();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double points = scale();
    paintInBands(p, event->region(), devicePixelRatioF(), [&](const QRegion&) {
        p.scale(points, points);
        paint(p, logicalSize());
    });
}

bool Sky::paintStill(SkyStarsView& stars) {
    const double dpr = devicePixelRatioF(), points = scale();
    const PictureKey key{stars.look(), size(), dpr, points, m_opacity, m_options.immersed};
    if (m_still.isNull() || !(key == m_stillKey)) {
        // Drawn as the view draws itself, band by band, the stars over the sky.
        QImage picture(size() * dpr, QImage::Format_RGB32);
        if (picture.isNull())
            return false;
        picture.setDevicePixelRatio(dpr);
        QPainter ip(&picture);
        ip.setRenderHint(QPainter::Antialiasing);
        paintInBands(ip, QRegion(rect()), dpr, [&](const QRegion& band) {
            ip.scale(points, points);
            ip.save();
            paint(ip, logicalSize());
            ip.restore();
            stars.drawInto(ip, band);
        });
        m_still = picture;
        m_stillKey = key;
    }
    // The painter reaches only the region being redrawn.
    QPainter p(this);
    p.drawImage(QPointF(0, 0), m_still);
    return true;
}

void Sky::paint(QPainter& p, const QSizeF& size) {
    p.fillRect(QRectF(QPointF(0, 0), size), Qt::black);
    if (environment().plain)
        return;
    const double vw = size.width(), vh = size.height();
    paintHaze(p, vw, vh);
    if (!m_options.live) {
        p.setOpacity(m_opacity);
        paintStillStars(p, m_options.count, vw, vh, 0);
    }
}

} // namespace nokto
