#include "backends/linux/JsonFileDefaults.h"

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
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nokto {

namespace {

using Json = nlohmann::json;

constexpr const char* fileName = "defaults.json";
// Deeper values are dropped rather than risk the stack on a hostile file.
constexpr int maxDepth = 64;
constexpr int reloadDelayMilliseconds = 50;

void logProblem(const std::string& what, int error = 0) {
    if (error != 0)
        std::fprintf(stderr, "nokto: defaults: %s: %s\n", what.c_str(), std::strerror(error));
    else
        std::fprintf(stderr, "nokto: defaults: %s\n", what.c_str());
}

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

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            logProblem("cannot read " + path, errno);
        return std::nullopt;
    }
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            logProblem("cannot read " + path, errno);
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// Creates the folder and any missing parents, private to the user.
bool makeFolder(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            logProblem("cannot create " + part, errno);
            return false;
        }
        if (slash == std::string::npos)
            return true;
    }
}

std::string hiddenTemporaryName(const std::string& folder) {
    unsigned long long random = 0;
    if (::getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        random = static_cast<unsigned long long>(::getpid()) ^ static_cast<unsigned long long>(::time(nullptr));
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", random);
    return folder + "/." + fileName + "." + suffix;
}

// Replaces the file with `text` through a hidden temporary file in the same folder, so readers see either
// the old or the new contents. A symbolic link in the file's place is refused, never written through.
bool replaceFile(const std::string& folder, const std::string& path, const std::string& text) {
    if (!makeFolder(folder))
        return false;
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0 && S_ISLNK(existing.st_mode)) {
        logProblem(path + " is a symbolic link; the setting is not stored");
        return false;
    }
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temporary = hiddenTemporaryName(folder);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        logProblem("cannot create a temporary file in " + folder, errno);
        return false;
    }
    // The umask may only narrow the mode; this makes sure of it either way.
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        logProblem("cannot write " + temporary, written ? errno : writeError);
        ::unlink(temporary.c_str());
        return false;
    }
    // rename() replaces a link that appeared meanwhile instead of following it.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        logProblem("cannot replace " + path, errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

std::map<std::string, Value> JsonFileDefaults::parse(const std::string& text) {
    std::map<std::string, Value> values;
    const Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!json.is_object())
        return values;
    for (const auto& [key, member] : json.items()) {
        Value value = toValue(member, 1);
        if (!value.isMissing())
            values.emplace(key, std::move(value));
    }
    return values;
}

std::string JsonFileDefaults::serialize(const std::map<std::string, Value>& values) {
    Json object = Json::object();
    for (const auto& [key, value] : values)
        object[key] = toJson(value);
    // Text that is not UTF-8 is stored with replacement characters rather than failing the whole write.
    return object.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

JsonFileDefaults::JsonFileDefaults(const Paths& paths)
    : m_folder(paths.config()), m_filePath(m_folder + "/" + fileName),
      // One notice per burst of changes, after the current event.
      m_changes([this](std::function<void()> work) {
          QMetaObject::invokeMethod(&m_context, std::move(work), Qt::QueuedConnection);
      }) {
    m_reloadDelay.setSingleShot(true);
    m_reloadDelay.setInterval(reloadDelayMilliseconds);
    QObject::connect(&m_reloadDelay, &QTimer::timeout, &m_context, [this] { reload(); });
    if (auto text = readFile(m_filePath))
        m_values = parse(*text);
    watchFolder();
}

JsonFileDefaults::~JsonFileDefaults() {
    if (m_watchNotifier) {
        const int fd = static_cast<int>(m_watchNotifier->socket());
        m_watchNotifier.reset();
        ::close(fd);
    }
}

Value JsonFileDefaults::value(const std::string& key) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? Value() : it->second;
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

void JsonFileDefaults::store() {
    // A failed write keeps the value for this run; the reason is logged.
    replaceFile(m_folder, m_filePath, serialize(m_values));
}

// The folder is watched rather than the file: editors and our own writes replace the file, which would end a
// watch on the file itself. The folder is created (private) so that it can be watched from the start.
void JsonFileDefaults::watchFolder() {
    if (!makeFolder(m_folder))
        return;
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        logProblem("cannot watch " + m_folder, errno);
        return;
    }
    m_watchDescriptor = ::inotify_add_watch(fd, m_folder.c_str(),
                                            IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                                IN_DELETE_SELF | IN_MOVE_SELF);
    if (m_watchDescriptor < 0) {
        logProblem("cannot watch " + m_folder, errno);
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

// Takes in what another process wrote. Our own writes come back here too and change nothing.
void JsonFileDefaults::reload() {
    auto text = readFile(m_filePath);
    auto values = text ? parse(*text) : std::map<std::string, Value>();
    if (values == m_values)
        return;
    m_values = std::move(values);
    m_changes.announce();
}

} // namespace nokto
