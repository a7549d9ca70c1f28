#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

struct xcb_connection_t;

namespace nokto {

// A window's picture handed to the X server through a segment of memory both share, for a renderer that
// draws in the program's own memory: one small request per frame instead of the whole picture written
// through the X socket. The segment is a memory file passed to the server once (read-only on its side);
// a picture is written while the server has finished with the one before, told by the reply to a request
// sent right after each hand-over.
//
// Used from one thread at a time. Requests go on the program's connection, so they keep their order with
// the panel changes made on it.
class SharedMemoryWindowImage {
public:
    // Whether the server is reached through a local socket, can take segments as memory files, and its 24
    // and 32 bit pictures are words of blue, green, red and alpha in this machine's byte order; asked once.
    static bool serverCanTake(xcb_connection_t* connection);
    // For a window of `depth` (24 or 32 bits), with room for `width` x `height` pixels; null when the
    // server does not take the segment.
    static std::unique_ptr<SharedMemoryWindowImage> make(xcb_connection_t* connection, std::uint32_t window,
                                                         int depth, int width, int height);
    ~SharedMemoryWindowImage();
    SharedMemoryWindowImage(const SharedMemoryWindowImage&) = delete;
    SharedMemoryWindowImage& operator=(const SharedMemoryWindowImage&) = delete;

    // Room for a picture of `width` x `height` premultiplied ARGB words, rows from the top, once the server
    // is done with the last one; a segment too small is replaced. Null when no segment can be made.
    std::uint32_t* pixelsFor(int width, int height);
    // Hands the picture written last to the server, drawn at the window's top left.
    void put();

private:
    struct Segment;
    SharedMemoryWindowImage(xcb_connection_t* connection, std::uint32_t window, int depth);
    // Waits for the server to be done with the last picture handed over.
    void waitUntilTaken();

    xcb_connection_t* m_connection;
    std::uint32_t m_window;
    int m_depth;
    std::uint32_t m_drawing = 0; // the graphics context the pictures are put with
    std::unique_ptr<Segment> m_segment;
    int m_width = 0;
    int m_height = 0;
    // The request whose reply tells that the last picture was taken.
    std::optional<unsigned> m_takenAsked;
};

} // namespace nokto
