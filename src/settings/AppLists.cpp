/*
 * Edits the stored app lists and builds the menu that adds to them. Two tests of identity run
 * through the code: family() looks an id up in the alias groups exactly as written, while
 * sameApp() ignores case and also matches a Flatpak id to its plain name. Saving one list takes
 * ids out of the other through family(); appsOf() and the menu compare through sameApp(). add()
 * and remove() change a copy of the stored lines and leave the writing to the caller's store
 * function, whose signature saveAlwaysLit() and saveNeverLit() fit.
 */
#include "settings/AppLists.h"

#include "common/BuiltInTables.h"
#include "common/SettingsTable.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

namespace nokto::appLists {

namespace {

// Works byte by byte. The lambda takes an unsigned char because std::tolower is undefined for
// negative values other than EOF, which bytes above 127 become where char is signed.
std::string folded(const std::string& text) {
    std::string out = text;
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

bool sharesAny(const std::vector<std::string>& ids, const std::vector<std::string>& others) {
    return std::any_of(ids.begin(), ids.end(), [&](const std::string& id) {
        return std::any_of(others.begin(), others.end(), [&](const std::string& other) { return sameApp(id, other); });
    });
}

// The last dotted part of a reverse-domain id of three parts or more ("Slack" of "com.slack.Slack").
std::optional<std::string> flatpakName(const std::string& id) {
    // Fewer than two dots means fewer than three parts: "org.app" gives nullopt, which sameApp
    // then finds unequal to whatever string it compares.
    if (std::count(id.begin(), id.end(), '.') < 2)
        return std::nullopt;
    return id.substr(id.rfind('.') + 1);
}

// Unlike family(), finds the group whatever the case and returns its members folded, so sameApp
// can search them for a folded id. Never empty: an id in no group comes back alone.
std::vector<std::string> foldedFamily(const std::string& id) {
    const std::string key = folded(id);
    for (const std::vector<std::string>& group : appIdentityAliases())
        for (const std::string& member : group)
            if (folded(member) == key) {
                std::vector<std::string> out;
                for (const std::string& m : group)
                    out.push_back(folded(m));
                return out;
            }
    return {key};
}

// Stores `chosen` in `list`, then takes every family member of its apps out of `other`.
void saveExcluding(Defaults& defaults, const LineListSetting& list, const LineListSetting& other,
                   const std::vector<std::string>& chosen) {
    save(defaults, list, chosen);
    std::set<std::string> taken;
    // family() returns a copy, so moving its strings out leaves the alias table whole.
    for (const std::string& id : chosen)
        for (std::string& member : family(id))
            taken.insert(std::move(member));
    const std::vector<std::string> before = other.lines(defaults);
    std::vector<std::string> kept;
    std::copy_if(before.begin(), before.end(), std::back_inserter(kept),
                 [&](const std::string& id) { return !taken.count(id); });
    // Filtering can only drop lines, so an equal size means nothing was taken out and the write
    // can be skipped.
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

bool sameApp(const std::string& a, const std::string& b) {
    const std::string x = folded(a), y = folded(b);
    if (x == y)
        return true;
    const std::vector<std::string> family = foldedFamily(a);
    if (std::find(family.begin(), family.end(), y) != family.end())
        return true;
    // Once case and groups have failed, only a dotted id against a plain one can still match:
    // "com.slack.Slack" folds to "com.slack.slack", whose last part equals "slack". Two dotted or
    // two plain ids are different apps here.
    const bool xPlain = x.find('.') == std::string::npos, yPlain = y.find('.') == std::string::npos;
    if (xPlain && !yPlain)
        return flatpakName(y) == x;
    if (yPlain && !xPlain)
        return flatpakName(x) == y;
    return false;
}

std::vector<std::vector<std::string>> appsOf(const std::vector<std::string>& ids) {
    std::vector<std::vector<std::string>> apps;
    for (const std::string& id : ids) {
        std::vector<std::size_t> joined; // the apps this id belongs to, first one first
        for (std::size_t i = 0; i < apps.size(); ++i)
            if (std::any_of(apps[i].begin(), apps[i].end(), [&](const std::string& other) { return sameApp(id, other); }))
                joined.push_back(i);
        if (joined.empty()) {
            apps.push_back({id});
            continue;
        }
        // An id that names two apps seen apart so far makes them one, at the first one's place.
        std::vector<std::string>& first = apps[joined.front()];
        // Merges from the back, so an erase never shifts an index still to be used, and `first`,
        // which lies before everything erased, stays a valid reference. With no alias group
        // involved, "org.a.Foo" and "org.b.Foo" start as two apps; a later "foo" matches both and
        // leaves one app holding all three.
        for (auto it = joined.rbegin(); it != joined.rend() && *it != joined.front(); ++it) {
            first.insert(first.end(), apps[*it].begin(), apps[*it].end());
            apps.erase(apps.begin() + std::ptrdiff_t(*it));
        }
        if (std::find(first.begin(), first.end(), id) == first.end())
            first.push_back(id);
    }
    return apps;
}

// Compares ids exactly, so "Slack" and "slack" both stay.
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

// Ids already in the list are appended again here; dropping the repeats is up to `store`. With
// saveAlwaysLit or saveNeverLit an id keeps its old place.
void add(Defaults& defaults, const LineListSetting& list, const std::vector<std::string>& ids,
         const std::function<void(Defaults&, const std::vector<std::string>&)>& store) {
    std::vector<std::string> all = list.lines(defaults);
    all.insert(all.end(), ids.begin(), ids.end());
    store(defaults, all);
}

// Takes out only this exact spelling, not the other members of its family, and calls `store` even
// when nothing matched.
void remove(Defaults& defaults, const LineListSetting& list, const std::string& id,
            const std::function<void(Defaults&, const std::vector<std::string>&)>& store) {
    std::vector<std::string> all = list.lines(defaults);
    all.erase(std::remove(all.begin(), all.end(), id), all.end());
    store(defaults, all);
}

std::vector<std::string> addAppMenuIDs(const std::vector<std::string>& exclude, const MenuSources& sources) {
    std::vector<std::string> excluded;
    for (const std::string& id : exclude)
        for (std::string& member : family(id))
            excluded.push_back(std::move(member));
    // Running apps go in first because the first id of an app wins: with "slack" running and
    // "com.slack.Slack" installed, the menu offers "slack" and skips the other.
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
        // An offered app joins the excluded ids, so the same check that hides listed apps also
        // stops a second entry for this one.
        excluded.insert(excluded.end(), members.begin(), members.end());
        offered.emplace_back(sources.shownName ? sources.shownName(id) : id, id);
    }
    // A `nameBefore` from the caller has to be a strict ordering (false for equal names), as
    // std::stable_sort requires.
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
