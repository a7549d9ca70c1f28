/*
 * Reads a loosely typed value through typed accessors that answer nothing on a wrong type instead
 * of failing. Lookups by key or index return a reference to a shared missing value when nothing is
 * found, so reads can be chained through absent levels and checked once at the end. Equality
 * compares kinds first, then contents.
 */
#include "platform/Value.h"

#include <cmath>

namespace nokto {

namespace {
const Value& missingValue() {
    // Static, so the returned reference stays valid after the lookup that gave it.
    static const Value missing;
    return missing;
}
} // namespace

Value::Kind Value::kind() const {
    // The numbers follow the order of the variant's alternatives in the header; reordering or
    // inserting one there must change these cases too.
    switch (m_v.index()) {
    case 0: return Kind::missing;
    case 1: return Kind::null;
    case 2: return Kind::boolean;
    case 3: return Kind::integer;
    case 4: return Kind::real;
    case 5: return Kind::string;
    case 6: return Kind::data;
    case 7: return Kind::array;
    default: return Kind::object;
    }
}

std::optional<bool> Value::asBool() const {
    if (const bool* b = std::get_if<bool>(&m_v))
        return *b;
    return std::nullopt;
}

std::optional<std::int64_t> Value::asInteger() const {
    if (const std::int64_t* i = std::get_if<std::int64_t>(&m_v))
        return *i;
    if (const double* d = std::get_if<double>(&m_v)) {
        // Whole reals only: 3.0 gives 3, while 3.5, NaN and 1e19 give none. The bounds lie just
        // inside the 64-bit range, since casting a real beyond it is undefined.
        if (std::isfinite(*d) && std::floor(*d) == *d && *d >= -9.2e18 && *d <= 9.2e18)
            return static_cast<std::int64_t>(*d);
    }
    return std::nullopt;
}

std::optional<double> Value::asDouble() const {
    if (const std::int64_t* i = std::get_if<std::int64_t>(&m_v))
        return static_cast<double>(*i);
    if (const double* d = std::get_if<double>(&m_v))
        return *d;
    return std::nullopt;
}

std::optional<std::string> Value::asString() const {
    if (const std::string* s = std::get_if<std::string>(&m_v))
        return *s;
    return std::nullopt;
}

const std::string* Value::stringPtr() const { return std::get_if<std::string>(&m_v); }

const Value::Data* Value::asData() const { return std::get_if<Data>(&m_v); }

const Value::Array* Value::asArray() const {
    if (const auto* a = std::get_if<std::shared_ptr<Array>>(&m_v))
        return a->get();
    return nullptr;
}

const Value::Object* Value::asObject() const {
    if (const auto* o = std::get_if<std::shared_ptr<Object>>(&m_v))
        return o->get();
    return nullptr;
}

const Value& Value::operator[](const std::string& key) const {
    if (const Object* o = asObject()) {
        auto it = o->find(key);
        if (it != o->end())
            return it->second;
    }
    return missingValue();
}

const Value& Value::at(std::size_t index) const {
    if (const Array* a = asArray()) {
        if (index < a->size())
            return (*a)[index];
    }
    return missingValue();
}

// An integer 1 and a real 1.0 differ in kind, so they are unequal.
bool operator==(const Value& a, const Value& b) {
    if (a.kind() != b.kind())
        return false;
    // Arrays and objects sit behind shared pointers, which the variant would compare by address;
    // their elements are compared here instead.
    if (const Value::Array* x = a.asArray())
        return *x == *b.asArray();
    if (const Value::Object* x = a.asObject())
        return *x == *b.asObject();
    return a.m_v == b.m_v;
}

} // namespace nokto
