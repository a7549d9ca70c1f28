// App identity: alias groups, known names and the matching of apps against watched lists.
#include "news/AppIdentity.h"

#include "common/AsciiCase.h"
#include "common/BuiltInTables.h"

#include <algorithm>
#include <cctype>

namespace nokto {

namespace {

bool sameName(const std::string& a, const std::string& b) { return asciiLowercase(a) == asciiLowercase(b); }

} // namespace

// The first group that contains the identifier is used, compared exactly with its case. The result
// always includes the identifier itself.
std::set<std::string> aliasGroup(const std::string& bundleID) {
    for (const std::vector<std::string>& group : appIdentityAliases())
        if (std::find(group.begin(), group.end(), bundleID) != group.end())
            return {group.begin(), group.end()};
    return {bundleID};
}

// The two identifiers listed here share both names, so either name leads to either app. Other apps
// have one name at most, and an unknown one gives an empty list.
std::vector<std::string> knownNames(const std::string& bundleID) {
    if (bundleID == "com.openai.codex" || bundleID == "com.openai.chat")
        return {"ChatGPT", "Codex"};
    if (auto name = knownAppName(bundleID))
        return {*name};
    return {};
}

std::string normalizedAppName(const std::string& name) {
    std::string out = name;
    // After an erase the search resumes at the same position, because the following text has moved
    // there. Thus "Editor.app.app" loses both endings. Trimming comes afterwards, so "Editor .app"
    // becomes "Editor".
    for (const std::string mark : {"\u200e", "\u200f", ".app"})
        for (auto at = out.find(mark); at != std::string::npos; at = out.find(mark, at))
            out.erase(at, mark.size());
    const auto first = out.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos)
        return {};
    return out.substr(first, out.find_last_not_of(" \t\r\n\v\f") - first + 1);
}

// Tries the strongest evidence first: the exact identifier, then an alias, then the names. The
// result is the entry as written in the watched set, which may differ from the app's own
// identifier.
std::optional<std::string> matchWatchedApp(const std::optional<std::string>& bundleID,
                                           const std::optional<std::string>& name, const std::set<std::string>& watched,
                                           AppNames& names) {
    if (watched.empty())
        return std::nullopt;
    if (bundleID) {
        if (watched.count(*bundleID))
            return *bundleID;
        const std::set<std::string> group = aliasGroup(*bundleID);
        // A group of one holds only the identifier that was just looked up.
        if (group.size() >= 2)
            for (const std::string& entry : watched) // a set: ascending order
                if (group.count(entry))
                    return entry;
    }
    std::vector<std::string> candidates;
    if (name)
        candidates.push_back(normalizedAppName(*name));
    if (bundleID)
        for (const std::string& known : knownNames(*bundleID))
            candidates.push_back(normalizedAppName(known));
    // An empty name says nothing about an app and must not take part in matching.
    std::erase_if(candidates, [](const std::string& c) { return c.empty(); });
    // The app's own name is tried against every entry before its known names are. For one
    // candidate, the first matching entry in ascending order wins.
    for (const std::string& candidate : candidates)
        for (const std::string& entry : watched) {
            for (const std::string& known : knownNames(entry))
                if (sameName(normalizedAppName(known), candidate))
                    return entry;
            const std::string shown = normalizedAppName(names.displayName(entry));
            if (!shown.empty() && sameName(shown, candidate))
                return entry;
        }
    return std::nullopt;
}

// The names of the key are collected and lowercased once, and each running app is then compared
// with them.
std::vector<RunningApp> appMatchKeys(const std::string& appKey, const std::vector<RunningApp>& running,
                                     AppNames& names) {
    const std::set<std::string> ids = aliasGroup(appKey);
    std::vector<std::string> known = knownNames(appKey);
    known.push_back(names.displayName(appKey));
    std::vector<std::string> normalized;
    for (const std::string& n : known)
        if (std::string k = normalizedAppName(n); !k.empty())
            normalized.push_back(asciiLowercase(k));
    std::vector<RunningApp> out;
    for (const RunningApp& app : running) {
        // An identifier match skips the name test, so one running app is not added twice. Two
        // entries in the list with the same identifier are both kept.
        if (ids.count(app.bundleId)) {
            out.push_back(app);
            continue;
        }
        const std::string mine = asciiLowercase(normalizedAppName(app.name));
        if (!mine.empty() && std::find(normalized.begin(), normalized.end(), mine) != normalized.end())
            out.push_back(app);
    }
    return out;
}

} // namespace nokto
