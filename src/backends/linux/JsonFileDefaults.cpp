#include "backends/linux/JsonFileDefaults.h"

#include "backends/linux/RegularFile.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ctime>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nokto {

namespace {

using Json = nlohmann::json;

constexpr const char* fileName = "defaults.json";
// Deeper values are dropped rather than risk the stack on a hostile file.
constexpr int maxDepth = 64;
constexpr int reloadDelayMilliseconds = 50;

std::string toBase64(const std::vector<std::uint8_t>& bytes) {
    const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    return raw.toBase64().toStdString();
}

std::optional<std::vector<std::uint8_t>> fromBase64(const std::string& text) {
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray& bytes = *decoded;
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

Value toValue(const Json& json, int depth) {
    if (depth > maxDepth)
        return Value();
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
            array.push_back(toValue(element, depth + 1));
        return Value(std::move(array));
    }
    case Json::value_t::object: {
        if (json.size() == 1 && json.contains("data") && json["data"].is_string()) {
            if (auto bytes = fromBase64(json["data"].get<std::string>()))
                return Value(Value::Data{std::move(*bytes)});
        }
        Value::Object object;
        for (const auto& [key, member] : json.items())
            object.emplace(key, toValue(member, depth + 1));
        return Value(std::move(object));
    }
    default: return Value(); // binary and discarded values do not come out of text
    }
}

Json toJson(const Value& value) {
    switch (value.kind()) {
    case Value::Kind::missing:
    case Value::Kind::null: return Json(nullptr);
    case Value::Kind::boolean: return Json(*value.asBool());
    case Value::Kind::integer: return Json(*value.asInteger());
    case Value::Kind::real: return Json(*value.asDouble());
    case Value::Kind::string: return Json(*value.stringPtr());
    case Value::Kind::data: return Json::object({{"data", toBase64(value.asData()->bytes)}});
    case Value::Kind::array: {
        Json array = Json::array();
        for (const Value& element : *value.asArray())
            array.push_back(toJson(element));
        return array;
    }
    case Value::Kind::object: {
        Json object = Json::object();
        for (const auto& [key, member] : *value.asObject())
            object[key] = toJson(member);
        return object;
    }
    }
    return Json(nullptr);
}

} // namespace

std::optional<std::map<std::string, Value>> JsonFileDefaults::parseObject(const std::string& text) {
    const Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!json.is_object())
        return std::nullopt;
    std::map<std::string, Value> values;
    for (const auto& [key, member] : json.items()) {
        Value value = toValue(member, 1);
        if (!value.isMissing())
            values.emplace(key, std::move(value));
    }
    return values;
}

std::map<std::string, Value> JsonFileDefaults::parse(const std::string& text) {
    return parseObject(text).value_or(std::map<std::string, Value>());
}

std::string JsonFileDefaults::serialize(const std::map<std::string, Value>& values) {
    Json object = Json::object();
    for (const auto& [key, value] : values)
        object[key] = toJson(value);
    // Text that is not UTF-8 is stored with replacement characters rather than failing the whole write.
    return object.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

JsonFileDefaults::JsonFileDefaults(const Paths& paths, LogSink log, UnreadableAtStart atStart)
    : m_folder(paths.config()), m_filePath(m_folder + "/" + fileName), m_log(std::move(log)),
      m_writer(m_folder, fileName, sizeCap, [](const std::string& text) { return parseObject(text).has_value(); },
               [this](const std::string& line) { this->log(line); }),
      // One notice per burst of changes, after the current event.
      m_changes([this](std::function<void()> work) {
          QMetaObject::invokeMethod(&m_context, std::move(work), Qt::QueuedConnection);
      }) {
    m_reloadDelay.setSingleShot(true);
    m_reloadDelay.setInterval(reloadDelayMilliseconds);
    QObject::connect(&m_reloadDelay, &QTimer::timeout, &m_context, [this] { reload(); });
    readAtStart(atStart);
    watchFolder();
}

JsonFileDefaults::~JsonFileDefaults() {
    // The last changes still reach the file; the writer finishes them before its thread ends.
    if (m_storePending)
        handOverToWriter();
    if (m_watchNotifier) {
        const int fd = static_cast<int>(m_watchNotifier->socket());
        m_watchNotifier.reset();
        ::close(fd);
    }
}

void JsonFileDefaults::log(const std::string& line) const {
    if (m_log)
        m_log(line);
    else
        std::fprintf(stderr, "nokto: %s\n", line.c_str());
}

// A file that does not read is set aside once, so that the user's text survives the program's next write.
void JsonFileDefaults::readAtStart(UnreadableAtStart atStart) {
    const RegularFileRead read = readRegularFile(m_filePath, sizeCap);
    if (read.outcome == RegularFileRead::Outcome::missing)
        return;
    std::string reason = read.reason;
    if (read.outcome == RegularFileRead::Outcome::read) {
        if (auto values = parseObject(read.text)) {
            m_values = std::move(*values);
            return;
        }
        reason = "not a JSON object";
    }
    m_fileUnreadable = true;
    // A copy that only hands over leaves the file to the running copy, which has already reported it.
    if (atStart == UnreadableAtStart::leaveInPlace)
        return;
    int error = 0;
    if (const auto aside = moveAsideUnreadable(m_folder, fileName, std::time(nullptr), error)) {
        log(std::string("settings: ") + fileName + " could not be read (" + reason + "); moved aside to " + *aside +
            "; starting with empty settings");
        m_fileUnreadable = false;
        return;
    }
    log(std::string("settings: ") + fileName + " could not be read (" + reason + ") nor moved aside (" +
        std::strerror(error) + "); starting with empty settings, the file is kept");
}

Value JsonFileDefaults::value(const std::string& key) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? Value() : it->second;
}

