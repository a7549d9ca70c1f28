#include "install/InstallLeftovers.h"

#include "install/FolderHold.h"
#include "install/InstallStage.h"
#include "install/MoveHandoff.h"
#include "install/MoveInstallation.h"
#include "install/TreeSwap.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>

namespace nokto {

namespace fs = std::filesystem;

namespace {

// Past this depth a folder is not walked: it counts as holding something, and nothing is removed there.
constexpr int maxLeftoverDepth = 64;

enum class LeftoverKind { updateStage, updateWork, moveHandoff };

using LogLine = std::function<void(const std::string&)>;

// An open folder's listing, closed when it goes.
class FolderListing {
public:
    // `fd` is taken over; a folder that cannot be listed lists nothing.
    explicit FolderListing(int fd) : m_dir(fd >= 0 ? fdopendir(fd) : nullptr) {
        if (fd >= 0 && !m_dir)
            close(fd);
    }
    ~FolderListing() {
        if (m_dir)
            closedir(m_dir);
    }
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    bool opened() const { return m_dir != nullptr; }
    int fd() const { return m_dir ? dirfd(m_dir) : -1; }
    // Every name but "." and "..", read in full before anything in the folder changes.
    std::vector<std::string> names() {
        std::vector<std::string> names;
        if (!m_dir)
            return names;
        while (const dirent* entry = readdir(m_dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        return names;
    }

private:
    DIR* m_dir = nullptr;
};

int openChildFolder(int parent, const std::string& name) {
    return openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Whether anything but folders lies below `name` in `parent` (a link or a file anywhere counts); an entry
// that cannot be read, or lies too deep, counts too.
bool holdsAnything(int parent, const std::string& name, int depth) {
    struct stat info {};
    if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(info.st_mode))
        return true;
    if (depth > maxLeftoverDepth)
        return true;
    FolderListing folder(openChildFolder(parent, name));
    if (!folder.opened())
        return true;
    for (const std::string& child : folder.names())
        if (holdsAnything(folder.fd(), child, depth + 1))
            return true;
    return false;
}

// Removes `name` inside the open folder `parent`. A folder is opened relative to its open parent without
// following links, so a link swapped in meanwhile is never followed; a link is unlinked as itself.
void removeEntry(int parent, const std::string& name, int depth) {
    struct stat info {};
    if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (!S_ISDIR(info.st_mode)) {
        unlinkat(parent, name.c_str(), 0);
        return;
    }
    if (depth > maxLeftoverDepth)
        return;
    {
        FolderListing folder(openChildFolder(parent, name));
        for (const std::string& child : folder.names())
            removeEntry(folder.fd(), child, depth + 1);
    }
    unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// What the work folder of an update may hold: the download, the verified archive and the folder it was
// unpacked into (named "mount" by earlier builds).
bool isWorkFolderEntry(const std::string& name) {
    const bool archive = name.rfind("Nokto-", 0) == 0 && name.size() > 13 &&
                         name.compare(name.size() - 7, 7, ".tar.gz") == 0;
    return archive || name == downloadFileName || name == unpackFolderName || name == "mount";
}

// One leftover folder of one kind, open, with what was done to it.
class Leftover {
public:
    Leftover(LeftoverKind kind, int parent, std::string name, std::string path, std::string treeFolder)
        : m_kind(kind), m_parent(parent), m_name(std::move(name)), m_path(std::move(path)),
          m_treeFolder(std::move(treeFolder)) {}

    void clean(const MoveToTrash& moveToTrash, const LogLine& log) {
        FolderListing folder(openChildFolder(m_parent, m_name));
        if (!folder.opened())
            return;
        std::vector<std::string> notOurs;
        std::vector<std::string> done;
        for (const std::string& child : folder.names()) {
            if (!isOwnEntry(child)) {
                notOurs.push_back(child);
                continue;
            }
            if (isTree(child) && holdsAnything(folder.fd(), child, 1)) {
                const ReplacedTreeOutcome trashed =
                    trashReplacedTree(m_path + "/" + child, m_treeFolder, moveToTrash);
                done.push_back("the tree \"" + child + "\" " + trashed.description());
                continue;
            }
            removeEntry(folder.fd(), child, 1);
        }
        std::string line = "install clean-up: " + m_path;
        if (!notOurs.empty()) {
            line += " stays: it holds \"" + notOurs.front() + "\", which was not put there by an update or a move";
        } else if (unlinkat(m_parent, m_name.c_str(), AT_REMOVEDIR) == 0) {
            line += " removed";
        } else {
            line += " stays: it could not be removed";
        }
        for (const std::string& step : done)
            line += "; " + step;
        log(line);
    }

private:
    // A program tree: kept whole, never deleted.
    bool isTree(const std::string& child) const {
        switch (m_kind) {
        case LeftoverKind::updateStage:
            return child != MadeFolders::markName; // the staged tree, the previous one, the backup, the failed one
        case LeftoverKind::moveHandoff:
            return child == MoveInstallation::previousName;
        case LeftoverKind::updateWork:
            return false;
        }
        return false;
    }

    // Put there by the update or the move itself.
    bool isOwnEntry(const std::string& child) const {
        if (child == MadeFolders::markName)
            return true;
        switch (m_kind) {
        case LeftoverKind::updateStage:
            return child == archivedTreeName || child == backupTreeName || child == failedTreeName;
        case LeftoverKind::moveHandoff:
            return child == MoveInstallation::previousName || child == MoveInstallation::replacementName ||
                   MoveHandoff::isOwnFileName(child);
        case LeftoverKind::updateWork:
            return isWorkFolderEntry(child);
        }
        return false;
    }

    LeftoverKind m_kind;
    int m_parent;
    std::string m_name;
    std::string m_path;
    std::string m_treeFolder;
};

struct KindName {
    LeftoverKind kind;
    const char* prefix;
};
constexpr KindName leftoverKinds[] = {{LeftoverKind::updateStage, updateStagePrefix},
                                      {LeftoverKind::updateWork, updateWorkFolderPrefix},
                                      {LeftoverKind::moveHandoff, MoveHandoff::directoryPrefix}};

std::optional<LeftoverKind> kindOf(const std::string& name) {
    for (const KindName& kind : leftoverKinds)
        if (name.rfind(kind.prefix, 0) == 0)
            return kind.kind;
    return std::nullopt;
}

// One folder this program recorded making. It is taken only while it is the very folder made: this user's,
// not a link, and carrying the mark with the record's token. One that a running copy holds waits, recorded,
// for a later start; every other record is done with here.
void cleanRecordedFolder(const MadeFolders::Record& record, const MadeFolders& made, const MoveToTrash& moveToTrash,
                         const LogLine& log) {
    const fs::path path(record.folder);
    const std::string name = path.filename().string();
    const std::string parentPath = path.parent_path().string();
    const std::optional<LeftoverKind> kind = kindOf(name);
    const FolderListing parent(open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (!kind || !parent.opened() || fstatat(parent.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        made.forget(record.folder);
        return;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
        made.forget(record.folder);
        log("install clean-up: " + record.folder + " stays: it is not the folder this program made there");
        return;
    }
    if (isFolderHeld(record.folder))
        return;
    const FolderListing folder(openChildFolder(parent.fd(), name));
    if (!folder.opened() || !MadeFolders::markHolds(folder.fd(), record.token)) {
        made.forget(record.folder);
        // Made but not marked yet when its maker ended: an empty folder goes, anything else is not ours.
        log("install clean-up: " + record.folder +
            (unlinkat(parent.fd(), name.c_str(), AT_REMOVEDIR) == 0
                 ? " removed"
                 : " stays: it does not carry this program's mark"));
        return;
    }
    Leftover(*kind, parent.fd(), name, record.folder, parentPath).clean(moveToTrash, log);
    made.forget(record.folder);
}

// Folders in `folder` that carry one of the names but that this program has no record of making: the user's,
// or an earlier build's. They are left as they are.
void tellUnrecordedFolders(const std::string& folder, const std::set<std::string>& recorded, const LogLine& log) {
    if (folder.empty())
        return;
    FolderListing listing(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const std::string& name : listing.names()) {
        const std::string path = folder + "/" + name;
        if (kindOf(name) && !recorded.count(path))
            log("install clean-up: " + path + " stays: this program has no record of making it");
    }
}

} // namespace

void cleanUpInstallLeftovers(const LeftoverPlaces& places, const MoveToTrash& moveToTrash, const LogLine& log) {
    std::set<std::string> recorded;
    for (const MadeFolders::Record& record : places.made.records()) {
        recorded.insert(record.folder);
        cleanRecordedFolder(record, places.made, moveToTrash, log);
    }
    if (places.installFolder)
        tellUnrecordedFolders(*places.installFolder, recorded, log);
    tellUnrecordedFolders(places.temporaryFolder, recorded, log);
    for (const std::string& folder : places.applicationFolders)
        tellUnrecordedFolders(folder, recorded, log);
}

} // namespace nokto
