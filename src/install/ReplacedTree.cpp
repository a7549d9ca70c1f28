/*
 * Gives a replaced tree a readable name and hands it to the Trash through the caller's function.
 * The tree is renamed first, and the outcome records where it stood when the Trash was asked, so
 * description() can name the right place either way.
 */
#include "install/ReplacedTree.h"

#include "install/InstalledTree.h"
#include "install/UpdateFiles.h"
#include "install/UpdateManifest.h"

#include <cstdio>
#include <filesystem>

namespace nokto {

namespace fs = std::filesystem;

namespace {

constexpr int maxNumberedNames = 99;
// A longer version text would not make a usable file name.
constexpr std::size_t maxVersionInName = 64;

// The first of `name`, "name 2", "name 3"… that nothing stands at in `folder`; none when all are taken.
std::optional<std::string> unusedPlaceIn(const std::string& folder, const std::string& name) {
    // Here an earlier copy counts as taken too: with "Nokto 1.0.0" present the answer is "Nokto
    // 1.0.0 2".
    for (int number = 1; number <= maxNumberedNames; ++number) {
        const std::string place =
            (fs::path(folder) / (number == 1 ? name : name + " " + std::to_string(number))).string();
        if (!somethingAt(place))
            return place;
    }
    return std::nullopt;
}

} // namespace

std::string ReplacedTreeOutcome::description() const {
    if (trashed)
        return "moved to the Trash as \"" + fs::path(place).filename().string() + "\"";
    return "stays at " + place + ": the Trash refused it (" + reason + ")";
}

std::string replacedTreeName(const std::string& tree) {
    const auto info = readAppInfo(tree);
    if (info && info->version)
        if (const auto version = safeVersionText(*info->version); version && version->size() <= maxVersionInName)
            return "Nokto " + *version;
    return "Nokto";
}

ReplacedTreeOutcome trashReplacedTree(const std::string& tree, const std::string& folder,
                                      const MoveToTrash& moveToTrash) {
    // The place starts as the tree's present path and changes only after a successful rename. When
    // no name is free or the rename fails, for instance across file systems, the Trash is asked
    // for the tree where it is.
    ReplacedTreeOutcome outcome{false, tree, {}};
    if (const auto place = unusedPlaceIn(folder, replacedTreeName(tree)))
        if (std::rename(tree.c_str(), place->c_str()) == 0)
            outcome.place = *place;
    const TrashResult result = moveToTrash(outcome.place);
    outcome.trashed = result.moved;
    outcome.reason = result.reason;
    return outcome;
}

} // namespace nokto
