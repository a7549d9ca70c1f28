#pragma once

#include "platform/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nokto {

// A colour with straight (not premultiplied) components from 0 to 1.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    friend bool operator==(const Color&, const Color&) = default;
};

// A picture held in memory: premultiplied ARGB, one 32-bit word a pixel, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    Image() = default;
    Image(int w, int h, std::uint32_t fill = 0) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), fill) {}
    std::uint32_t pixel(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    void setPixel(int x, int y, std::uint32_t argb) { pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = argb; }
};

inline constexpr std::uint32_t packArgb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return (std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

enum class FontWeight { regular, medium, semibold, bold };
enum class TextAlignment { leading, center, trailing };

// One step of a panel's drawing. Coordinates are panel-local points, origin at the bottom-left corner.
struct DrawItem {
    enum class Kind { fillRect, strokeRect, text, image };
    Kind kind = Kind::fillRect;
    Rect rect;
    Color color;
    double cornerRadius = 0;
    double lineWidth = 1;
    std::string text;
    double fontSize = 13;
    FontWeight weight = FontWeight::regular;
    TextAlignment alignment = TextAlignment::leading;
    Image image;
    // When not empty, the item shows only inside the union of these rectangles (panel-local points).
    std::vector<Rect> clip;
};

// What a panel shows, painted in order over a clear background.
struct Drawing {
    std::vector<DrawItem> items;
};

} // namespace nokto
