#pragma once

#include <QString>

namespace nokto {

// The largest text a bus message may carry to us; a larger one is refused before any other work. A URL or a
// notification's payload is a few hundred bytes.
inline constexpr qsizetype maxBusTextBytes = 1024 * 1024;

// Whether a message's text is over the limit, counted as UTF-8 as it came over the bus.
inline bool overBusTextLimit(const QString& text) {
    // Every UTF-16 unit is at least one byte of UTF-8: a long text is over without being converted.
    return text.size() > maxBusTextBytes || text.toUtf8().size() > maxBusTextBytes;
}

} // namespace nokto
