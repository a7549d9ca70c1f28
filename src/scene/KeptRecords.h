#pragma once

#include "platform/Value.h"

#include <cstddef>
#include <optional>

namespace nokto {

// Finds the records of a list read now among those of the list read before it. The desktop hands out a
// record it kept as the same object, so a record found is the same window as read then, field for field;
// and it keeps the records' order, so walking both lists side by side finds a kept record at once, a few
// places on at most where windows came or went between. A record not found there is new, or moved far in
// the stack: its finder reads it, which reads a moved record alike, so nothing hangs on finding every one.
// The caller keeps the earlier list alive, so no other record can stand at the address of one of its records.
class KeptRecords {
public:
    explicit KeptRecords(const Value::Array* before) : m_before(before) {}
    // Where `record` stood in the earlier list, when it is found after the last record found. Each place of
    // the earlier list is answered at most once.
    std::optional<std::size_t> find(const Value& record);

private:
    static constexpr std::size_t lookAhead = 32; // places tried past the next one, as many windows as may come or go at once

    const Value::Array* m_before = nullptr;
    std::size_t m_next = 0; // the place after the last record found
};

} // namespace nokto
