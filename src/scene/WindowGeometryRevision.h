#pragma once

#include "platform/Geometry.h"

#include <cstdint>
#include <unordered_map>

namespace nokto {

// Geometry tokens: asynchronous work that started from a window's place holds the window's token and
// applies its result only while the window still stands exactly there.
struct WindowGeometryRevision {
    struct Token {
        std::uint32_t id = 0;
        std::int32_t pid = 0;
        WindowRect bounds; // window-server coordinates
        std::uint64_t generation = 0;
        friend bool operator==(const Token&, const Token&) = default;
    };

    std::uint64_t next = 0; // the last generation handed out
    std::unordered_map<std::uint32_t, Token> current;

    // The window's token: unchanged while pid and bounds stay exactly equal, else a new generation.
    Token stamp(std::uint32_t id, std::int32_t pid, const WindowRect& bounds);
};

} // namespace nokto
