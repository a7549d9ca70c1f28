/*
 * Judges whether a folder may be treated as a release's own tree, and finds a place where a copy
 * can go. releaseTreeProblem does the judging and returns the kind of problem with the resolved
 * path; releaseTreeRefusal turns that into a localized error, while reason() words it for logs.
 * The last check compares the names on disk with those in the signed list. Separately, freePlaceIn
 * tries numbered names and lets occupantOf decide which can be used. No state is kept, so an
 * answer holds only for the moment of the check.
 */
#include "install/ReleaseTree.h"

#include "common/Localization.h"
#include "common/TextFormat.h"
#include "install/HandoffFiles.h"
#include "install/InstalledTree.h"
#include "install/TreeSignature.h"

#include <filesystem>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace nokto {

namespace fs = std::filesystem;

namespace {

constexpr int maxNumberedPlaces = 99;

// The added slash keeps "/home/annex" from counting as inside "/home/ann". The root needs its own
// case because "/" plus a slash would be "//", which no normal path starts with. A folder does not
// lie inside itself.
bool liesInside(const std::string& path, const std::string& folder) {
    return folder == "/" ? path != "/" : path.rfind(folder + "/", 0) == 0;
}

MoveError refusal(const char* code, const char* format, const std::vector<FormatArgument>& values) {
    return MoveError{code, formatText(localized(format, uiLanguageCode()), values)};
}

// The relative paths the signed list names; each line ends with the path, after its last tab.
std::set<std::string> listedPaths(const std::string& files) {
    // The signature file cannot be in the list it carries, as fileListOf skips it, so its name is
    // added here or each release would seem to hold an extra file.
    std::set<std::string> paths{signatureFileName};
    std::istringstream lines(files);
    // For "link", a tab, "../lib", a tab, "bin/x" this keeps "bin/x". The last tab is the right
    // one because fileListOf refuses names that contain tabs; a line without a tab adds nothing.
    for (std::string line; std::getline(lines, line);)
        if (const auto tab = line.rfind('\t'); tab != std::string::npos)
            paths.insert(line.substr(tab + 1));
    return paths;
}

// The first entry below `tree` its list does not name; the walk stops there, so a large folder of the
// user's is not read through. An unreadable folder counts as holding something unlisted.
std::optional<std::string> firstUnlistedEntry(const std::string& tree, const std::set<std::string>& listed) {
    std::error_code error;
    fs::recursive_directory_iterator walk(tree, fs::directory_options::none, error);
    // Links to folders are not followed, so a link is checked by its own name. Folders have lines
    // of their own in the list, so even an empty extra folder is reported.
    for (auto it = walk; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string relative = it->path().lexically_relative(tree).string();
        if (!listed.count(relative))
            return relative;
    }
    // A failed increment also turns the iterator into the end one, so without this check a walk
    // cut short would look like a complete one.
    if (error)
        return std::string(".");
    return std::nullopt;
}

} // namespace

std::string ReleaseTreeProblem::reason() const {
    switch (kind) {
    case Kind::homeFolder:
        return "it is the home folder";
    case Kind::holdsHomeFolder:
        return "it holds the home folder";
    case Kind::notARelease:
        return std::string("its ") + appInfoFileName + " does not name Nokto";
    case Kind::noFileList:
        return "its signed list of files is missing or damaged";
    case Kind::otherFiles:
        return "it also holds \"" + otherEntry + "\", which is not part of the release";
    }
    return "it is not a release folder";
}

// The order matters: the home folder is ruled out before anything in the tree is read, and the
// walk comes last, once the list has been shown to be good. Both paths are resolved first, so a
// link to the home folder is recognised as the home folder.
std::optional<ReleaseTreeProblem> releaseTreeProblem(const std::string& tree, const std::string& home) {
    using Kind = ReleaseTreeProblem::Kind;
    const std::string resolved = resolvedPath(tree);
    const std::string resolvedHome = resolvedPath(home);
    if (resolved == resolvedHome)
        return ReleaseTreeProblem{Kind::homeFolder, resolved, {}};
    if (resolved == "/" || liesInside(resolvedHome, resolved))
        return ReleaseTreeProblem{Kind::holdsHomeFolder, resolved, {}};
    const auto info = readAppInfo(resolved);
    if (!info || !isProductIdentifier(info->id))
        return ReleaseTreeProblem{Kind::notARelease, resolved, {}};
    // The signature must verify before the list is used, since an altered list could name the
    // user's own files and make them pass as part of the release.
    const auto list = readSignedFileList(resolved);
    if (!list || !signatureVerifies(*list))
        return ReleaseTreeProblem{Kind::noFileList, resolved, {}};
    if (auto extra = firstUnlistedEntry(resolved, listedPaths(list->files)))
        return ReleaseTreeProblem{Kind::otherFiles, resolved, std::move(*extra)};
    return std::nullopt;
}

std::optional<MoveError> releaseTreeRefusal(const std::string& tree, const std::string& home) {
    const auto problem = releaseTreeProblem(tree, home);
    if (!problem)
        return std::nullopt;
    const std::string& resolved = problem->tree;
    switch (problem->kind) {
    case ReleaseTreeProblem::Kind::homeFolder:
        return refusal("homeFolder", "Nokto can't be moved from %@: it is your home folder, not a folder of its own.",
                       {resolved});
    case ReleaseTreeProblem::Kind::holdsHomeFolder:
        return refusal("holdsHomeFolder", "Nokto can't be moved from %@: that folder holds your home folder.",
                       {resolved});
    case ReleaseTreeProblem::Kind::notARelease:
        return refusal("notARelease", "Nokto can't be moved from %@: it is not a Nokto release folder.", {resolved});
    case ReleaseTreeProblem::Kind::noFileList:
        return refusal("noFileList",
                       "Nokto can't be moved from %@: its signed list of files is missing or damaged, so what else "
                       "the folder holds can't be told.",
                       {resolved});
    case ReleaseTreeProblem::Kind::otherFiles:
        return refusal("otherFiles",
                       "Nokto can't be moved from %@: the folder also holds files that are not part of Nokto, such "
                       "as \"%@\".",
                       {resolved, problem->otherEntry});
    }
    return std::nullopt;
}

PlaceOccupant occupantOf(const std::string& place) {
    struct stat info {};
    if (::lstat(place.c_str(), &info) != 0)
        return PlaceOccupant::nothing;
    // lstat looks at the link itself, so a link to an earlier copy ends here as something else.
    if (!S_ISDIR(info.st_mode))
        return PlaceOccupant::somethingElse;
    const auto appInfo = readAppInfo(place);
    return appInfo && isProductIdentifier(appInfo->id) ? PlaceOccupant::earlierCopy : PlaceOccupant::somethingElse;
}

// Number 1 stands for the bare name, so the tries run from "Nokto" and "Nokto 2" up to "Nokto 99".
// The place returned may still hold an earlier copy, which the caller has to deal with before
// putting anything there.
std::optional<std::string> freePlaceIn(const std::string& folder, const std::string& name) {
    for (int number = 1; number <= maxNumberedPlaces; ++number) {
        const std::string place = folder + "/" + (number == 1 ? name : name + " " + std::to_string(number));
        if (occupantOf(place) != PlaceOccupant::somethingElse)
            return place;
    }
    return std::nullopt;
}

} // namespace nokto
