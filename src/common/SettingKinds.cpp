/*
 * Converts between the store's loosely typed values and the types the settings promise. The typed
 * kinds go through StoredKey for access to the store and through the small converters at the top
 * for meaning. The strict ones (booleanOf, textOf, the Value's own number reads) give nothing for
 * a value that does not fit, which lets `read` choose the default; lenientNumberOf gives 0 instead
 * and serves dates and running figures.
 */
#include "common/SettingKinds.h"

#include "platform/Defaults.h"

#include <array>
#include <charconv>
#include <cmath>

namespace nokto {

namespace {

// Shortest decimal text of a number, as the store writes a number read as text ("2.5", "300").
std::string numberText(double d) {
    // 64 characters are ample: the shortest text that reads back as the same double needs at most
    // 24, so the result needs no error check.
    std::array<char, 64> buffer{};
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), d);
    return std::string(buffer.data(), result.ptr);
}

// Number text with leading blanks, as the store's lenient read accepts it; nothing when no number leads.
std::optional<double> leadingNumber(const std::string& text) {
    std::size_t start = text.find_first_not_of(" \t\n\r");
    if (start == std::string::npos)
        return std::nullopt;
    // from_chars accepts neither leading blanks nor a plus sign, so both are stepped over by hand.
    // What follows the number is ignored: " +2.5 px" gives 2.5, while "px" gives nothing.
    const char* first = text.data() + start;
    if (*first == '+')
        ++first;
    double d = 0;
    auto result = std::from_chars(first, text.data() + text.size(), d);
    // Text too large for a double, such as "1e999", ends here as well.
    if (result.ec != std::errc())
        return std::nullopt;
    return d;
}

std::optional<std::string> textOf(const Value& v) {
    if (const std::string* s = v.stringPtr())
        return *s;
    // Integers are handled before reals so that large ones keep all their digits; a double cannot
    // hold every integer above 2^53.
    if (v.kind() == Value::Kind::integer)
        return std::to_string(*v.asInteger());
    if (auto d = v.asDouble())
        return numberText(*d);
    return std::nullopt;
}

// The store's lenient floating read: numbers, Booleans as 1 or 0, number text; 0 for anything else.
double lenientNumberOf(const Value& v) {
    if (auto d = v.asDouble())
        return *d;
    if (auto b = v.asBool())
        return *b ? 1.0 : 0.0;
    if (const std::string* s = v.stringPtr())
        return leadingNumber(*s).value_or(0.0);
    return 0.0;
}

// A Boolean, or a number that is exactly 0 or 1.
std::optional<bool> booleanOf(const Value& v) {
    if (auto b = v.asBool())
        return b;
    if (auto d = v.asDouble()) {
        if (*d == 0.0)
            return false;
        if (*d == 1.0)
            return true;
    }
    // Numbers such as 2 or 0.5 end up here, so BoolSetting::read takes its default instead of
    // counting them as true.
    return std::nullopt;
}

// Puts line feeds between entries and none at the end: "a" and "b" become "a\nb". An entry must
// not contain a line feed itself, as LineListSetting::lines would split it in two.
template <typename Lines>
std::string joinedLines(const Lines& lines) {
    std::string out;
    for (const std::string& line : lines) {
        if (!out.empty())
            out += "\n";
        out += line;
    }
    return out;
}

} // namespace

bool StoredKey::isStored(const Defaults& defaults) const { return !storedValue(defaults).isMissing(); }

void StoredKey::remove(Defaults& defaults) const { defaults.remove(std::string(m_key)); }

namespace {

// Settings are read many times a step while the black rests: one key buffer per thread, reused, keeps those
// reads free of allocation.
const std::string& keyBuffer(std::string_view key) {
    // The reference handed out is good only until the next call on the same thread, which
    // overwrites the text.
    thread_local std::string buffer;
    buffer.assign(key);
    return buffer;
}

} // namespace

Value StoredKey::storedValue(const Defaults& defaults) const { return defaults.value(keyBuffer(m_key)); }

// `read` must not read another setting: that would refill this thread's key buffer while readValue
// is still working with it.
void StoredKey::readStoredValue(const Defaults& defaults, const std::function<void(const Value&)>& read) const {
    defaults.readValue(keyBuffer(m_key), read);
}

