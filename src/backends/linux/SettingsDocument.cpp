#include "backends/linux/SettingsDocument.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <climits>
#include <cstdint>

namespace nokto {

namespace {

using Json = nlohmann::json;

std::string base64Of(const std::vector<std::uint8_t>& bytes) {
    const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    return raw.toBase64().toStdString();
}

std::optional<std::vector<std::uint8_t>> bytesOfBase64(const std::string& text) {
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray& bytes = *decoded;
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// The text's object, or none with the reason. The depth is checked while parsing, so a hostile text is
// never built up (nor torn down) as a deep tree.
std::optional<Json> parseSettingsObject(const std::string& text, std::string& reason) {
    bool tooDeep = false;
    const Json::parser_callback_t limitDepth = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
        const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= SettingsDocument::maxDepth) {
            tooDeep = true;
            return false;
        }
        return !tooDeep;
    };
    Json json = Json::parse(text, limitDepth, /*allow_exceptions=*/false);
    if (tooDeep) {
        reason = "nested deeper than " + std::to_string(SettingsDocument::maxDepth) + " levels";
        return std::nullopt;
    }
    if (!json.is_object()) {
        reason = "not a JSON object";
        return std::nullopt;
    }
    return json;
}

Value valueOfJson(const Json& json) {
    switch (json.type()) {
    case Json::value_t::null: return Value::null();
    case Json::value_t::boolean: return Value(json.get<bool>());
    case Json::value_t::number_integer: return Value(json.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
        const auto number = json.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(INT64_MAX))
            return Value(static_cast<std::int64_t>(number));
        return Value(static_cast<double>(number));
    }
    case Json::value_t::number_float: return Value(json.get<double>());
    case Json::value_t::string: return Value(json.get<std::string>());
    case Json::value_t::array: {
        Value::Array array;
        for (const Json& element : json)
            array.push_back(valueOfJson(element));
        return Value(std::move(array));
    }
    case Json::value_t::object: {
        if (json.size() == 1 && json.contains("data") && json["data"].is_string()) {
            if (auto bytes = bytesOfBase64(json["data"].get<std::string>()))
                return Value(Value::Data{std::move(*bytes)});
        }
        Value::Object object;
        for (const auto& [key, member] : json.items())
            object.emplace(key, valueOfJson(member));
        return Value(std::move(object));
    }
    default: return Value(); // binary and discarded values do not come out of text
    }
}

Json jsonOfValue(const Value& value) {
    switch (value.kind()) {
    case Value::Kind::missing:
    case Value::Kind::null: return Json(nullptr);
    case Value::Kind::boolean: return Json(*value.asBool());
    case Value::Kind::integer: return Json(*value.asInteger());
    case Value::Kind::real: return Json(*value.asDouble());
    case Value::Kind::string: return Json(*value.stringPtr());
    case Value::Kind::data: return Json::object({{"data", base64Of(value.asData()->bytes)}});
    case Value::Kind::array: {
        Json array = Json::array();
        for (const Value& element : *value.asArray())
            array.push_back(jsonOfValue(element));
        return array;
    }
    case Value::Kind::object: {
        Json object = Json::object();
        for (const auto& [key, member] : *value.asObject())
            object[key] = jsonOfValue(member);
        return object;
    }
    }
    return Json(nullptr);
}

std::string settingsText(const Json& object) {
    // Text that is not UTF-8 is stored with replacement characters rather than failing the whole write.
    return object.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

} // namespace

SettingsDocument::Reading SettingsDocument::read(const std::string& text) {
    Reading reading;
    const std::optional<Json> object = parseSettingsObject(text, reading.reason);
    if (!object)
        return reading;
    std::map<std::string, Value> values;
    for (const auto& [key, member] : object->items())
        values.emplace(key, valueOfJson(member));
    reading.values = std::move(values);
    return reading;
}

std::string SettingsDocument::write(const std::map<std::string, Value>& values) {
    Json object = Json::object();
    for (const auto& [key, value] : values)
        object[key] = jsonOfValue(value);
    return settingsText(object);
}

std::optional<std::string> SettingsDocument::merge(const std::string& text, const SettingsChanges& changes) {
    std::string reason;
    std::optional<Json> object = parseSettingsObject(text, reason);
    if (!object)
        return std::nullopt;
    for (const auto& [key, change] : changes) {
        if (change)
            (*object)[key] = jsonOfValue(*change);
        else
            object->erase(key);
    }
    return settingsText(*object);
}

} // namespace nokto
