/*
 * Keeps painted desk backgrounds as bitmaps, so that repeated frames copy pixels instead of
 * painting the desk again. draw turns the logical size into whole device pixels, asks imageFor for
 * the bitmap under that key, and falls back to direct painting when none can be used. The map and
 * its pixel total change together under one lock.
 */
#include "films/view/FilmDeskCache.h"

#include "films/view/FilmKit.h"

#include <QPainter>

#include <cmath>
#include <charconv>

namespace nokto {

FilmDeskCache& FilmDeskCache::shared() {
    static FilmDeskCache cache;
    return cache;
}

std::string FilmDeskCache::keyFor(long pw, long ph, double s) {
    char scale[64];
    const auto end = std::to_chars(scale, scale + sizeof scale, s).ptr;
    std::string scaleText(scale, end);
    if (scaleText.find_first_of(".e") == std::string::npos)
        scaleText += ".0";
    return std::to_string(pw) + "x" + std::to_string(ph) + "@" + scaleText;
}

void FilmDeskCache::draw(QPainter& p, double w, double h) {
    const double s = FilmKit::pixelScale(p);
    // Rounded up so the bitmap covers the whole area: w = 100.3 at scale 2 needs 201 pixels.
    const double pwReal = std::max(1.0, std::ceil(w * s));
    const double phReal = std::max(1.0, std::ceil(h * s));
    // A size that is no number, or one whose bitmap alone passes the pixel limit, is drawn directly.
    if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0) || !std::isfinite(pwReal * phReal) ||
        pwReal * phReal > maxPixels) {
        // An empty or non-finite size paints nothing at all.
        if (std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0)
            FilmKit::paintDesk(p, w, h);
        return;
    }
    const long pw = long(pwReal), ph = long(phReal);
    const QImage image = imageFor(keyFor(pw, ph, s), pw, ph, s);
    if (image.isNull()) {
        FilmKit::paintDesk(p, w, h);
        return;
    }
    // Drawn pixel for pixel at the device position of the origin: a plain copy, without resampling.
    const QTransform device = p.deviceTransform();
    if (device.isScaling() && std::abs(device.m11() - s) < 1e-9 && std::abs(device.m22() - s) < 1e-9 &&
        device.m12() == 0 && device.m21() == 0) {
        p.save();
        p.resetTransform();
        p.drawImage(QPointF(std::round(device.dx()), std::round(device.dy())), image);
        p.restore();
        return;
    }
    p.drawImage(QRectF(0, 0, pw / s, ph / s), image);
}

QImage FilmDeskCache::imageFor(const std::string& key, long pw, long ph, double s) {
    // Held while painting too, so two threads wanting the same key do not paint it twice.
    std::lock_guard lock(m_lock);
    if (const auto it = m_images.find(key); it != m_images.end())
        return it->second;
    QImage image(int(pw), int(ph), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is copied into the map.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(s, s);
        FilmKit::paintDesk(painter, pw / s, ph / s);
    }
    const double pixels = double(pw) * double(ph);
    // Checked before inserting, so the limits include the new image. Everything is dropped at
    // once, with no order of use to track.
    if (m_images.size() + 1 > maxImages || m_pixels + pixels > maxPixels) {
        m_images.clear();
        m_pixels = 0;
    }
    m_images.emplace(key, image);
    m_pixels += pixels;
    // QImage shares its pixels by reference count, so a later clear leaves the caller's copy
    // intact.
    return image;
}

std::size_t FilmDeskCache::size() const {
    std::lock_guard lock(m_lock);
    return m_images.size();
}

double FilmDeskCache::pixelTotal() const {
    std::lock_guard lock(m_lock);
    return m_pixels;
}

bool FilmDeskCache::contains(const std::string& key) const {
    std::lock_guard lock(m_lock);
    return m_images.count(key) > 0;
}

void FilmDeskCache::clear() {
    std::lock_guard lock(m_lock);
    m_images.clear();
    m_pixels = 0;
}

} // namespace nokto
