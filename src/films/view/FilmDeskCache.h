#pragma once

#include <QImage>

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

class QPainter;

namespace nokto {

// The desktop backdrop of the films, rendered once per pixel size and scale and shared by every frame and
// every film. It holds at most 25 images and at most 4 megapixels: a new image that would pass either limit
// empties it first, and a size that cannot be a bitmap (not finite, empty, or larger than the pixel limit
// alone) is painted straight onto the target without caching.
class FilmDeskCache {
public:
    static constexpr std::size_t maxImages = 25;
    static constexpr double maxPixels = 4.0 * 1024 * 1024;

    // The process's shared cache; every access holds its lock.
    static FilmDeskCache& shared();

    // Draws the backdrop of a w × h picture at the painter's origin.
    void draw(QPainter& p, double w, double h);

    std::size_t size() const;
    double pixelTotal() const;
    bool contains(const std::string& key) const;
    void clear();

    // The key of a backdrop of pw × ph pixels at scale s: "800x500@2.0".
    static std::string keyFor(long pw, long ph, double s);

private:
    FilmDeskCache() = default;
    // The cached image for the key, rendered on a miss; null when the size is not cached.
    QImage imageFor(const std::string& key, long pw, long ph, double s);

    mutable std::mutex m_lock;
    std::map<std::string, QImage> m_images;
    double m_pixels = 0;
};

} // namespace nokto
