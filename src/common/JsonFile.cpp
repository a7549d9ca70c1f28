// The writer of the program's diagnostic JSON files.
#include "common/JsonFile.h"

#include "common/Log.h"

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nokto {

namespace {

// A number JSON cannot hold would come out as null; such a value is refused instead.
bool allFinite(const nlohmann::json& value) {
    if (value.is_number_float())
        return std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const auto& item : value)
            if (!allFinite(item))
                return false;
    }
    return true;
}

// A random (version 4) UUID in its upper-case text form; empty when no randomness is available.
std::string randomUUID() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return {};
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

bool writeAll(int descriptor, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (result <= 0)
            return false;
        written += static_cast<std::size_t>(result);
    }
    return true;
}

} // namespace

bool writeJSONFile(const nlohmann::json& value, const std::string& path) {
    if (!allFinite(value))
        return false;
    // Text from other programs may hold broken UTF-8; it is replaced rather than failing the file.
    const std::string bytes = value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);

    const std::filesystem::path target(path);
    const std::string folder = target.parent_path().string();
    const std::string name = target.filename().string();
    if (folder.empty() || name.empty())
        return false;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        logLine("files: " + folder + " is no folder of its own (a symbolic link or missing); " + name +
                " not stored");
        return false;
    }
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        logLine("files: " + path + " is a symbolic link; not stored");
        return false;
    }

    const std::string uuid = randomUUID();
    if (uuid.empty())
        return false;
    const std::string temporary = folder + "/." + name + "." + std::to_string(::getpid()) + "." + uuid + ".tmp";
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    const bool written = writeAll(descriptor, bytes);
    const bool closed = ::close(descriptor) == 0;
    if (!written || !closed) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace nokto
