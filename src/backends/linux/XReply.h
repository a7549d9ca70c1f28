#pragma once

#include <cstdlib>
#include <memory>

namespace nokto {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

// An xcb reply (or event, or error) owned until the end of its scope; xcb allocates them with malloc.
template <typename Reply>
using XReply = std::unique_ptr<Reply, FreeDeleter>;

template <typename Reply>
XReply<Reply> own(Reply* reply) {
    return XReply<Reply>(reply);
}

} // namespace nokto
