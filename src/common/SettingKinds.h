#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace nokto {

class Defaults;
class Value;

// The kinds of stored settings. Each kind knows how the store's loosely typed value reads as its type, what
// it writes back, and holds the setting's key, default and validation. Values are read fresh from the
// store on every call and never cached, so a change made by the settings window, an automation command or
// a script is seen by the very next read. A value that is absent or of the wrong type reads as the default.

// What every setting does with its key, whatever its kind.
class StoredKey {
public:
    constexpr explicit StoredKey(std::string_view key) : m_key(key) {}
    constexpr std::string_view key() const { return m_key; }
    // Whether the store holds anything under the key, of any type.
    bool isStored(const Defaults& defaults) const;
    void remove(Defaults& defaults) const;

protected:
    Value storedValue(const Defaults& defaults) const;
    // The stored value handed to `read` where the store keeps it, without a copy.
    void readStoredValue(const Defaults& defaults, const std::function<void(const Value&)>& read) const;
    void store(Defaults& defaults, const Value& value) const;

private:
    std::string_view m_key;
};

// A Boolean: a stored Boolean, or a number that is exactly 0 or 1.
class BoolSetting : public StoredKey {
public:
    constexpr BoolSetting(std::string_view key, bool fallback) : StoredKey(key), m_fallback(fallback) {}
    constexpr bool fallback() const { return m_fallback; }
    std::optional<bool> stored(const Defaults& defaults) const;
    bool read(const Defaults& defaults) const { return stored(defaults).value_or(m_fallback); }
    void write(Defaults& defaults, bool value) const;
    // Only a bool is written as a Boolean: a number or a pointer here is a mistake.
    template <typename Other>
    void write(Defaults&, Other) const = delete;

private:
    bool m_fallback;
};

// A whole number: an integer, or a real that is exactly a whole number.
class WholeNumberSetting : public StoredKey {
public:
    // Turns a readable stored value into the one used: itself, a value pulled into range, or the default.
    using Validate = std::int64_t (*)(std::int64_t stored, std::int64_t fallback);
    constexpr WholeNumberSetting(std::string_view key, std::int64_t fallback, Validate validate = nullptr)
        : StoredKey(key), m_fallback(fallback), m_validate(validate) {}
    constexpr std::int64_t fallback() const { return m_fallback; }
    std::optional<std::int64_t> stored(const Defaults& defaults) const;
    std::int64_t validated(std::int64_t stored) const {
        return m_validate ? m_validate(stored, m_fallback) : stored;
    }
    std::int64_t read(const Defaults& defaults) const;

private:
    std::int64_t m_fallback;
    Validate m_validate;
};

// Any number.
class FloatSetting : public StoredKey {
public:
    using Validate = double (*)(double stored, double fallback);
    constexpr FloatSetting(std::string_view key, double fallback, Validate validate = nullptr)
        : StoredKey(key), m_fallback(fallback), m_validate(validate) {}
    constexpr double fallback() const { return m_fallback; }
    std::optional<double> stored(const Defaults& defaults) const;
    double validated(double stored) const { return m_validate ? m_validate(stored, m_fallback) : stored; }
    double read(const Defaults& defaults) const;
    void write(Defaults& defaults, double value) const;

private:
    double m_fallback;
    Validate m_validate;
};

// Text, or the decimal text of a stored number ("2.5", "300").
class TextSetting : public StoredKey {
public:
    constexpr TextSetting(std::string_view key, std::string_view fallback)
        : StoredKey(key), m_fallback(fallback) {}
    std::string fallback() const { return std::string(m_fallback); }
    std::optional<std::string> stored(const Defaults& defaults) const;
    std::string read(const Defaults& defaults) const { return stored(defaults).value_or(fallback()); }
    void write(Defaults& defaults, const std::string& value) const;

private:
    std::string_view m_fallback;
};

// A line list stored as text: one entry per line feed, empty lines dropped, entries not trimmed. Empty
// when absent.
class LineListSetting : public StoredKey {
public:
    constexpr explicit LineListSetting(std::string_view key) : StoredKey(key) {}
    // The stored text itself, for comparisons with whole texts written by older versions.
    std::optional<std::string> storedText(const Defaults& defaults) const;
    std::set<std::string> read(const Defaults& defaults) const;
    // The entries in stored order, repeats kept; empty lines dropped, nothing trimmed.
    std::vector<std::string> lines(const Defaults& defaults) const;
    // Writes the entries one per line, in the order given.
    void write(Defaults& defaults, const std::vector<std::string>& lines) const;
    // Writes the entries one per line, in ascending order.
    void write(Defaults& defaults, const std::set<std::string>& lines) const;
};

// A moment as seconds since 1970, 0 for none. Read leniently, as dates written by every version read:
// numbers, Booleans as 1 or 0, number text; 0 for anything else.
class DateSetting : public StoredKey {
public:
    constexpr explicit DateSetting(std::string_view key) : StoredKey(key) {}
    WallTime read(const Defaults& defaults) const;
    // The moment's seconds, or the whole number 0 for none (the key stays).
    void write(Defaults& defaults, std::optional<WallTime> moment) const;
};

// A running figure read leniently like a date (0 for anything unreadable), then validated.
class LenientNumberSetting : public StoredKey {
public:
    using Validate = double (*)(double stored, double fallback);
    constexpr LenientNumberSetting(std::string_view key, Validate validate)
        : StoredKey(key), m_validate(validate) {}
    constexpr double fallback() const { return 0.0; }
    // The lenient reading, not yet validated.
    double stored(const Defaults& defaults) const;
    double validated(double stored) const { return m_validate(stored, fallback()); }
    double read(const Defaults& defaults) const { return validated(stored(defaults)); }
    void write(Defaults& defaults, double value) const;

private:
    Validate m_validate;
};

// A structured value (an array or an object) whose owner parses and validates it.
class StructuredSetting : public StoredKey {
public:
    constexpr explicit StructuredSetting(std::string_view key) : StoredKey(key) {}
    Value read(const Defaults& defaults) const;
    void write(Defaults& defaults, const Value& value) const;
};

} // namespace nokto
