#pragma once

#include "modes/CustomMark.h"
#include "platform/Value.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

// What the stored marks value held. Each entry of the array is read on its own, so one damaged entry costs
// only itself: it is kept as it was stored and written back with the readable marks.
struct StoredCustomMarks {
    std::vector<CustomMark> marks;        // the readable entries, in stored order
    std::vector<std::string> keptEntries; // the unreadable entries, each as its JSON text
    // The whole stored value when it is not the bytes of a JSON array; nothing of it could be read.
    std::optional<Value> unreadableValue;
};

// Reads the stored value; every unreadable entry is logged with its index and the reason, never its text.
StoredCustomMarks decodeCustomMarks(const Value& stored, const std::function<void(const std::string&)>& log);

// The stored form: the UTF-8 bytes of a JSON array of the marks, followed by the kept entries unchanged.
Value encodeCustomMarks(const std::vector<CustomMark>& marks, const std::vector<std::string>& keptEntries);

} // namespace nokto