void StoredKey::store(Defaults& defaults, const Value& value) const {
    defaults.set(std::string(m_key), value);
}

// The callback converts the value while it is at hand, and only the small result leaves it. The
// other `stored` readers work the same way.
std::optional<bool> BoolSetting::stored(const Defaults& defaults) const {
    std::optional<bool> result;
    readStoredValue(defaults, [&](const Value& v) { result = booleanOf(v); });
    return result;
}

void BoolSetting::write(Defaults& defaults, bool value) const { store(defaults, Value(value)); }

std::optional<std::int64_t> WholeNumberSetting::stored(const Defaults& defaults) const {
    std::optional<std::int64_t> result;
    readStoredValue(defaults, [&](const Value& v) { result = v.asInteger(); });
    return result;
}

// Only a stored value passes the validator; the default is returned as declared.
std::int64_t WholeNumberSetting::read(const Defaults& defaults) const {
    const auto value = stored(defaults);
    return value ? validated(*value) : m_fallback;
}

std::optional<double> FloatSetting::stored(const Defaults& defaults) const {
    std::optional<double> result;
    readStoredValue(defaults, [&](const Value& v) { result = v.asDouble(); });
    return result;
}

double FloatSetting::read(const Defaults& defaults) const {
    const auto value = stored(defaults);
    return value ? validated(*value) : m_fallback;
}

void FloatSetting::write(Defaults& defaults, double value) const { store(defaults, Value(value)); }

std::optional<std::string> TextSetting::stored(const Defaults& defaults) const {
    std::optional<std::string> result;
    readStoredValue(defaults, [&](const Value& v) { result = textOf(v); });
    return result;
}

void TextSetting::write(Defaults& defaults, const std::string& value) const { store(defaults, Value(value)); }

std::optional<std::string> LineListSetting::storedText(const Defaults& defaults) const {
    std::optional<std::string> result;
    readStoredValue(defaults, [&](const Value& v) { result = textOf(v); });
    return result;
}

// Going through a set merges repeated entries and loses the stored order; `lines` keeps both.
std::set<std::string> LineListSetting::read(const Defaults& defaults) const {
    const std::vector<std::string> entries = lines(defaults);
    return {entries.begin(), entries.end()};
}

// For "a\n\nb" the passes cover "a", an empty piece that is skipped, and "b"; `start` then becomes
// 5, past the size of 4, and the loop ends. Empty text makes one pass and adds nothing. A stored
// number reads as a list of one entry, so 300 gives "300".
std::vector<std::string> LineListSetting::lines(const Defaults& defaults) const {
    std::vector<std::string> entries;
    const std::string text = storedText(defaults).value_or("");
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            entries.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

void LineListSetting::write(Defaults& defaults, const std::vector<std::string>& lines) const {
    store(defaults, Value(joinedLines(lines)));
}

void LineListSetting::write(Defaults& defaults, const std::set<std::string>& lines) const {
    store(defaults, Value(joinedLines(lines)));
}

WallTime DateSetting::read(const Defaults& defaults) const {
    // "NaN" or "inf" text names no moment.
    const double moment = lenientNumberOf(storedValue(defaults));
    return std::isfinite(moment) ? moment : 0.0;
}

// With the key kept, isStored still tells a cleared date from one that was never set, though both
// read as 0.
void DateSetting::write(Defaults& defaults, std::optional<WallTime> moment) const {
    if (moment)
        store(defaults, Value(*moment));
    else
        store(defaults, Value(std::int64_t{0}));
}

// Unlike DateSetting::read, this lets an infinite or NaN reading through, so the validator applied
// by `read` has to cope with it.
double LenientNumberSetting::stored(const Defaults& defaults) const {
    return lenientNumberOf(storedValue(defaults));
}

void LenientNumberSetting::write(Defaults& defaults, double value) const { store(defaults, Value(value)); }

// There is no default here: the owner receives the value as stored and must handle a missing one
// or one of another type.
Value StructuredSetting::read(const Defaults& defaults) const { return storedValue(defaults); }

void StructuredSetting::write(Defaults& defaults, const Value& value) const { store(defaults, value); }

} // namespace nokto