void JsonFileDefaults::readValue(const std::string& key, const std::function<void(const Value&)>& read) const {
    static const Value missing;
    auto it = m_values.find(key);
    read(it == m_values.end() ? missing : it->second);
}

void JsonFileDefaults::set(const std::string& key, const Value& value) {
    if (value.isMissing()) {
        remove(key);
        return;
    }
    m_values[key] = value;
    store();
    m_changes.announce();
}

void JsonFileDefaults::remove(const std::string& key) {
    if (m_values.erase(key) == 0)
        return;
    store();
    m_changes.announce();
}

std::vector<std::string> JsonFileDefaults::keys() const {
    std::vector<std::string> result;
    for (const auto& [key, value] : m_values)
        result.push_back(key);
    return result;
}

SubscriptionId JsonFileDefaults::onChange(std::function<void()> handler) {
    return m_changes.subscribe(std::move(handler));
}

void JsonFileDefaults::unsubscribe(SubscriptionId id) { m_changes.unsubscribe(id); }

void JsonFileDefaults::flush() {
    if (m_storePending)
        handOverToWriter();
    m_writer.flush();
}

// Changes made during one event are written once, after it.
void JsonFileDefaults::store() {
    if (m_storePending)
        return;
    m_storePending = true;
    QMetaObject::invokeMethod(&m_context, [this] { handOverToWriter(); }, Qt::QueuedConnection);
}

// The writer gets its own copy of the values and turns them into text on its thread. A failed write keeps
// the values for this run; the writer logs the reason.
void JsonFileDefaults::handOverToWriter() {
    if (!m_storePending)
        return;
    m_storePending = false;
    m_writer.store([values = m_values] { return serialize(values); });
}

// The folder is watched rather than the file: editors and our own writes replace the file, which would end a
// watch on the file itself. The folder is created (private) so that it can be watched from the start.
void JsonFileDefaults::watchFolder() {
    if (int error = 0; !makePrivateFolder(m_folder, error)) {
        log("settings: cannot create " + m_folder + " (" + std::strerror(error) + ")");
        return;
    }
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        log("settings: cannot watch " + m_folder + " (" + std::strerror(errno) + ")");
        return;
    }
    m_watchDescriptor = ::inotify_add_watch(fd, m_folder.c_str(),
                                            IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                                IN_DELETE_SELF | IN_MOVE_SELF);
    if (m_watchDescriptor < 0) {
        log("settings: cannot watch " + m_folder + " (" + std::strerror(errno) + ")");
        ::close(fd);
        return;
    }
    m_watchNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_watchNotifier.get(), &QSocketNotifier::activated, &m_context, [this] { onFolderEvent(); });
}

void JsonFileDefaults::onFolderEvent() {
    const int fd = static_cast<int>(m_watchNotifier->socket());
    alignas(inotify_event) char buffer[4096];
    bool touched = false;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t offset = 0; offset < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            const bool aboutFolder = (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0;
            if (aboutFolder || (event->len > 0 && std::strcmp(event->name, fileName) == 0))
                touched = true;
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (touched)
        m_reloadDelay.start();
}

// Takes in what another process wrote. Our own writes come back here too and change nothing; while one
// is still on its way, the file is looked at again once it is done.
void JsonFileDefaults::reload() {
    if (m_storePending || m_writer.busy()) {
        m_reloadDelay.start();
        return;
    }
    const RegularFileRead read = readRegularFile(m_filePath, sizeCap);
    if (read.outcome == RegularFileRead::Outcome::read && m_writer.isOwnFile(read.identity)) {
        m_fileUnreadable = false;
        return;
    }
    std::map<std::string, Value> values;
    if (read.outcome == RegularFileRead::Outcome::refused) {
        keepLastValues(read.reason);
        return;
    }
    if (read.outcome == RegularFileRead::Outcome::read) {
        auto parsed = parseObject(read.text);
        if (!parsed) {
            keepLastValues("not a JSON object");
            return;
        }
        values = std::move(*parsed);
    }
    if (m_fileUnreadable)
        log(std::string("settings: ") + fileName + " reads again");
    m_fileUnreadable = false;
    if (values == m_values)
        return;
    m_values = std::move(values);
    m_changes.announce();
}

// An editor saving half a change must not drop every setting: the values read last stay until the file
// reads again.
void JsonFileDefaults::keepLastValues(const std::string& reason) {
    if (m_fileUnreadable)
        return;
    m_fileUnreadable = true;
    log(std::string("settings: ") + fileName + " could not be read (" + reason +
        "); keeping the last values read until it reads again");
}

} // namespace nokto
