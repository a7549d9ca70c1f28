#include "ui/OrbPainter.h"

#include "ui/BlurCache.h"
#include "ui/NightPalette.h"
#include "ui/Shapes.h"
#include "ui/UnitHash.h"

#include <QHash>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <array>
#include <cmath>

namespace nokto {

namespace {

// What an image of the orb is made for: which image, and the figures it depends on (the orb's size, the pixel
// scale, and so on). Told apart by value: the orb is drawn again at every step of the countdown.
enum class OrbImage { halo, grain, body, rings };
struct ImageKey {
    OrbImage image;
    std::array<double, 5> figures{};
    bool operator==(const ImageKey&) const = default;
};

size_t qHash(const ImageKey& key, size_t seed = 0) {
    return qHashMulti(seed, int(key.image), key.figures[0], key.figures[1], key.figures[2], key.figures[3],
                      key.figures[4]);
}

// Images that depend only on the orb's size and the pixel scale, made once each.
ImageKey imageKey(OrbImage image, double size, double pixelScale) { return {image, {size, pixelScale}}; }

QHash<ImageKey, QImage>& imageCache() {
    static QHash<ImageKey, QImage> cache;
    return cache;
}

// The halo's angular gradient: clockwise from 200°, clear, pale accent at 0.52, accent at 0.62, clear.
QColor haloColourAt(double location) {
    struct Stop {
        double at;
        QColor colour;
    };
    const Stop stops[] = {{0, NightPalette::withOpacity(NightPalette::accentPale(), 0)},
                          {0.52, NightPalette::withOpacity(NightPalette::accentPale(), 0.9)},
                          {0.62, NightPalette::withOpacity(NightPalette::accent(), 0.55)},
                          {1, NightPalette::withOpacity(NightPalette::accent(), 0)}};
    for (int i = 0; i < 3; ++i) {
        if (location > stops[i + 1].at)
            continue;
        const double f = (location - stops[i].at) / (stops[i + 1].at - stops[i].at);
        const QColor& a = stops[i].colour;
        const QColor& b = stops[i + 1].colour;
        return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * f), float(a.greenF() + (b.greenF() - a.greenF()) * f),
                                float(a.blueF() + (b.blueF() - a.blueF()) * f), float(a.alphaF() + (b.alphaF() - a.alphaF()) * f));
    }
    return stops[3].colour;
}

