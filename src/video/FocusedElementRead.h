#pragma once

#include "platform/Accessibility.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <optional>

namespace nokto {

// Where an app's keyboard focus is and whether it takes typed text.
struct FocusedElement {
    std::optional<WindowRect> frame; // window-server coordinates
    std::optional<bool> isTextInput; // none: the focused element's role could not be read
};

// Reads the focused element of the app `pid`: one application read and up to four element reads, each
// within 0.3 s. An app that names no focused element gives neither a frame nor an answer. Runs on the
// accessibility queue.
FocusedElement readFocusedElement(Accessibility& ax, std::int32_t pid);

// The frame of a focused element from its position, then its size (each within 0.3 s); none unless both
// read as finite values with a size of at least zero.
std::optional<WindowRect> axFocusFrame(Accessibility& ax, AXElement element);

} // namespace nokto
