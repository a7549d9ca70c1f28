/*
 * Turns picked file paths into app ids in two steps: the id is cut from the file name, then the
 * file is read to see that it describes an application. A path failing either step adds nothing,
 * and a path given twice adds its id twice.
 */
#include "settings/ChosenDesktopEntries.h"

#include "common/DesktopEntryFile.h"
#include "news/AppNames.h"

#include <fstream>

namespace nokto {

namespace {

constexpr std::string_view desktopSuffix = ".desktop";

std::string entryId(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The length is tested first because the subtraction would wrap for a shorter name. ".desktop"
    // alone is refused too, as it leaves no id.
    if (name.size() <= desktopSuffix.size() || name.compare(name.size() - desktopSuffix.size(), desktopSuffix.size(),
                                                            desktopSuffix) != 0)
        return {};
    return name.substr(0, name.size() - desktopSuffix.size());
}

bool isApplicationEntry(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        return false;
    const auto group = readDesktopEntryGroup(in);
    const auto type = group.find("Type");
    return type != group.end() && type->second == "Application";
}

} // namespace

std::vector<std::string> appIdsOfDesktopEntries(const std::vector<std::string>& paths) {
    std::vector<std::string> ids;
    for (const std::string& path : paths) {
        const std::string id = entryId(path);
        // The name is judged first, so a file with an unsuitable name is never opened.
        if (isDesktopEntryId(id) && isApplicationEntry(path))
            ids.push_back(id);
    }
    return ids;
}

} // namespace nokto
