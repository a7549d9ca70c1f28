#include "hub/StaleUpdateStages.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace nokto {

namespace {

// Reads the open folder `fd`; on failure the descriptor is closed and nothing is returned.
DIR* openFolder(int fd) {
    DIR* dir = fdopendir(fd);
    if (!dir)
        close(fd);
    return dir;
}

// Every name in the folder but "." and "..", read in full before anything in it changes.
std::vector<std::string> entryNames(DIR* dir) {
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    return names;
}

// Removes `name` inside the open folder `parent`. A folder is opened without following links, relative to
// its already-open parent, so a link swapped in meanwhile is never followed; a link is unlinked as itself.
void removeEntry(int parent, const std::string& name, int depth) {
    struct stat info {};
    if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (!S_ISDIR(info.st_mode)) {
        unlinkat(parent, name.c_str(), 0);
        return;
    }
    if (depth > 64)
        return;
    const int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = openFolder(fd);
    if (!dir)
        return;
    for (const std::string& child : entryNames(dir))
        removeEntry(dirfd(dir), child, depth + 1);
    closedir(dir);
    unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

} // namespace

void removeStaleUpdateStages(const std::string& folder) {
    if (folder.empty())
        return;
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = openFolder(fd);
    if (!dir)
        return;
    for (const std::string& name : entryNames(dir)) {
        if (name.rfind(".nokto-update-stage-", 0) == 0)
            removeEntry(dirfd(dir), name, 0);
    }
    closedir(dir);
}

} // namespace nokto
