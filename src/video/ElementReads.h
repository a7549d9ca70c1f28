#pragma once

#include "platform/Accessibility.h"
#include "platform/Geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace nokto {

// The reads of other apps' elements that the video search, the chat column and the title watch share.
namespace VideoFinder {

// One batch read of an element. A field the element lacks, or gives with another type, is empty.
struct Attrs {
    std::string role;
    std::string subrole;
    std::string roleDescription;
    std::string title;
    std::vector<std::string> classes;
    std::optional<WindowRect> frame; // only when both the position and the size came back
    std::vector<AXElement> children;
    bool timedOut = false; // the app did not answer in time ("cannot complete"); every field is empty
};

// Reads role, subrole, role description, position, size, children, DOM classes and title in one request
// under a 0.3 s time-out. A read never fails to its caller: errors give empty fields.
Attrs readAttrs(Accessibility& ax, AXElement element);

} // namespace VideoFinder

// The frame of an element from its position and size, read one after the other (0.25 s each).
std::optional<WindowRect> axFrame(Accessibility& ax, AXElement element);

// The frame of a window element, read as one request (0.25 s); finite values only.
std::optional<WindowRect> axWindowFrame(Accessibility& ax, AXElement window);

// The window element of `pid` whose frame matches `bounds`: each edge and size within 4 pt; a match within
// 0.5 pt in total wins at once, else the closest one (the first of equals).
std::optional<AXElement> axWindowForFrame(Accessibility& ax, pid_t pid, const WindowRect& bounds);

// The text of a value, or none when it holds something else.
const std::string* axText(const AXValue& value);

} // namespace nokto