// The arc of light: 0.6 to 0.98 of a circle 1.1 × size across, turned by 28°, stroked 0.07 × size wide with
// the angular gradient, blurred by 7 points.
QImage haloImage(double size, double pixelScale) {
    const ImageKey key = imageKey(OrbImage::halo, size, pixelScale);
    if (auto it = imageCache().constFind(key); it != imageCache().constEnd())
        return *it;
    const double side = 1.1 * size + 0.07 * size + 4;
    QImage image(int(std::ceil(side * pixelScale)), int(std::ceil(side * pixelScale)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(pixelScale, pixelScale);
        const QPointF c(side / 2, side / 2);
        const double radius = 0.55 * size;
        const double width = 0.07 * size;
        // The gradient turns with the arc; the arc is stroked in short pieces, each in the colour of its place.
        const int pieces = 96;
        const double from = 0.6, to = 0.98;
        for (int i = 0; i < pieces; ++i) {
            const double a = from + (to - from) * i / pieces;
            const double b = from + (to - from) * (i + 1) / pieces;
            const double mid = std::fmod((a + b) / 2 * 360 - 200 + 720, 360) / 360;
            const Qt::PenCapStyle cap = i == 0 || i == pieces - 1 ? Qt::RoundCap : Qt::FlatCap;
            p.strokePath(Shapes::trimmedCircle(c, radius, a, b + (i == pieces - 1 ? 0 : 0.001), 28),
                         QPen(haloColourAt(mid), width, Qt::SolidLine, cap, Qt::MiterJoin));
        }
    }
    QImage blurred = BlurCache::blurred(image, 7 * pixelScale);
    blurred.setDevicePixelRatio(pixelScale);
    imageCache().insert(key, blurred);
    return blurred;
}

// 900 white specks of 0.8 points on a square 1.25 × size, clipped to a circle.
QImage grainImage(double size, double pixelScale) {
    const ImageKey key = imageKey(OrbImage::grain, size, pixelScale);
    if (auto it = imageCache().constFind(key); it != imageCache().constEnd())
        return *it;
    const double side = 1.25 * size;
    QImage image(int(std::ceil(side * pixelScale)), int(std::ceil(side * pixelScale)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(pixelScale, pixelScale);
        p.setClipPath(Shapes::circle({side / 2, side / 2}, side / 2));
        for (int i = 0; i < 900; ++i) {
            const double x = side * unitHash(3LL * i + 11), y = side * unitHash(3LL * i + 12);
            p.fillRect(QRectF(x, y, 0.8, 0.8), NightPalette::white(0.25 + 0.5 * unitHash(3LL * i + 13)));
        }
    }
    image.setDevicePixelRatio(pixelScale);
    imageCache().insert(key, image);
    return image;
}

void drawCentred(QPainter& p, QPointF centre, const QImage& image) {
    const QSizeF s = QSizeF(image.size()) / image.devicePixelRatio();
    p.drawImage(QRectF(centre - QPointF(s.width() / 2, s.height() / 2), s), image);
}

void paintBackLayers(QPainter& p, QPointF c, const OrbLook& o, double pixelScale) {
    if (o.halo) {
        p.save();
        p.setOpacity(o.state == HeroState::paused ? 0.35 : 0.9);
        drawCentred(p, c, haloImage(o.size, pixelScale));
        p.restore();
    }
    const QColor glow = o.state == HeroState::permission ? NightPalette::amber() : NightPalette::accent();
    BlurCache::shared().drawShadow(p, Shapes::circle(c, 0.625 * o.size), NightPalette::withOpacity(glow, 0.22),
                                   0.18 * o.size, {}, pixelScale);
    if (o.state == HeroState::ready) {
        p.save();
        p.setOpacity(0.18);
        p.setCompositionMode(QPainter::CompositionMode_Screen);
        drawCentred(p, c, grainImage(o.size, pixelScale));
        p.restore();
    }
}

void paintRim(QPainter& p, QPointF c, const OrbLook& o, double pixelScale) {
    const bool black = o.state == HeroState::black;
    const double width = black ? 3 : 1.5;
    const QPainterPath ring = Shapes::circle(c, o.size / 2 - width / 2);
    if (!o.plain && o.state != HeroState::paused) {
        const QColor tint = o.state == HeroState::permission ? NightPalette::amber() : NightPalette::accent();
        QPainterPathStroker stroker;
        stroker.setWidth(width);
        BlurCache::shared().drawShadow(p, stroker.createStroke(ring), NightPalette::withOpacity(tint, black ? 0.9 : 0.6),
                                       black ? 10 : 5, {}, pixelScale);
    }
    p.strokePath(ring, QPen(orbRimColour(o.state), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
}

// Everything of the orb but its spark, drawn once per look on a square twice the size across (room for the
// blurred glow) and kept: the orb is redrawn on every hover frame of its button.
QImage orbBody(const OrbLook& o, double pixelScale) {
    const ImageKey key{OrbImage::body, {double(o.state), o.size, double(o.halo), double(o.plain), pixelScale}};
    if (auto it = imageCache().constFind(key); it != imageCache().constEnd())
        return *it;
    const double side = 2 * o.size;
    QImage image(int(std::ceil(side * pixelScale)), int(std::ceil(side * pixelScale)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(pixelScale, pixelScale);
        const QPointF c(side / 2, side / 2);
        if (!o.plain)
            paintBackLayers(p, c, o, pixelScale);
        p.fillPath(Shapes::circle(c, o.size / 2), Qt::black);
        paintRim(p, c, o, pixelScale);
    }
    image.setDevicePixelRatio(pixelScale);
    // A handful of looks are in use at a time; a long run of sizes or scales starts the cache afresh.
    if (imageCache().size() > 48)
        imageCache().clear();
    imageCache().insert(key, image);
    return image;
}

// How far the spark reaches from its centre: the dot, and three sigmas of its widest glow (a blur of 13 points).
constexpr double orbSparkReach = 2.5 + 1.5 * 13 + 1;

void paintSpark(QPainter& p, QPointF c, const OrbLook& o, double pixelScale, const PaintedArea& area) {
    // The dot is turned about the centre by moving it, not the painter: a round dot and its glow look the same
    // turned, and images drawn unturned are copied straight.
    const QPointF rest(0.727 * o.size - o.size / 2, 0.055 * o.size - o.size / 2);
    const double turn = o.sparkOffsetDegrees * M_PI / 180;
    const QPointF at = c + QPointF(rest.x() * std::cos(turn) - rest.y() * std::sin(turn),
                                   rest.x() * std::sin(turn) + rest.y() * std::cos(turn));
    if (!area.reaches(QRectF(at, QSizeF()).adjusted(-orbSparkReach, -orbSparkReach, orbSparkReach, orbSparkReach)))
        return;
    p.save();
    p.translate(at);
    // The same small dot each time: made once.
    static const QPainterPath dot = Shapes::circle({0, 0}, 2.5);
    BlurCache::shared().drawShadow(p, dot, Qt::white, 5, {}, pixelScale);
    BlurCache::shared().drawShadow(p, dot, NightPalette::withOpacity(NightPalette::accentPale(), 0.8), 13, {}, pixelScale);
    p.fillPath(dot, Qt::white);
    p.restore();
}

void paintRings(QPainter& p, QPointF c, const BezelInput& in) {
    const BezelRings rings = bezelRings(in.flash, in.plain);
    Shapes::strokeCircleInside(p, c, bezelOuterDiameter(in.size) / 2, 1, NightPalette::white(rings.outerOpacity));
    Shapes::strokeCircleInside(p, c, bezelInnerDiameter(in.size) / 2, 0.75, NightPalette::white(rings.innerOpacity));
}

QImage bezelRingsImage(const BezelInput& in, double pixelScale) {
    const ImageKey key{OrbImage::rings, {in.size, in.flash, double(in.plain), pixelScale}};
    if (auto it = imageCache().constFind(key); it != imageCache().constEnd())
        return *it;
    const double side = bezelOuterDiameter(in.size) + 2;
    QImage image(int(std::ceil(side * pixelScale)), int(std::ceil(side * pixelScale)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(pixelScale, pixelScale);
        paintRings(p, QPointF(side / 2, side / 2), in);
    }
    image.setDevicePixelRatio(pixelScale);
    imageCache().insert(key, image);
    return image;
}

} // namespace

QColor orbRimColour(HeroState state) {
    switch (state) {
    case HeroState::ready: return NightPalette::accent();
    case HeroState::black: return NightPalette::accentPale();
    case HeroState::paused: return NightPalette::white(0.4);
    case HeroState::permission: return NightPalette::amber();
    }
    return NightPalette::accent();
}

void paintOrb(QPainter& p, QPointF c, const OrbLook& o, double pixelScale, const PaintedArea& area) {
    drawCentred(p, c, orbBody(o, pixelScale));
    if (o.state == HeroState::ready && !o.plain)
        paintSpark(p, c, o, pixelScale, area);
}

QColor tickColour(TickHue hue, double opacity) {
    switch (hue) {
    case TickHue::white: return NightPalette::white(opacity);
    case TickHue::accentPale: return NightPalette::withOpacity(NightPalette::accentPale(), opacity);
    case TickHue::accent: return NightPalette::withOpacity(NightPalette::accent(), opacity);
    case TickHue::amber: return NightPalette::withOpacity(NightPalette::amber(), opacity);
    }
    return NightPalette::white(opacity);
}

namespace {

QLineF tickLine(QPointF c, const BezelTick& t) {
    const QPointF dir(std::cos(t.angle), std::sin(t.angle));
    return {c + dir * t.innerRadius, c + dir * t.outerRadius};
}

// Where a tick's stroke reaches, its round cap and its smoothing included.
QRectF tickBox(QPointF c, const BezelTick& t) {
    const QLineF line = tickLine(c, t);
    const double reach = t.width / 2 + 1;
    return QRectF(line.p1(), line.p2()).normalized().adjusted(-reach, -reach, reach, reach);
}

void paintTick(QPainter& p, QPointF c, const BezelTick& t) {
    p.setPen(QPen(tickColour(t.hue, t.opacity), t.width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    p.drawLine(tickLine(c, t));
}

void paintTicks(QPainter& p, QPointF c, const BezelInput& in, const PaintedArea& area) {
    for (const BezelTick& t : bezelTicks(in))
        if (area.reaches(tickBox(c, t)))
            paintTick(p, c, t);
}

} // namespace

bool BezelTicksPicture::draw(QPainter& p, QPointF c, const BezelInput& in, double pixelScale) {
    const QTransform& to = p.worldTransform();
    if (to.type() > QTransform::TxScale || (in.flash > 0 && !in.plain))
        return false;
    // The centre in the device's pixels: the picture is drawn about the same place within a pixel, and copied
    // onto whole pixels.
    const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1;
    const QPointF device = to.map(c) * ratio;
    const QPoint whole(int(std::floor(device.x())), int(std::floor(device.y())));
    const Look look{in.state, litTickCount(in.state, in.progress, in.tickCount), in.size, in.tickCount,
                    in.plain ? std::nullopt : in.hoverAngle, in.plain, pixelScale, device - QPointF(whole)};
    if (!m_image.isNull() && !(look == m_look) && onlyLitDiffers(look, m_look)) {
        relight(in);
        m_look = m_seen.emplace(look);
    }
    if (m_image.isNull() || !(look == m_look)) {
        const bool again = m_seen && *m_seen == look;
        m_seen = look;
        if (!again)
            return false;
        // Room for the longest tick, its round cap and its smoothing.
        const int half = int(std::ceil((bezelOuterDiameter(in.size) / 2 + 5) * pixelScale));
        QImage image(2 * half + 1, 2 * half + 1, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return false;
        image.fill(Qt::transparent);
        {
            QPainter ip(&image);
            ip.setRenderHint(QPainter::Antialiasing);
            ip.translate(look.phase + QPointF(half, half));
            ip.scale(to.m11() * ratio, to.m22() * ratio);
            paintTicks(ip, QPointF(0, 0), in, {});
            m_placed = ip.worldTransform();
        }
        image.setDevicePixelRatio(ratio);
        m_image = image;
        m_look = look;
        m_input = in;
    }
    const int half = m_image.width() / 2;
    p.save();
    p.resetTransform();
    p.drawImage(QPointF(whole - QPoint(half, half)) / ratio, m_image);
    p.restore();
    return true;
}

bool BezelTicksPicture::onlyLitDiffers(Look a, const Look& b) {
    a.lit = b.lit;
    return a == b;
}

// Clears the pixels of the ticks that changed and draws there, in their order, every tick that reaches them: the
// same pixels as the whole picture drawn again.
void BezelTicksPicture::relight(const BezelInput& in) {
    const std::vector<BezelTick> before = bezelTicks(m_input), now = bezelTicks(in);
    m_input = in;
    QRegion changed;
    for (size_t i = 0; i < now.size(); ++i)
        if (i >= before.size() || !(before[i] == now[i])) {
            changed += m_placed.mapRect(tickBox({}, now[i])).toAlignedRect();
            if (i < before.size())
                changed += m_placed.mapRect(tickBox({}, before[i])).toAlignedRect();
        }
    if (changed.isEmpty())
        return;
    // Painted pixel for pixel, as when it was made.
    const double ratio = m_image.devicePixelRatio();
    m_image.setDevicePixelRatio(1);
    {
        QPainter ip(&m_image);
        ip.setClipRegion(changed);
        ip.setCompositionMode(QPainter::CompositionMode_Source);
        ip.fillRect(changed.boundingRect(), Qt::transparent);
        ip.setCompositionMode(QPainter::CompositionMode_SourceOver);
        ip.setRenderHint(QPainter::Antialiasing);
        ip.setWorldTransform(m_placed);
        for (const BezelTick& t : now)
            if (changed.intersects(m_placed.mapRect(tickBox({}, t)).toAlignedRect()))
                paintTick(ip, {}, t);
    }
    m_image.setDevicePixelRatio(ratio);
}

void paintBezel(QPainter& p, QPointF c, const BezelInput& in, double pixelScale, const PaintedArea& area,
                BezelTicksPicture* kept) {
    // The two rings are large antialiased strokes: without a flash they are drawn once and kept.
    if (in.flash == 0 || in.plain)
        drawCentred(p, c, bezelRingsImage(in, pixelScale));
    else
        paintRings(p, c, in);
    if (!kept || !kept->draw(p, c, in, pixelScale))
        paintTicks(p, c, in, area);
}

void dropOrbPictures() { imageCache().clear(); }

} // namespace nokto
