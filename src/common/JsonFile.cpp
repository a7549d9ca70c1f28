// The writer of the program's diagnostic JSON files.
#include "common/JsonFile.h"

#include "common/Log.h"
#include "common/PrivateFile.h"

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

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

    // The caller reports a failure in its own words.
    return !replacePrivateFile(folder, name, bytes);
}

} // namespace nokto
