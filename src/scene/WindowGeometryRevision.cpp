// Geometry tokens of windows.
#include "scene/WindowGeometryRevision.h"

namespace nokto {

WindowGeometryRevision::Token WindowGeometryRevision::stamp(std::uint32_t id, std::int32_t pid, const WindowRect& bounds) {
    auto it = current.find(id);
    if (it != current.end() && it->second.pid == pid && it->second.bounds == bounds)
        return it->second;
    // Generations only go up, so a window that moves away and comes back gets a token unequal to
    // the one held from before.
    ++next;
    Token token{id, pid, bounds, next};
    current[id] = token;
    return token;
}

} // namespace nokto
