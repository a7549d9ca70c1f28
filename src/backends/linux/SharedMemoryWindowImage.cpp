#include "backends/linux/SharedMemoryWindowImage.h"

#include <bit>
#include <cstdlib>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace nokto {

// A memory file mapped here and attached on the server. Its pages are made when it is mapped, as a segment
// is made ahead of the frames: the first frame written into it then takes no page faults.
struct SharedMemoryWindowImage::Segment {
    xcb_connection_t* connection = nullptr;
    std::uint32_t id = 0;
    void* memory = MAP_FAILED;
    std::size_t size = 0;

    ~Segment() {
        if (id)
            xcb_shm_detach(connection, id);
        if (memory != MAP_FAILED)
            munmap(memory, size);
    }

    // Null when the file cannot be made or the server refuses it.
    static std::unique_ptr<Segment> make(xcb_connection_t* connection, std::size_t size) {
        const int file = memfd_create("nokto-window-picture", MFD_CLOEXEC);
        if (file < 0)
            return nullptr;
        auto segment = std::make_unique<Segment>();
        segment->connection = connection;
        segment->size = size;
        if (ftruncate(file, off_t(size)) == 0)
            segment->memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, file, 0);
        if (segment->memory == MAP_FAILED) {
            close(file);
            return nullptr;
        }
        // The connection closes the file once it is sent.
        const std::uint32_t id = xcb_generate_id(connection);
        const xcb_void_cookie_t attached = xcb_shm_attach_fd_checked(connection, id, file, 1);
        if (xcb_generic_error_t* error = xcb_request_check(connection, attached)) {
            std::free(error);
            return nullptr;
        }
        segment->id = id;
        return segment;
    }
};

namespace {

// Files pass only over a local socket; sending one over any other ends the connection.
bool reachedThroughLocalSocket(xcb_connection_t* connection) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int descriptor = xcb_get_file_descriptor(connection);
    return getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
           address.ss_family == AF_UNIX;
}

} // namespace

bool SharedMemoryWindowImage::serverCanTake(xcb_connection_t* connection) {
    if constexpr (std::endian::native != std::endian::little)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    // 24 and 32 bit pictures take a word per pixel.
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats))
        if ((formats.data->depth == 24 || formats.data->depth == 32) && formats.data->bits_per_pixel != 32)
            return false;
    if (!reachedThroughLocalSocket(connection))
        return false;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!extension || !extension->present)
        return false;
    xcb_shm_query_version_reply_t* version =
        xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr);
    if (!version)
        return false;
    // Memory files came with version 1.2.
    const bool takesFiles =
        version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2);
    std::free(version);
    return takesFiles;
}

std::unique_ptr<SharedMemoryWindowImage> SharedMemoryWindowImage::make(xcb_connection_t* connection,
                                                                       std::uint32_t window, int depth,
                                                                       int width, int height) {
    if (depth != 24 && depth != 32)
        return nullptr;
    std::unique_ptr<SharedMemoryWindowImage> image(new SharedMemoryWindowImage(connection, window, depth));
    if (!image->pixelsFor(width, height))
        return nullptr;
    image->m_drawing = xcb_generate_id(connection);
    xcb_create_gc(connection, image->m_drawing, window, 0, nullptr);
    return image;
}

SharedMemoryWindowImage::SharedMemoryWindowImage(xcb_connection_t* connection, std::uint32_t window,
                                                 int depth)
    : m_connection(connection), m_window(window), m_depth(depth) {}

SharedMemoryWindowImage::~SharedMemoryWindowImage() {
    if (m_takenAsked)
        xcb_discard_reply(m_connection, *m_takenAsked);
    m_segment.reset();
    if (m_drawing)
        xcb_free_gc(m_connection, m_drawing);
    xcb_flush(m_connection);
}

void SharedMemoryWindowImage::waitUntilTaken() {
    if (!m_takenAsked)
        return;
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus_cookie_t{*m_takenAsked}, nullptr));
    m_takenAsked.reset();
}

std::uint32_t* SharedMemoryWindowImage::pixelsFor(int width, int height) {
    if (width < 1 || height < 1)
        return nullptr;
    waitUntilTaken();
    const std::size_t size = std::size_t(width) * std::size_t(height) * 4;
    if (!m_segment || m_segment->size < size) {
        m_segment.reset();
        m_segment = Segment::make(m_connection, size);
        if (!m_segment)
            return nullptr;
    }
    m_width = width;
    m_height = height;
    return static_cast<std::uint32_t*>(m_segment->memory);
}

void SharedMemoryWindowImage::put() {
    if (!m_segment || !m_drawing)
        return;
    xcb_shm_put_image(m_connection, m_window, m_drawing, std::uint16_t(m_width), std::uint16_t(m_height), 0,
                      0, std::uint16_t(m_width), std::uint16_t(m_height), 0, 0, std::uint8_t(m_depth),
                      XCB_IMAGE_FORMAT_Z_PIXMAP, 0, m_segment->id, 0);
    // Requests are handled in order: the reply to this one comes once the picture has been taken.
    m_takenAsked = xcb_get_input_focus(m_connection).sequence;
    xcb_flush(m_connection);
}

} // namespace nokto
