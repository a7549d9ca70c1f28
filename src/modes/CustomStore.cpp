// The Custom marks' store: loading with the one-time migration, saving, binding window marks to live
// windows and the batch pass that gives each window of a scene its action.
#include "modes/CustomStore.h"

#include "common/SettingsTable.h"
#include "modes/CustomMarksCodec.h"
#include "platform/Defaults.h"

#include <algorithm>
#include <utility>

namespace nokto {

namespace {

// Keeps the first of any conflict: no empty app, no repeated id, one whole-app mark per app.
std::vector<CustomMark> filteredMarks(const std::vector<CustomMark>& decoded) {
    std::vector<CustomMark> out;
    std::set<std::string> seenIDs;
    std::set<std::string> wholeApps;
    for (const CustomMark& mark : decoded) {
        // This check comes before the id is recorded, so a mark without an app does not use up its
        // id, and a later valid mark with the same id is still kept.
        if (mark.bundleID.empty())
            continue;
        if (!seenIDs.insert(mark.id).second)
            continue;
        // Window marks skip the insert because of the short circuit, so an app can have one
        // whole-app mark and any number of window marks.
        if (!mark.isWindowMark() && !wholeApps.insert(mark.bundleID).second)
            continue;
        out.push_back(mark);
    }
    return out;
}

} // namespace

CustomStore::CustomStore(Defaults& defaults, Readers readers, std::function<void(const std::string&)> log)
    : m_defaults(defaults), m_readers(std::move(readers)), m_log(std::move(log)) {
    // Migration has to come first because it writes the very settings that load() reads next. The
    // other way round, migrated marks would not show up until the next start.
    migrateV1(m_defaults, m_log);
    load();
}

// Fills the members from the defaults without saving or calling onChange. Marks dropped by the
// filter therefore stay in the stored value until the next save, while the kept entries and the
// unreadable value are held for save() to deal with.
void CustomStore::load() {
    StoredCustomMarks stored = decodeCustomMarks(settings::customMarks.read(m_defaults), m_log);
    m_marks = filteredMarks(stored.marks);
    m_keptEntries = std::move(stored.keptEntries);
    m_unreadableStoredValue = std::move(stored.unreadableValue);
    m_restDark = settings::customRestDark.stored(m_defaults).value_or(false);
}

// Every change of the list after loading goes through here: the new list is in place and stored
// before onChange runs. The old vector is replaced, so pointers from markWithID() must not be used
// after this call. Bindings are left alone, and callers that drop marks erase them.
void CustomStore::setMarks(std::vector<CustomMark> marks) {
    m_marks = std::move(marks);
    save();
    changed();
}

void CustomStore::setRestDark(bool dark) {
    m_restDark = dark;
    settings::customRestDark.write(m_defaults, dark);
    changed();
}

void CustomStore::changed() {
    if (onChange)
        onChange();
}

void CustomStore::save() {
    // A stored value nothing could be read from goes aside first, so the user's marks are never lost.
    if (m_unreadableStoredValue) {
        settings::customMarksUnreadable.write(m_defaults, *m_unreadableStoredValue);
        m_log("custom: kept the unreadable stored marks under customMarksUnreadable");
        // Clearing the value makes this a one-time step, so later saves cannot write the set-aside
        // copy again.
        m_unreadableStoredValue.reset();
    }
    settings::customMarks.write(m_defaults, encodeCustomMarks(m_marks, m_keptEntries));
}

// --- Processes, apps and titles ------------------------------------------------------------------------------

std::optional<CustomStore::ProcessToken> CustomStore::processToken(std::int32_t pid) {
    // During actionsFor() each process is read once, and the whole pass sees one consistent
    // answer. The checked set is separate from the tokens so that a failed lookup is remembered
    // too: a checked pid without a token returns nothing and the reader is not asked again.
    if (m_resolving && m_checkedPIDs.count(pid)) {
        const auto it = m_tokens.find(pid);
        return it == m_tokens.end() ? std::nullopt : std::optional<ProcessToken>(it->second);
    }
    std::optional<ProcessToken> token = pid > 0 && m_readers.processIdentity ? m_readers.processIdentity(pid) : std::nullopt;
    if (m_resolving) {
        m_checkedPIDs.insert(pid);
        if (token)
            m_tokens[pid] = *token;
        else
            m_tokens.erase(pid);
    }
    return token;
}

// The cache is keyed by pid but counts only while the start time also matches, so a reused pid
// cannot inherit the previous app's identifier.
std::optional<std::string> CustomStore::appBundleID(const WindowInfo& window) {
    const auto token = processToken(window.pid);
    if (!token)
        return std::nullopt;
    if (const auto it = m_bundles.find(window.pid); it != m_bundles.end() && it->second.process == *token)
        return it->second.value;
    std::optional<std::string> value = m_readers.bundleID ? m_readers.bundleID(window) : std::nullopt;
    // Failures are not cached, so an app that cannot be identified yet is asked for again on the
    // next call.
    if (!value || value->empty())
        return std::nullopt;
    m_bundles[window.pid] = {*token, *value};
    return value;
}

// Reads the title now and replaces the cache entry. An empty title counts as none, and that
// missing title is cached as well, so cachedTitle() does not repeat a failed read straight away.
std::optional<std::string> CustomStore::freshTitle(const WindowInfo& window, const ProcessToken& token) {
    std::optional<std::string> title = m_readers.windowTitle ? m_readers.windowTitle(window) : std::nullopt;
    if (title && title->empty())
        title.reset();
    m_titles[window.id] = {window.pid, token, title, m_readers.now ? m_readers.now() : 0};
    return title;
}

// Reuses a title for less than two seconds, and only for the same window, pid and process start. A
// title read at 10.0 is reused at 11.9 and read again at 12.0. Without a clock reader both times
// are 0, so an entry does not age.
std::optional<std::string> CustomStore::cachedTitle(const WindowInfo& window, const ProcessToken& token) {
    const double now = m_readers.now ? m_readers.now() : 0;
    if (const auto it = m_titles.find(window.id);
        it != m_titles.end() && it->second.pid == window.pid && it->second.process == token && now - it->second.at < 2)
        return it->second.value;
    return freshTitle(window, token);
}

void CustomStore::bind(const WindowInfo& window, const std::string& markID) {
    const auto token = processToken(window.pid);
    if (!token)
        return;
    m_bindings[window.id] = {window.pid, *token, markID};
    // The history outlives the binding: eraseBindingsTo() leaves it alone, so restoreApp() can
    // find the last window a removed mark belonged to.
    m_bindingHistory[markID] = {window.id, window.pid, *token};
}

// The result points into m_marks and is valid only until that list is replaced.
const CustomMark* CustomStore::markWithID(const std::string& id) const {
    const auto it = std::find_if(m_marks.begin(), m_marks.end(), [&](const CustomMark& m) { return m.id == id; });
    return it == m_marks.end() ? nullptr : &*it;
}

bool CustomStore::isBound(const std::string& markID) const {
    return std::any_of(m_bindings.begin(), m_bindings.end(), [&](const auto& b) { return b.second.markID == markID; });
}

void CustomStore::eraseBindingsTo(const std::set<std::string>& markIDs) {
    std::erase_if(m_bindings, [&](const auto& b) { return markIDs.count(b.second.markID) > 0; });
}

// --- Resolving ---------------------------------------------------------------------------------------------

std::optional<CustomMark> CustomStore::resolveMark(const WindowInfo& window) {
    if (m_marks.empty())
        return std::nullopt;
    const auto token = processToken(window.pid);
    const auto bundle = appBundleID(window);
    // Without a known process and app no mark applies, not even a whole-app one.
    if (!token || !bundle)
        return std::nullopt;
    // A valid binding answers before any title is read, which is why a window keeps its mark after
    // its title changes.
    if (const auto it = m_bindings.find(window.id); it != m_bindings.end()) {
        const CustomMark* mark = markWithID(it->second.markID);
        if (it->second.pid == window.pid && it->second.process == *token && mark && mark->bundleID == *bundle)
            return *mark;
        // Erasing the stale binding also frees its mark, which can then be a candidate again just
        // below.
        m_bindings.erase(it);
    }
    // A bound mark is no candidate, so one window mark serves one window at a time. With a single
    // mark titled "Notes" and two windows of that title, the first one resolved gets it and the
    // second falls through to the whole-app mark, if there is one.
    std::vector<const CustomMark*> candidates;
    for (const CustomMark& mark : m_marks)
        if (mark.bundleID == *bundle && mark.isWindowMark() && !isBound(mark.id))
            candidates.push_back(&mark);
    // The title is read only when a free window mark could use it. The comparison is exact, and
    // the first match in list order wins.
    if (!candidates.empty()) {
        if (const auto again = processToken(window.pid)) {
            if (const auto title = cachedTitle(window, *again)) {
                for (const CustomMark* mark : candidates) {
                    if (*mark->title == *title) {
                        const CustomMark found = *mark;
                        bind(window, found.id);
                        return found;
                    }
                }
            }
        }
    }
    // Whole-app marks are the fallback and are never bound, so they apply to as many windows of
    // the app as there are.
    for (const CustomMark& mark : m_marks)
        if (mark.bundleID == *bundle && !mark.isWindowMark())
            return mark;
    return std::nullopt;
}

bool CustomStore::bindingCounts(std::uint32_t window, const Binding& binding,
                                const std::map<std::uint32_t, std::int32_t>& listed) {
    // The checks run from cheap to costly: the mark must still exist, a listed window must have
    // the same pid, and the process must not have been replaced. A process that cannot be read
    // does not end the binding; only a different start time does.
    if (!markWithID(binding.markID))
        return false;
    const auto it = listed.find(window);
    if (it != listed.end() && it->second != binding.pid)
        return false;
    if (const auto token = processToken(binding.pid); token && *token != binding.process)
        return false;
    if (it != listed.end())
        return true;
    // The list may lack a window that still exists, so absence alone does not unbind it. The
    // presence reader decides, and an unknown answer keeps the binding, since a lost one could be
    // regained only through a matching title.
    const Windows::Presence presence =
        m_readers.windowPresence ? m_readers.windowPresence(window) : Windows::Presence{};
    if (presence.kind == Windows::Presence::Kind::unknown)
        return true;
    return presence.kind == Windows::Presence::Kind::present && presence.pid == binding.pid;
}

// Resolves a whole window list in one pass. m_resolving switches processToken() to its per-pass
// memory, which is cleared at both ends so that no answer leaks into or out of the pass.
std::map<std::uint32_t, CustomAction> CustomStore::actionsFor(const std::vector<WindowInfo>& windows) {
    m_resolving = true;
    m_checkedPIDs.clear();
    m_tokens.clear();
    std::map<std::uint32_t, std::int32_t> listed;
    for (const WindowInfo& w : windows)
        listed.emplace(w.id, w.pid);

    // Stale bindings go before anything is resolved, because a mark held by a vanished window
    // would be skipped as bound and could not pass to a new window of the same title in this pass.
    std::erase_if(m_bindings, [&](const auto& b) { return !bindingCounts(b.first, b.second, listed); });
    // Titles are dropped as soon as their window leaves the list, unlike bindings, because they
    // can simply be read again.
    std::erase_if(m_titles, [&](const auto& t) {
        const auto it = listed.find(t.first);
        if (it == listed.end() || it->second != t.second.pid)
            return true;
        const auto token = processToken(t.second.pid);
        return token && *token != t.second.process;
    });
    // App identifiers are kept for listed processes and also for those with a surviving binding,
    // whose windows may be off the list for now.
    std::set<std::int32_t> livePIDs;
    for (const auto& [id, pid] : listed)
        livePIDs.insert(pid);
    for (const auto& [id, binding] : m_bindings)
        livePIDs.insert(binding.pid);
    std::erase_if(m_bundles, [&](const auto& b) { return !livePIDs.count(b.first); });

    std::map<std::uint32_t, CustomAction> result;
    // List order matters: when several windows could take the same free window mark, the earliest
    // one binds it.
    for (const WindowInfo& w : windows)
        if (const auto mark = resolveMark(w))
            result[w.id] = mark->action;
    m_resolving = false;
    m_checkedPIDs.clear();
    m_tokens.clear();
    return result;
}

// --- Changes -----------------------------------------------------------------------------------------------

bool CustomStore::setMark(std::optional<CustomAction> action, const WindowInfo& window, bool windowOnly) {
    m_lastError.reset();
    const auto bundle = appBundleID(window);
    if (!bundle) {
        m_lastError = appUnidentified;
        return false;
    }
    std::optional<CustomMark> existing;
    std::optional<std::string> title;
    if (windowOnly) {
        // A window that already has its mark keeps that mark's id and stored title, even if the
        // live title has changed since.
        if (const auto resolved = resolveMark(window); resolved && resolved->isWindowMark()) {
            existing = resolved;
            title = resolved->title;
        } else {
            const auto token = processToken(window.pid);
            // The title is about to be stored in a mark, so it is read anew instead of taken from
            // the cache, which may be up to two seconds old.
            if (token)
                title = freshTitle(window, *token);
            if (!token || !title) {
                m_lastError = titleUnavailable;
                return false;
            }
            // resolveMark() may have compared an older cached title, so the fresh one is checked
            // once more against the free marks. This avoids a second mark with the same title.
            for (const CustomMark& mark : m_marks)
                if (mark.bundleID == *bundle && mark.title == title && !isBound(mark.id)) {
                    existing = mark;
                    break;
                }
        }
    } else {
        for (const CustomMark& mark : m_marks)
            if (mark.bundleID == *bundle && !mark.isWindowMark()) {
                existing = mark;
                break;
            }
    }

    // No action means removing the mark, and having none to remove still counts as success. For
    // the whole app only its whole-app mark goes, and its window marks stay.
    if (!action) {
        if (existing)
            removeMark(existing->id);
        return true;
    }

    std::set<std::string> replaced;
    if (windowOnly) {
        if (existing)
            replaced.insert(existing->id);
    } else {
        // Marking the whole app replaces all marks of that app, window marks included, since a
        // remaining window mark would take precedence in resolveMark().
        for (const CustomMark& mark : m_marks)
            if (mark.bundleID == *bundle)
                replaced.insert(mark.id);
    }
    // Reusing the existing id keeps the mark's identity, and with it its binding history, across a
    // change of action.
    const CustomMark made{existing ? existing->id : newMarkID(), *bundle, window.owner, windowOnly ? title : std::nullopt,
                          *action};
    // The new mark takes the place of the first one it replaces, or goes to the end if it replaces
    // none. Marking app A in [A1, B, A2] sets position to 0, leaves [B] and gives [new, B].
    std::vector<CustomMark> next;
    std::optional<std::size_t> position;
    for (const CustomMark& mark : m_marks) {
        if (replaced.count(mark.id)) {
            if (!position)
                position = next.size();
            continue;
        }
        next.push_back(mark);
    }
    next.insert(next.begin() + std::ptrdiff_t(std::min(position.value_or(next.size()), next.size())), made);
    setMarks(std::move(next));
    // This must come before bind(): the new mark may carry a replaced id, and erasing afterwards
    // would remove the fresh binding.
    eraseBindingsTo(replaced);
    if (windowOnly)
        bind(window, made.id);
    return true;
}

void CustomStore::removeMark(const std::string& id) {
    std::vector<CustomMark> next = m_marks;
    std::erase_if(next, [&](const CustomMark& m) { return m.id == id; });
    setMarks(std::move(next));
    eraseBindingsTo({id});
    m_lastError.reset();
}

// An unknown id changes nothing and is not saved. Otherwise the id stays the same, so the window's
// binding remains valid.
void CustomStore::setAction(const std::string& id, CustomAction action) {
    const auto it = std::find_if(m_marks.begin(), m_marks.end(), [&](const CustomMark& m) { return m.id == id; });
    if (it == m_marks.end())
        return;
    std::vector<CustomMark> next = m_marks;
    next[std::size_t(it - m_marks.begin())].action = action;
    setMarks(std::move(next));
    m_lastError.reset();
}

// Puts one app's marks back as they were in the snapshot and leaves the other apps' current marks
// alone. The index in the snapshot serves as the insert position, so the snapshot should be the
// full list, not just this app's marks.
void CustomStore::restoreApp(const std::string& bundleID, const std::vector<CustomMark>& snapshot) {
    m_lastError.reset();
    std::vector<CustomMark> next;
    std::set<std::string> current;
    for (const CustomMark& mark : m_marks) {
        if (mark.bundleID == bundleID)
            current.insert(mark.id);
        else
            next.push_back(mark);
    }
    std::vector<CustomMark> restored;
    for (std::size_t index = 0; index < snapshot.size(); ++index) {
        if (snapshot[index].bundleID != bundleID)
            continue;
        // Going up through the indexes rebuilds the old order: with snapshot [A1, B, A2] and [B]
        // left, A1 goes in at 0 and A2 at 2. The limit covers a list that has become shorter
        // since.
        next.insert(next.begin() + std::ptrdiff_t(std::min(index, next.size())), snapshot[index]);
        restored.push_back(snapshot[index]);
    }
    eraseBindingsTo(current);
    setMarks(std::move(next));
    for (const CustomMark& mark : restored) {
        if (!mark.isWindowMark())
            continue;
        // Window marks return to their last window without a title check, so a window renamed in
        // the meantime gets its mark back. This needs proof that it is the same window: present,
        // same pid and same process start. Otherwise the mark stays free for matching by title.
        const auto history = m_bindingHistory.find(mark.id);
        if (history == m_bindingHistory.end() || !m_readers.windowPresence)
            continue;
        const BoundWindow& last = history->second;
        const Windows::Presence presence = m_readers.windowPresence(last.id);
        if (presence.kind == Windows::Presence::Kind::present && presence.pid == last.pid &&
            processToken(last.pid) == std::optional<ProcessToken>(last.process))
            m_bindings[last.id] = {last.pid, last.process, mark.id};
    }
}

// --- Migration ---------------------------------------------------------------------------------------------

void CustomStore::migrateV1(Defaults& defaults, const std::function<void(const std::string&)>& log) {
    if (settings::customMigratedV1.read(defaults))
        return;
    // With focus mode not stored as on, or with Custom settings already stored, there is nothing
    // to carry over. Only the flag is written, so existing marks are not overwritten.
    if (!settings::focusMode.stored(defaults).value_or(false) || settings::customMarks.isStored(defaults) ||
        settings::customRestDark.isStored(defaults)) {
        settings::customMigratedV1.write(defaults, true);
        return;
    }
    std::vector<CustomMark> marks;
    std::set<std::pair<std::string, std::optional<std::string>>> seen;
    const Value pins = settings::pinMemory.read(defaults);
    const Value::Array* entries = pins.asArray();
    // The pins are taken all or nothing: one entry that is not an object, or that has a field
    // other than a string, leaves the list of marks empty. An empty array passes and also gives no
    // marks.
    bool allDictionaries = entries != nullptr;
    if (entries)
        for (const Value& entry : *entries) {
            const Value::Object* object = entry.asObject();
            if (!object || !std::all_of(object->begin(), object->end(),
                                        [](const auto& field) { return field.second.asString().has_value(); }))
                allDictionaries = false;
        }
    if (allDictionaries) {
        for (const Value& entry : *entries) {
            const auto app = entry["app"].asString();
            if (!app || app->empty())
                continue;
            const std::optional<std::string> title = entry["title"].asString();
            // The missing title is part of the key, so an app can have one entry without a title
            // beside entries with different titles.
            if (!seen.insert({*app, title}).second)
                continue;
            marks.push_back({newMarkID(), *app, *app, title, CustomAction::keep});
        }
    }
    settings::customMarks.write(defaults, encodeCustomMarks(marks, {}));
    settings::customRestDark.write(defaults, true);
    log("custom: migrated Wait setup with " + std::to_string(marks.size()) + " Keep marks; unmarked windows go dark");
    // The flag is written last, after the marks and the rest-dark choice have been handed to the
    // defaults.
    settings::customMigratedV1.write(defaults, true);
}

} // namespace nokto
