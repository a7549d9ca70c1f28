/*
 * Finds the install tree an executable belongs to and the version, build and identifier it runs
 * as. The tree follows from the path alone, and it counts as dedicated when a regular
 * app-info.json lies at its top. runningReleaseOf starts from the values built into the program
 * and lets the file override them, so a missing or unreadable file still gives a usable answer.
 */
#include "install/InstalledTree.h"

#include "common/ProductInfo.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace nokto {

namespace fs = std::filesystem;

namespace {

constexpr off_t maxAppInfoBytes = 64 * 1024;

// A value of the wrong type reads as missing and does not spoil the rest of the file. An integer
// is accepted for "build" alone: 42 becomes "42", while an integer "version" gives none.
std::optional<std::string> optionalText(const nlohmann::json& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end())
        return std::nullopt;
    if (found->is_string())
        return found->get<std::string>();
    if (found->is_number_integer() && std::string(key) == "build")
        return std::to_string(found->get<std::int64_t>());
    return std::nullopt;
}

} // namespace

bool isProductIdentifier(const std::string& id) { return id == "local.umbrafold" || id == "com.tamsel.umbrafold"; }

std::optional<AppInfo> readAppInfo(const std::string& tree) {
    const fs::path file = fs::path(tree) / appInfoFileName;
    struct stat info {};
    // lstat looks at a link itself, so a link fails the regular-file test, and a pipe is refused
    // before it could be opened. The size limit, 65536 bytes, keeps a huge file out of memory.
    if (lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxAppInfoBytes)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, bad JSON gives a discarded value, which the object test below
    // refuses.
    const nlohmann::json json = nlohmann::json::parse(text.str(), nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    const auto id = json.find("id");
    if (id == json.end() || !id->is_string())
        return std::nullopt;
    return AppInfo{id->get<std::string>(), optionalText(json, "version"), optionalText(json, "build"),
                   optionalText(json, "executable")};
}

std::optional<std::int64_t> parsedBuild(const std::string& text) {
    // strtoll skips leading white space, so " 12" must be refused beforehand. The cast matters
    // because isspace is undefined for negative char values.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())))
        return std::nullopt;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // look like one of its own.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // "12a" stops at the "a" and is refused, as is a text without digits, where `end` stays at the
    // start.
    if (errno != 0 || end == text.c_str() || *end != '\0')
        return std::nullopt;
    return value;
}

std::string treeOfExecutable(const std::string& executable) {
    return fs::path(executable).parent_path().parent_path().string();
}

bool isDedicatedTree(const std::string& tree) {
    struct stat info {};
    const fs::path file = fs::path(tree) / appInfoFileName;
    return !tree.empty() && lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::string> installFolderOf(const std::string& executable) {
    // treeOfExecutable goes up two levels whatever the folders are called, so the name is checked
    // here. For "/opt/Nokto/bin/nokto" the tree is "/opt/Nokto" and the result "/opt".
    if (fs::path(executable).parent_path().filename() != "bin")
        return std::nullopt;
    const std::string tree = treeOfExecutable(executable);
    if (!isDedicatedTree(tree))
        return std::nullopt;
    return fs::path(tree).parent_path().string();
}

RunningRelease runningReleaseOf(const std::string& executable) {
    RunningRelease release{ProductInfo::version, parsedBuild(ProductInfo::build).value_or(0),
                           ProductInfo::bundleIdentifier};
    if (!installFolderOf(executable))
        return release;
    const auto info = readAppInfo(treeOfExecutable(executable));
    if (!info)
        return release;
    // Version and build are overridden separately: a build text that does not parse leaves the
    // built-in number while the file's version still counts.
    release.identifier = info->id;
    if (info->version)
        release.version = *info->version;
    if (info->build)
        if (const auto build = parsedBuild(*info->build))
            release.build = *build;
    return release;
}

} // namespace nokto
