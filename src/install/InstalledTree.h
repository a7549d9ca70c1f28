#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace nokto {

// "app-info.json" at the top of an install tree: what the release build says of it.
struct AppInfo {
    std::string id;
    std::optional<std::string> version;
    // The build as the file writes it: a text of a decimal integer (a JSON integer is read as its text).
    std::optional<std::string> build;
    std::optional<std::string> executable;
};

inline constexpr const char* appInfoFileName = "app-info.json";

// Whether `id` is one of the identifiers this program has shipped under.
bool isProductIdentifier(const std::string& id);

// The file read without following a link; none when it is missing, unreadable, not a JSON object or has
// no text "id".
std::optional<AppInfo> readAppInfo(const std::string& tree);

// The whole text as a decimal integer (optional sign, no overflow); none otherwise.
std::optional<std::int64_t> parsedBuild(const std::string& text);

// The tree the program at `executable` runs from: the folder above its "bin". Dedicated when that folder
// holds app-info.json; a copy in a shared prefix or a build folder has none.
std::string treeOfExecutable(const std::string& executable);
bool isDedicatedTree(const std::string& tree);
// The folder holding the dedicated tree the executable runs from, where update stages go; none otherwise.
std::optional<std::string> installFolderOf(const std::string& executable);

// The running version and build: the dedicated tree's app-info.json, else the program's own.
struct RunningRelease {
    std::string version;
    std::int64_t build = 0;
    std::string identifier;
};
RunningRelease runningReleaseOf(const std::string& executable);

} // namespace nokto
