#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace nokto {

// A loosely typed value as other programs and stores hand it to us: window records, defaults values,
// accessibility attributes, JSON. A read of the wrong type answers "missing" rather than a guess, so the
// validation paths of the callers are real code.
class Value {
public:
    enum class Kind { missing, null, boolean, integer, real, string, data, array, object };

    using Array = std::vector<Value>;
    using Object = std::map<std::string, Value>;
    struct Data {
        std::vector<std::uint8_t> bytes;
        friend bool operator==(const Data&, const Data&) = default;
    };

    Value() = default; // missing
    static Value null() { return Value(Null{}); }
    Value(bool b) : m_v(b) {}
    Value(int i) : m_v(static_cast<std::int64_t>(i)) {}
    Value(unsigned i) : m_v(static_cast<std::int64_t>(i)) {}
    Value(long i) : m_v(static_cast<std::int64_t>(i)) {}
    Value(long long i) : m_v(static_cast<std::int64_t>(i)) {}
    Value(unsigned long i) : m_v(static_cast<std::int64_t>(i)) {}
    Value(unsigned long long i) : m_v(static_cast<std::int64_t>(i)) {}
    Value(double d) : m_v(d) {}
    Value(const char* s) : m_v(std::string(s)) {}
    Value(std::string s) : m_v(std::move(s)) {}
    Value(Data d) : m_v(std::move(d)) {}
    Value(Array a) : m_v(std::make_shared<Array>(std::move(a))) {}
    Value(Object o) : m_v(std::make_shared<Object>(std::move(o))) {}

    Kind kind() const;
    bool isMissing() const { return kind() == Kind::missing; }
    bool isNumber() const { return kind() == Kind::integer || kind() == Kind::real; }

    // Typed reads. Booleans are never numbers and numbers never booleans.
    std::optional<bool> asBool() const;
    std::optional<std::int64_t> asInteger() const; // integers, and reals that are whole and in range
    std::optional<double> asDouble() const;        // any number
    std::optional<std::string> asString() const;
    const std::string* stringPtr() const;
    const Data* asData() const;
    const Array* asArray() const;
    const Object* asObject() const;

    // Member of an object; missing when this is no object or has no such key.
    const Value& operator[](const std::string& key) const;
    // Element of an array; missing when out of range.
    const Value& at(std::size_t index) const;

    friend bool operator==(const Value& a, const Value& b);

private:
    struct Missing {
        friend bool operator==(const Missing&, const Missing&) = default;
    };
    struct Null {
        friend bool operator==(const Null&, const Null&) = default;
    };
    explicit Value(Null n) : m_v(n) {}

    std::variant<Missing, Null, bool, std::int64_t, double, std::string, Data, std::shared_ptr<Array>,
                 std::shared_ptr<Object>>
        m_v;
};

} // namespace nokto
