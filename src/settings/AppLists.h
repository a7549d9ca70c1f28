#pragma once

#include "common/SettingKinds.h"
#include "platform/Defaults.h"
#include "platform/Workspace.h"

#include <functional>
#include <string>
#include <vector>

namespace nokto {

// The settings window's lists of apps, each stored as one id a line: what saving one does to the other, and
// which apps its "Add app" menu offers.
namespace appLists {

// The ids that count as one app with `id`: the first same-app group holding it, else `id` alone.
std::vector<std::string> family(const std::string& id);

// Whether two ids name one app: the same desktop-entry id but for case, ids of one same-app group, or an app's
// Flatpak id ("com.slack.Slack") and the plain name its package installs it under ("slack").
bool sameApp(const std::string& a, const std::string& b);

// The ids of a list gathered by app (sameApp, also through a third id), in the order of each app's first id.
std::vector<std::vector<std::string>> appsOf(const std::vector<std::string>& ids);

// The ids in order, each only at its first place.
std::vector<std::string> withoutRepeats(const std::vector<std::string>& ids);

// Stores a list without its repeats; touches no other list.
void save(Defaults& defaults, const LineListSetting& list, const std::vector<std::string>& ids);

// Stores the "always lit" list and takes its apps, with every member of their same-app groups, out of the
// "never lit" list (written only when that removed something), so no app sits in both. `saveNeverLit` is the
// mirror.
void saveAlwaysLit(Defaults& defaults, const std::vector<std::string>& ids);
void saveNeverLit(Defaults& defaults, const std::vector<std::string>& ids);

// The list with more ids at its end, and the list without every entry of one id.
void add(Defaults& defaults, const LineListSetting& list, const std::vector<std::string>& ids,
         const std::function<void(Defaults&, const std::vector<std::string>&)>& store);
void remove(Defaults& defaults, const LineListSetting& list, const std::string& id,
            const std::function<void(Defaults&, const std::vector<std::string>&)>& store);

struct MenuSources {
    std::vector<RunningApp> running; // as the workspace lists them
    pid_t ownPid = 0;
    std::vector<std::string> installed; // the catalogue's ids, in its order
    std::function<std::string(const std::string& id)> shownName;
    // Whether one shown name sorts before another in the user's language; case-insensitive by default.
    std::function<bool(const std::string&, const std::string&)> nameBefore;
};

// The ids an "Add app" menu offers for a list holding `exclude`: running regular apps but our own, then the
// installed ones, one per same-app group and none of a group already in the list, sorted by shown name
// (equal names keep their order).
std::vector<std::string> addAppMenuIDs(const std::vector<std::string>& exclude, const MenuSources& sources);

} // namespace appLists

} // namespace nokto
