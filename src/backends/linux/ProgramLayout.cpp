/*
 * Maps between the front and the program it runs, in both the installed and the build layout, by
 * composing paths and testing which files exist. `programOf` and `frontOf` are the two directions
 * and share `programBelow`, so the layout is written down once.
 */
#include "backends/linux/ProgramLayout.h"

#include <array>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace nokto {

namespace {

namespace fs = std::filesystem;

constexpr const char* executableName = "nokto";
constexpr const char* transferHelperName = "nokto-transfer";

// The program's place below the folder that holds the front (a build folder) or its "bin" (a prefix).
fs::path programBelow(const fs::path& root) { return root / "libexec" / "nokto" / executableName; }

// access with X_OK also succeeds for folders that can be entered, hence the test for a regular
// file.
bool isExecutableFile(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::optional<std::string> ProgramLayout::programOf(const std::string& front) {
    const fs::path folder = fs::path(front).parent_path();
    // A front in a folder called "bin" is first taken as installed: /usr/bin/nokto gives
    // /usr/libexec/nokto/nokto. If that is no executable file, the build layout is tried.
    if (folder.filename() == "bin")
        if (const fs::path installed = programBelow(folder.parent_path()); isExecutableFile(installed))
            return installed.string();
    if (const fs::path built = programBelow(folder); isExecutableFile(built))
        return built.string();
    return std::nullopt;
}

std::string ProgramLayout::frontOf(const std::string& executable) {
    const fs::path path(executable);
    // Three steps up from /usr/libexec/nokto/nokto is /usr; building the program's path from there
    // again must give the same path, or the executable is not in this layout.
    const fs::path root = path.parent_path().parent_path().parent_path();
    if (path.empty() || programBelow(root) != path)
        return executable;
    for (const fs::path& front : std::array{root / "bin" / executableName, root / executableName})
        if (isExecutableFile(front))
            return front.string();
    return executable;
}

// Works on the path alone and does not check that the helper exists.
std::string ProgramLayout::transferHelperOf(const std::string& program) {
    return (fs::path(program).parent_path() / transferHelperName).string();
}

} // namespace nokto
