#pragma once

#include "platform/Drawing.h"
#include "platform/Geometry.h"
#include "platform/Value.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace nokto {

// Keys of one window record of the window list. A record is a `Value` object; any field may be missing or
// of another type, and readers must check.
namespace WindowKeys {
inline constexpr const char* number = "windowNumber";   // integer, 1 ... 2^32-1
inline constexpr const char* ownerPid = "ownerPID";     // integer
inline constexpr const char* ownerName = "ownerName";   // string
inline constexpr const char* name = "name";             // string, the window's title
inline constexpr const char* layer = "layer";           // integer
inline constexpr const char* bounds = "bounds";         // object {x, y, width, height}, window-server coords
// object like bounds, present where the window draws beyond its bounds (the edge and shadow a client drawing
// its own decorations keeps around them): the whole of it, which a cover hides
inline constexpr const char* coverBounds = "coverBounds";
inline constexpr const char* alpha = "alpha";           // real, 0 ... 1
inline constexpr const char* isOnscreen = "isOnscreen"; // boolean
} // namespace WindowKeys

// Layers of the window list, as the program's logic counts them.
namespace WindowLayers {
inline constexpr int normal = 0;
inline constexpr int floating = 3;
inline constexpr int panel = 8;       // utility and dialog windows that stay above their app
inline constexpr int dock = 20;       // docks, panels and bars with struts
inline constexpr int popUpMenu = 101; // menus and tool tips
inline constexpr int overlay = 102;
} // namespace WindowLayers

// A picture of one rectangle of one window: the window's own pixels (no frame, no shadow, whatever lies
// over it), one pixel per point, four bytes a pixel (red, green, blue, alpha premultiplied), rows top to
// bottom. Parts of the rectangle outside the window are transparent black.
struct WindowImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    bool hdr = false; // the window shows high-dynamic-range content, which these bytes do not hold faithfully
};

// What one change of the window list may have touched.
enum class WindowListChange {
    inPlace,  // windows moved, resized or retitled where they stand in the stacking, nothing more
    stacking, // windows may have come, gone, been shown or hidden, or changed places
};

// The windows of every application, front to back.
class WindowList {
public:
    virtual ~WindowList() = default;

    // Every on-screen window, front to back, desktop elements left out. Missing when the list cannot be
    // read; otherwise normally an array of record objects (but callers must check).
    virtual Value onScreenWindows() = 0;

    // A count that grows whenever the list may have changed since it was last read (a window made, gone,
    // mapped, moved, restacked or retitled, one of our own windows changed); none when the desktop cannot
    // tell, and each read must then be taken as new. Equal counts mean a read now gives the last read's list.
    virtual std::optional<std::uint64_t> changeCount() { return std::nullopt; }

    // A count that grows with each change that is not in place: equal counts mean no window came, went, was
    // shown or hidden or changed places since, though windows may have moved. None when the desktop cannot
    // tell.
    virtual std::optional<std::uint64_t> stackingChangeCount() { return changeCount(); }

    // Called on the main thread each time the change count grows, with what the change may have touched,
    // also from inside a call into the list, so it should only note that a read is due and never call into
    // the list. One observer: a later one takes the place of the earlier.
    virtual void observeChanges(std::function<void(WindowListChange)> observer) { (void)observer; }

    // The list restricted to one window: an empty array when the system knows no such window.
    virtual Value windowRecord(std::uint32_t windowNumber) = 0;

    // Hit test: the front-most window behind window `below` (0: from the very front) whose input region
    // holds the point (window-server coordinates), so a window that lets clicks through is passed over.
    // 0 when no window takes the point; none when the desktop cannot answer. Our own windows count too.
    virtual std::optional<std::uint32_t> windowNumberAt(WindowPoint point, std::uint32_t below) {
        (void)point;
        (void)below;
        return std::nullopt;
    }

    // The current picture of one rectangle (window-server coordinates) of a window; none when the window
    // cannot be captured (gone, unmapped, or the rectangle misses it).
    virtual std::optional<WindowImage> windowImage(std::uint32_t windowNumber, const WindowRect& area) = 0;

    // Whether this program may capture other apps' windows. Only asks, never prompts the user.
    virtual bool captureAllowed() { return true; }

    // Raises another app's window above the others through the window manager, leaving the focus where it
    // is. 0 when the request was taken, else the desktop's error code.
    virtual int restackAbove(std::uint32_t windowNumber) {
        (void)windowNumber;
        return restackUnsupported;
    }
    static constexpr int restackUnsupported = -1;

    // Sends a window behind the others through the window manager. 0 when the request was taken, else the
    // desktop's error code.
    virtual int restackBelow(std::uint32_t windowNumber) {
        (void)windowNumber;
        return restackUnsupported;
    }
};

} // namespace nokto
