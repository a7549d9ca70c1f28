#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nokto {

// The longest text another program may hand us: an automation URL, a launch argument, the payload of a
// notification. A URL names one command and a payload one app and one short event, so anything longer is
// refused where it arrives, before it is kept, queued or copied.
inline constexpr std::size_t maxOutsideTextBytes = 4 * 1024;

// How a refused text is named in a log line or on the terminal: its length and its first bytes, escaped,
// never the whole of it. `bytes` is its whole length when `text` holds only its start.
std::string outsideTextSummary(std::string_view text, std::size_t bytes);
inline std::string outsideTextSummary(std::string_view text) { return outsideTextSummary(text, text.size()); }

} // namespace nokto
