#pragma once

// Whether a reply already takes in what an event told. An event carries the sequence number of the last
// request of ours the server had read when it sent the event, so an event sent before the server read a request
// of ours tells of a change made before that request was answered.

#include <xcb/xcb.h>

#include <cstdint>

namespace nokto {

// Sequence numbers wrap around; of two within half the range of each other, the one behind is the earlier.
inline bool sentBeforeRequest(const xcb_generic_event_t& event, std::uint32_t requestSequence) {
    return std::int32_t(event.full_sequence - requestSequence) < 0;
}

} // namespace nokto
