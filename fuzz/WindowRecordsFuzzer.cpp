// The window list's records are read from other programs' windows: any field may be missing, of another
// type, or absurd. The input is a JSON array of records; every reader of records must take it.
#include "scene/Windows.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace {

using nokto::Value;

// JSON as the loosely typed values the window list gives; deeper nesting than a record has is cut.
Value valueOf(const nlohmann::json& json, int depth) {
    if (depth > 8)
        return Value();
    switch (json.type()) {
    case nlohmann::json::value_t::null: return Value::null();
    case nlohmann::json::value_t::boolean: return Value(json.get<bool>());
    case nlohmann::json::value_t::number_integer: return Value(json.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned: return Value(static_cast<double>(json.get<std::uint64_t>()));
    case nlohmann::json::value_t::number_float: return Value(json.get<double>());
    case nlohmann::json::value_t::string: return Value(json.get<std::string>());
    case nlohmann::json::value_t::array: {
        Value::Array array;
        for (const auto& element : json)
            array.push_back(valueOf(element, depth + 1));
        return Value(std::move(array));
    }
    case nlohmann::json::value_t::object: {
        Value::Object object;
        for (const auto& [key, member] : json.items())
            object.emplace(key, valueOf(member, depth + 1));
        return Value(std::move(object));
    }
    default: return Value();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded())
        return 0;
    const Value list = valueOf(json, 0);
    const Value::Array* records = list.asArray();
    if (!records)
        return 0;

    nokto::Windows::Context context;
    context.ownPid = 4242;
    context.ownWindowNumbers = {7};
    const std::optional<std::vector<nokto::WindowRect>> screens =
        std::vector<nokto::WindowRect>{{0, 0, 1280, 800}, {1280, 0, 1920, 1080}};

    (void)nokto::Windows::readSnapshot(context, *records, screens);
    (void)nokto::Windows::stackSnapshot(*records);
    for (const Value& record : *records) {
        (void)nokto::Windows::windowInfo(context, record, screens, 120, 90);
        (void)nokto::Windows::occluder(context, record, context.ownPid, context.ownWindowNumbers, screens);
        (void)nokto::Windows::isDockCanvas(context, record, screens);
        (void)nokto::Windows::isSystemCanvas(context, record, screens);
        (void)nokto::Windows::recordBounds(record);
    }
    return 0;
}
