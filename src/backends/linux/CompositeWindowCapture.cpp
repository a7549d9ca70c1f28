#include "backends/linux/CompositeWindowCapture.h"

#include "backends/linux/XReply.h"

#include <xcb/composite.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace nokto {

namespace {

// The largest coordinate and size X deals in.
constexpr double maxSide = 32767;

// A window not captured for this long is no longer being trimmed.
constexpr std::chrono::seconds idleRelease{30};

// An error of a checked request, owned; null when the request succeeded.
XReply<xcb_generic_error_t> requestError(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    return own(xcb_request_check(c, cookie));
}

} // namespace

CompositeWindowCapture::~CompositeWindowCapture() {
    if (!m_connection.isConnected())
        return;
    for (const auto& [window, lastUse] : m_redirected)
        xcb_composite_unredirect_window(m_connection.raw(), window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    m_connection.flush();
}

std::optional<WindowImage> CompositeWindowCapture::capture(std::uint32_t window, const WindowRect& area) {
    // The rectangle comes from other apps' reports: beyond X's 16-bit sizes it is nothing a window shows.
    if (!m_connection.isConnected() || !m_connection.hasComposite() || !area.isFinite() || !(area.width >= 1) ||
        !(area.height >= 1) || area.width > maxSide || area.height > maxSide || std::fabs(area.x) > maxSide ||
        std::fabs(area.y) > maxSide)
        return std::nullopt;
    xcb_connection_t* c = m_connection.raw();
    const auto geometryCookie = xcb_get_geometry(c, window);
    const auto positionCookie = xcb_translate_coordinates(c, window, m_connection.root(), 0, 0);
    const auto attributesCookie = xcb_get_window_attributes(c, window);
    auto geometry = own(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    auto position = own(xcb_translate_coordinates_reply(c, positionCookie, nullptr));
    auto attributes = own(xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
    if (!geometry || !position || !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
        geometry->width == 0 || geometry->height == 0)
        return std::nullopt;

    // The area in the window's own pixels, and the part of it the window holds.
    const RootRect inRoot = m_connection.serverToRoot(area);
    const int width = int(std::lround(area.width));
    const int height = int(std::lround(area.height));
    const int left = int(std::lround(inRoot.x)) - position->dst_x;
    const int top = int(std::lround(inRoot.y)) - position->dst_y;
    const int x0 = std::max(left, 0);
    const int y0 = std::max(top, 0);
    const int x1 = std::min(left + width, int(geometry->width));
    const int y1 = std::min(top + height, int(geometry->height));
    if (width <= 0 || height <= 0 || x1 <= x0 || y1 <= y0)
        return std::nullopt;

    if (!ensureRedirected(window))
        return std::nullopt;
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    if (auto error = requestError(c, xcb_composite_name_window_pixmap_checked(c, window, pixmap)))
        return std::nullopt;
    xcb_generic_error_t* imageError = nullptr;
    auto image = own(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, std::int16_t(x0), std::int16_t(y0), std::uint16_t(x1 - x0),
                      std::uint16_t(y1 - y0), ~0u),
        &imageError));
    xcb_free_pixmap(c, pixmap);
    xcb_flush(c);
    std::free(imageError);
    const std::size_t count = std::size_t(x1 - x0) * std::size_t(y1 - y0);
    if (!image || std::size_t(xcb_get_image_data_length(image.get())) < count * 4 ||
        (image->depth != 24 && image->depth != 32))
        return std::nullopt;

    // Z-pixmap words are 0xAARRGGBB in the server's byte order, which is ours on the same machine; swapping
    // red and blue in each word gives the bytes red, green, blue, alpha in a little-endian word.
    static_assert(std::endian::native == std::endian::little);
    WindowImage out;
    out.width = width;
    out.height = height;
    out.rgba.assign(std::size_t(width) * std::size_t(height) * 4, 0);
    const auto* words = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
    const std::uint32_t opaque = image->depth == 24 ? 0xFF000000u : 0;
    const std::size_t runLength = std::size_t(x1 - x0);
    for (int y = y0; y < y1; ++y) {
        const std::uint32_t* row = words + std::size_t(y - y0) * runLength;
        std::uint8_t* target = out.rgba.data() + (std::size_t(y - top) * std::size_t(width) + std::size_t(x0 - left)) * 4;
        for (std::size_t i = 0; i < runLength; ++i) {
            const std::uint32_t p = row[i];
            const std::uint32_t rgba = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16) | opaque;
            std::memcpy(target + i * 4, &rgba, 4);
        }
    }
    return out;
}

bool CompositeWindowCapture::ensureRedirected(std::uint32_t window) {
    const Clock::time_point now = Clock::now();
    std::lock_guard guard(m_lock);
    releaseIdle(now);
    if (auto it = m_redirected.find(window); it != m_redirected.end()) {
        it->second = now;
        return true;
    }
    xcb_connection_t* c = m_connection.raw();
    if (auto error = requestError(c, xcb_composite_redirect_window_checked(c, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC)))
        return false;
    m_redirected[window] = now;
    return true;
}

void CompositeWindowCapture::releaseIdle(Clock::time_point now) {
    for (auto it = m_redirected.begin(); it != m_redirected.end();) {
        if (now - it->second < idleRelease) {
            ++it;
            continue;
        }
        // A window that has gone meanwhile answers with an error, which the event loop logs.
        xcb_composite_unredirect_window(m_connection.raw(), it->first, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        it = m_redirected.erase(it);
    }
}

} // namespace nokto
