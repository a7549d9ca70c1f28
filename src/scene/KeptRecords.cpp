// Finding a list's records among those of the list read before it, by identity.
#include "scene/KeptRecords.h"

#include <algorithm>

namespace nokto {

std::optional<std::size_t> KeptRecords::find(const Value& record) {
    const Value::Object* object = record.asObject();
    if (!m_before || !object)
        return std::nullopt;
    const std::size_t end = std::min(m_before->size(), m_next + 1 + lookAhead);
    for (std::size_t place = m_next; place < end; ++place) {
        if ((*m_before)[place].asObject() == object) {
            m_next = place + 1;
            return place;
        }
    }
    return std::nullopt;
}

} // namespace nokto
