#include "settings/AppLists.h"

#include "common/BuiltInTables.h"
#include "common/SettingsTable.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace nokto::appLists {

namespace {

std::string folded(const std::string& text) {
    std::string out = text;
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

bool sharesAny(const std::vector<std::string>& ids, const std::set<std::string>& set) {
    return std::any_of(ids.begin(), ids.end(), [&](const std::string& id) { return set.count(id) > 0; });
}

// Stores `chosen` in `list`, then takes every family member of its apps out of `other`.
void saveExcluding(Defaults& defaults, const LineListSetting& list, const LineListSetting& other,
                   const std::vector<std::string>& chosen) {
    save(defaults, list, chosen);
    std::set<std::string> taken;
    for (const std::string& id : chosen)
        for (std::string& member : family(id))
            taken.insert(std::move(member));
    const std::vector<std::string> before = other.lines(defaults);
    std::vector<std::string> kept;
    std::copy_if(before.begin(), before.end(), std::back_inserter(kept),
                 [&](const std::string& id) { return !taken.count(id); });
    if (kept.size() != before.size())
        other.write(defaults, kept);
}

} // namespace

std::vector<std::string> family(const std::string& id) {
    for (const std::vector<std::string>& group : appIdentityAliases())
        if (std::find(group.begin(), group.end(), id) != group.end())
            return group;
    return {id};
}

std::vector<std::string> withoutRepeats(const std::vector<std::string>& ids) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const std::string& id : ids)
        if (seen.insert(id).second)
            out.push_back(id);
    return out;
}

void save(Defaults& defaults, const LineListSetting& list, const std::vector<std::string>& ids) {
    list.write(defaults, withoutRepeats(ids));
}

void saveAlwaysLit(Defaults& defaults, const std::vector<std::string>& ids) {
    saveExcluding(defaults, settings::alwaysLitApps, settings::neverKeepLitApps, ids);
}

void saveNeverLit(Defaults& defaults, const std::vector<std::string>& ids) {
    saveExcluding(defaults, settings::neverKeepLitApps, settings::alwaysLitApps, ids);
}

void add(Defaults& defaults, const LineListSetting& list, const std::vector<std::string>& ids,
         const std::function<void(Defaults&, const std::vector<std::string>&)>& store) {
    std::vector<std::string> all = list.lines(defaults);
    all.insert(all.end(), ids.begin(), ids.end());
    store(defaults, all);
}

void remove(Defaults& defaults, const LineListSetting& list, const std::string& id,
            const std::function<void(Defaults&, const std::vector<std::string>&)>& store) {
    std::vector<std::string> all = list.lines(defaults);
    all.erase(std::remove(all.begin(), all.end(), id), all.end());
    store(defaults, all);
}

std::vector<std::string> addAppMenuIDs(const std::vector<std::string>& exclude, const MenuSources& sources) {
    std::set<std::string> excluded;
    for (const std::string& id : exclude)
        for (std::string& member : family(id))
            excluded.insert(std::move(member));
    std::vector<std::string> candidates;
    for (const RunningApp& app : sources.running)
        if (app.policy == ActivationPolicy::regular && app.pid != sources.ownPid && !app.bundleId.empty())
            candidates.push_back(app.bundleId);
    candidates.insert(candidates.end(), sources.installed.begin(), sources.installed.end());

    std::vector<std::pair<std::string, std::string>> offered; // shown name, id
    for (const std::string& id : candidates) {
        const std::vector<std::string> members = family(id);
        if (sharesAny(members, excluded))
            continue;
        excluded.insert(members.begin(), members.end());
        offered.emplace_back(sources.shownName ? sources.shownName(id) : id, id);
    }
    const auto before = sources.nameBefore ? sources.nameBefore : [](const std::string& a, const std::string& b) {
        return folded(a) < folded(b);
    };
    std::stable_sort(offered.begin(), offered.end(),
                     [&](const auto& a, const auto& b) { return before(a.first, b.first); });
    std::vector<std::string> ids;
    for (auto& entry : offered)
        ids.push_back(std::move(entry.second));
    return ids;
}

} // namespace nokto::appLists
