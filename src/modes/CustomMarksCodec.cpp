// The stored form of the Custom marks: a JSON array as bytes, one object a mark.
#include "modes/CustomMarksCodec.h"

#include <nlohmann/json.hpp>

namespace nokto {

namespace {

using nlohmann::json;

// The reason an entry cannot be read, or none when it can; `mark` is filled when it can.
std::optional<std::string> decodeEntry(const json& entry, CustomMark& mark) {
    if (!entry.is_object())
        return "not an object";
    // Gives a pointer into the entry's own string, or null when the key is absent or holds another
    // type, so both cases end in the same reason. The pointers stay valid because `entry` is const
    // and outlives this call.
    auto text = [&](const char* key) -> const std::string* {
        const auto it = entry.find(key);
        return it != entry.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
    };
    const std::string* id = text("id");
    if (!id)
        return "no id";
    // The mark takes the value returned here rather than the stored text, so the id written back
    // later can be spelled differently from the one read.
    const auto uuid = normalizedUUID(*id);
    if (!uuid)
        return "id is not a UUID";
    const std::string* bundle = text("bundleID");
    if (!bundle)
        return "no bundleID";
    const std::string* app = text("appName");
    if (!app)
        return "no appName";
    const std::string* action = text("action");
    if (!action)
        return "no action";
    const auto parsed = actionFromText(*action);
    if (!parsed)
        return "unknown action";
    std::optional<std::string> title;
    // A title is optional: an absent key and a JSON null both mean no title. Any other value that
    // is not a string rejects the whole entry.
    if (const auto it = entry.find("title"); it != entry.end() && !it->is_null()) {
        if (!it->is_string())
            return "title is not a text";
        title = it->get<std::string>();
    }
    // Assigned after the last check, so a rejected entry leaves `mark` as the caller passed it.
    mark = CustomMark{*uuid, *bundle, *app, title, *parsed};
    return std::nullopt;
}

json encodeMark(const CustomMark& mark) {
    json object = {{"id", mark.id}, {"bundleID", mark.bundleID}, {"appName", mark.appName},
                   {"action", std::string(actionText(mark.action))}};
    // Without a title the key is left out instead of written as null; `decodeEntry` reads that
    // back as no title.
    if (mark.title)
        object["title"] = *mark.title;
    return object;
}

} // namespace

StoredCustomMarks decodeCustomMarks(const Value& stored, const std::function<void(const std::string&)>& log) {
    StoredCustomMarks result;
    // Nothing stored yet is an ordinary start: no log line, and `unreadableValue` stays empty,
    // which sets it apart from a damaged value.
    if (stored.isMissing())
        return result;
    const Value::Data* data = stored.asData();
    if (!data) {
        result.unreadableValue = stored;
        log("custom: stored marks are not data; no marks read");
        return result;
    }
    // With exceptions turned off, malformed bytes parse to a discarded value. That is not an array
    // either, so the check below covers both broken JSON and JSON of another kind.
    const json array = json::parse(data->bytes.begin(), data->bytes.end(), nullptr, false);
    if (!array.is_array()) {
        result.unreadableValue = stored;
        log("custom: stored marks are not a JSON array; no marks read");
        return result;
    }
    for (std::size_t index = 0; index < array.size(); ++index) {
        CustomMark mark;
        if (const auto reason = decodeEntry(array[index], mark)) {
            log("custom: mark " + std::to_string(index) + " unreadable (" + *reason + "); kept as stored");
            result.keptEntries.push_back(array[index].dump());
            continue;
        }
        result.marks.push_back(std::move(mark));
    }
    return result;
}

Value encodeCustomMarks(const std::vector<CustomMark>& marks, const std::vector<std::string>& keptEntries) {
    json array = json::array();
    for (const CustomMark& mark : marks)
        array.push_back(encodeMark(mark));
    // Parsed back first so the entry goes in as JSON; pushing the text itself would store a quoted
    // string.
    for (const std::string& kept : keptEntries)
        array.push_back(json::parse(kept, nullptr, false));
    // Compact output. The `replace` handler turns invalid UTF-8, for example in an app name or a
    // title, into the replacement character; the default handler would throw and nothing would be
    // encoded.
    const std::string text = array.dump(-1, ' ', false, json::error_handler_t::replace);
    return Value(Value::Data{std::vector<std::uint8_t>(text.begin(), text.end())});
}

} // namespace nokto
