// The badge watcher: reading the launcher badges, the rounds and their baselines, the high-water marks, the
// stable rises and the per-app cooldowns; and the agent-process cache.
#include "news/NewsWatcher.h"

#include "common/AsciiCase.h"
#include "common/BuiltInTables.h"
#include "common/Log.h"
#include "common/SettingsTable.h"
#include "news/AppIdentity.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace nokto {

namespace {

// Turns launcher badge counts into news about watched messaging apps, and keeps a short-lived list
// of agent processes. Control starts in beginRound, which drops the old baseline, or in poll; both
// go through requestRead, which gathers its inputs on the main thread, reads on the queue and
// posts the result back. There detectRises weighs each count against the high-water mark, the
// pending rises and the cooldowns. A result belongs to the round it was asked in and is dropped
// once a newer round has begun. appCameForward only leaves a note in activatedApps, which the next
// comparison uses up.
constexpr double watchCooldownSeconds = 15;
constexpr double agentCacheSeconds = 10;

// Decodes one UTF-8 code point at `at` (advancing it); a broken sequence reads as one unknown character.
char32_t nextCodePoint(const std::string& s, std::size_t& at) {
    // Read as unsigned: a plain char may be signed, and a lead byte of 0x80 or more would then
    // fail the shift tests below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    // Checked before a continuation byte is read, so a label cut off in mid-character is not read
    // past its end. In a 3-byte label ending in E2, at is 2 and extra is 2; 4 >= 3, so just that
    // byte is skipped.
    if (extra < 0 || at + extra >= s.size() + (extra == 0 ? 1 : 0)) {
        ++at;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
    // further bytes. E2 80 A2 gives 0x02, then 0x80, then 0x2022, the bullet.
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i)
        cp = (cp << 6) | (byte(at + i) & 0x3F);
    at += extra + 1;
    return cp;
}

// Number characters beyond the ASCII digits: digits of other scripts, superscripts and subscripts, fractions,
// circled and Roman numerals.
bool isOtherNumber(char32_t c) {
    static const std::vector<std::pair<char32_t, char32_t>> ranges = {
        {0x00B2, 0x00B3}, {0x00B9, 0x00B9}, {0x00BC, 0x00BE}, {0x0660, 0x0669}, {0x06F0, 0x06F9},
        {0x07C0, 0x07C9}, {0x0966, 0x096F}, {0x09E6, 0x09EF}, {0x0A66, 0x0A6F}, {0x0AE6, 0x0AEF},
        {0x0B66, 0x0B6F}, {0x0BE6, 0x0BF2}, {0x0C66, 0x0C6F}, {0x0CE6, 0x0CEF}, {0x0D66, 0x0D6F},
        {0x0E50, 0x0E59}, {0x0ED0, 0x0ED9}, {0x0F20, 0x0F33}, {0x1040, 0x1049}, {0x17E0, 0x17E9},
        {0x1810, 0x1819}, {0x2070, 0x2070}, {0x2074, 0x2079}, {0x2080, 0x2089}, {0x2150, 0x2189},
        {0x2460, 0x249B}, {0x24EA, 0x24FF}, {0x2776, 0x2793}, {0x3007, 0x3007}, {0x3021, 0x3029},
        {0xFF10, 0xFF19},
    };
    return std::any_of(ranges.begin(), ranges.end(), [c](const auto& r) { return c >= r.first && c <= r.second; });
}

// Removes the invisible left-to-right and right-to-left marks first and trims second, since a mark
// in front of a space would stop the trim. A title with nothing else in it comes back empty.
std::string cleanedTitle(std::string title) {
    for (const std::string mark : {"\u200e", "\u200f"})
        for (auto at = title.find(mark); at != std::string::npos; at = title.find(mark, at))
            title.erase(at, mark.size());
    const auto first = title.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos)
        return {};
    return title.substr(first, title.find_last_not_of(" \t\r\n\v\f") - first + 1);
}

// The identifier of the first running app named like a badge's title.
std::optional<std::string> bundleIDForTitle(const std::string& title, const std::vector<RunningApp>& running) {
    const std::string wanted = asciiLowercase(cleanedTitle(title));
    // The first name match decides: if that app has no identifier the answer is nullopt, and later
    // apps of the same name are not tried.
    for (const RunningApp& app : running)
        if (asciiLowercase(cleanedTitle(app.name)) == wanted)
            return app.bundleId.empty() ? std::nullopt : std::optional<std::string>(app.bundleId);
    return std::nullopt;
}

// Counts under one key are not added up: 2 and 5 give 5, whichever comes first.
void keepLarger(std::map<std::string, int>& counts, const std::string& key, int count) {
    auto [it, inserted] = counts.emplace(key, count);
    if (!inserted)
        it->second = std::max(it->second, count);
}

} // namespace

// Characters that are not numbers are skipped, so "99+" gives 99 and "1,234" gives 1234. A label
// of zeros gives 0, which readBadges treats as no badge.
int badgeCount(const std::string& label) {
    std::string digits;
    bool foreign = false;
    for (std::size_t at = 0; at < label.size();) {
        const char32_t c = nextCodePoint(label, at);
        if (c >= '0' && c <= '9')
            digits.push_back(static_cast<char>(c));
        else if (isOtherNumber(c))
            foreign = true;
    }
    // One foreign number character spoils the whole label: "1½" counts as 1 rather than as a
    // misread number.
    if (digits.empty() || foreign)
        return 1;
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 0;
    // Leading zeros do not count towards the length. Eighteen digits fit a long long, so stoll
    // below cannot throw for range; the result is then capped at the largest int.
    if (digits.size() - first > 18)
        return 1; // beyond what 64 bits hold
    const long long value = std::stoll(digits.substr(first));
    return value > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(value);
}

// nowSource copies the clock before m_services takes over the whole struct, because it is declared
// earlier in the class. Declared after m_services, it would copy from a moved-from function.
NewsWatcher::NewsWatcher(Services services)
    : nowSource(services.uptime), m_services(std::move(services)),
      m_queue(m_services.runLoop.makeQueue("umbrafold.news")), m_alive(std::make_shared<bool>(true)) {}

// Results still waiting on the main loop look at this flag before they touch the watcher.
NewsWatcher::~NewsWatcher() { *m_alive = false; }

// A stored list replaces the built-in one; the two are never merged.
std::set<std::string> NewsWatcher::messageAppsList() const {
    if (settings::messageApps.storedText(m_services.defaults))
        return settings::messageApps.read(m_services.defaults);
    return {defaultMessageApps().begin(), defaultMessageApps().end()};
}

std::set<std::string> NewsWatcher::watchedList() const {
    if (!settings::wakeForMessages.read(m_services.defaults))
        return {};
    return messageAppsList();
}

// The high-water marks and activatedApps outlive the round, so an app opened between two rounds
// still counts as seen when the new baseline arrives.
void NewsWatcher::beginRound() {
    ++round;
    badges.reset();
    pendingRises.clear();
    cooldownUntil.clear();
    if (!settings::wakeForMessages.read(m_services.defaults))
        return;
    const int captured = round;
    std::weak_ptr<bool> alive = m_alive;
    // Forced, because a poll of the previous round may still be in flight and its result will be
    // dropped. If a poll of this round delivers first, badges is already set and this result is
    // ignored.
    requestRead(true, [this, alive, captured](const Read& read) {
        auto a = alive.lock();
        if (!a || !*a || round != captured || badges || !read)
            return; // a failed baseline read is silent; the first good poll takes its place
        badges = watchedBadges(*read);
        rebaseHighWater(*badges);
        logLine("news: badges at black-out: " + badgeSummary(*badges));
    });
}

void NewsWatcher::poll(OnNews onNews) {
    if (!settings::wakeForMessages.read(m_services.defaults))
        return;
    const int captured = round;
    std::weak_ptr<bool> alive = m_alive;
    // The round is captured when the read is asked for, so an answer arriving after the next
    // beginRound raises no news.
    requestRead(false, [this, alive, captured, onNews = std::move(onNews)](const Read& read) {
        if (auto a = alive.lock(); a && *a)
            detectRises(read, captured, onNews);
    });
}

// Counted from now, replacing any earlier end. detectRises only reads the cooldowns and starts
// none itself.
void NewsWatcher::bumpCooldown(const std::string& appKey) {
    cooldownUntil[appKey] = nowSource() + watchCooldownSeconds;
}

// Without force, a request made while another read is in flight is dropped and its completion
// never runs, so slow reads do not pile up.
void NewsWatcher::requestRead(bool force, std::function<void(const Read&)> completion) {
    if (!force && inFlightReads != 0)
        return;
    ++inFlightReads;
    // What the read needs of the main thread is taken now; the read itself touches no field.
    const std::set<std::string> watched = watchedList();
    std::vector<RunningApp> running = m_services.workspace.runningApps();
    Badges& source = m_services.badges;
    AppNames& names = m_services.names;
    RunLoop& main = m_services.runLoop;
    std::weak_ptr<bool> alive = m_alive;
    // The badge source, the names and the main loop are captured by reference and must outlive the
    // queued work. The watched set and running apps are copies, so later changes do not reach this
    // read.
    m_queue->async([this, watched, alive, &source, &names, &main, running = std::move(running),
                    completion = std::move(completion)]() mutable {
        Read read = readBadges(source.read(), watched, running, names);
        main.post([this, alive, read = std::move(read), completion = std::move(completion)] {
            auto a = alive.lock();
            if (!a || !*a)
                return;
            // Lowered before the completion runs, so that a completion can itself ask for an
            // unforced read.
            inFlightReads = std::max(inFlightReads - 1, 0);
            completion(read);
        });
    });
}

NewsWatcher::Read NewsWatcher::readBadges(const std::optional<std::vector<BadgeItem>>& items,
                                          const std::set<std::string>& watched, const std::vector<RunningApp>& running,
                                          AppNames& names) {
    // A failed read stays distinct from an empty map: the first leaves the baseline alone, the
    // second means that no app shows a badge.
    if (!items)
        return std::nullopt;
    std::map<std::string, int> result;
    for (const BadgeItem& item : *items) {
        if (item.label.empty())
            continue;
        const int count = badgeCount(item.label);
        if (count < 1)
            continue;
        std::optional<std::string> title;
        if (item.title)
            if (std::string t = cleanedTitle(*item.title); !t.empty())
                title = t;
        // The entry's own identifier wins; the title is searched among the running apps only when
        // the identifier is not a desktop entry's.
        std::optional<std::string> id;
        if (isDesktopEntryId(item.appId))
            id = item.appId;
        else if (title)
            id = bundleIDForTitle(*title, running);
        if (id)
            keepLarger(result, *id, count);
        // The count is also stored under the watched entry, which may be spelled differently from
        // the identifier; the comparisons look counts up by that entry.
        if (auto entry = matchWatchedApp(id, title, watched, names))
            keepLarger(result, *entry, count);
    }
    return result;
}

// Matches again with the list as it is now, since the setting may have changed while the read was
// on the queue. It walks the input and writes to a copy, so added keys are not visited.
std::map<std::string, int> NewsWatcher::watchedBadges(const std::map<std::string, int>& read) {
    const std::set<std::string> watched = watchedList();
    std::map<std::string, int> out = read;
    for (const auto& [key, count] : read)
        if (auto entry = matchWatchedApp(key, std::nullopt, watched, m_services.names))
            keepLarger(out, *entry, count);
    return out;
}

std::optional<std::string> NewsWatcher::frontmostWatchedApp(const std::set<std::string>& watched) {
    const std::optional<RunningApp> front = m_services.workspace.frontmostApp();
    if (!front)
        return std::nullopt;
    return matchWatchedApp(front->bundleId.empty() ? std::nullopt : std::optional<std::string>(front->bundleId),
                           front->name.empty() ? std::nullopt : std::optional<std::string>(front->name), watched,
                           m_services.names);
}

std::string NewsWatcher::badgeSummary(const std::map<std::string, int>& read) {
    std::string out;
    for (const std::string& entry : watchedList()) {
        const auto it = read.find(entry);
        if (it == read.end())
            continue;
        if (!out.empty())
            out += ", ";
        out += m_services.names.displayName(entry) + " " + std::to_string(it->second);
    }
    return out.empty() ? "none on watched apps" : out;
}

// For an unseen app the mark can only rise: with a mark of 5 and a badge of 3 it stays 5, so a
// later 4 is no news. A seen app takes the current count, even a lower one.
void NewsWatcher::rebaseHighWater(const std::map<std::string, int>& read) {
    const std::set<std::string> watched = watchedList();
    const std::optional<std::string> front = frontmostWatchedApp(watched);
    for (const std::string& entry : watched) {
        const auto it = read.find(entry);
        const int current = it == read.end() ? 0 : it->second;
        // The erase stands first so that it runs even for the frontmost app; otherwise the note
        // would linger and mark a later comparison as seen.
        const bool seen = activatedApps.erase(entry) > 0 || entry == front;
        auto mark = highWaterBadges.find(entry);
        if (seen || mark == highWaterBadges.end())
            highWaterBadges[entry] = current;
        else
            mark->second = std::max(mark->second, current);
    }
}

void NewsWatcher::detectRises(const Read& read, int capturedRound, const OnNews& onNews) {
    if (round != capturedRound)
        return;
    if (!read) {
        // A failure is logged once a round, however many polls fail.
        if (failedRound != round) {
            failedRound = round;
            logLine("news: the Dock's badges could not be read");
        }
        return;
    }
    const std::map<std::string, int> fresh = watchedBadges(*read);
    // The baseline read failed or is not back yet, so this read becomes the baseline and reports
    // nothing.
    if (!badges) {
        badges = fresh;
        rebaseHighWater(fresh);
        logLine("news: badges (first good read): " + badgeSummary(fresh));
        return;
    }
    const std::set<std::string> watched = watchedList();
    const std::optional<std::string> front = frontmostWatchedApp(watched);
    const auto countIn = [](const std::map<std::string, int>& counts, const std::string& key) {
        const auto it = counts.find(key);
        return it == counts.end() ? 0 : it->second;
    };
    for (const std::string& entry : watched) {
        const int old = countIn(*badges, entry);
        const int now = countIn(fresh, entry);
        if (old != now)
            logLine("news: " + m_services.names.displayName(entry) + " badge " + std::to_string(old) + "\u2192" +
                    std::to_string(now));
    }

    struct Rise {
        std::string entry;
        int base = 0;
        int count = 0;
    };
    std::vector<Rise> rises;
    const double t = nowSource();
    for (const std::string& entry : watched) {
        const int count = countIn(fresh, entry);
        // An app the user has open or has just opened raises no news; its mark moves to the count
        // shown, down as well as up.
        if (activatedApps.erase(entry) > 0 || entry == front) {
            highWaterBadges[entry] = count;
            pendingRises.erase(entry);
            continue;
        }
        int base = 0;
        if (auto mark = highWaterBadges.find(entry); mark != highWaterBadges.end())
            base = mark->second;
        else if (auto last = badges->find(entry); last != badges->end())
            base = last->second;
        const auto cooldown = cooldownUntil.find(entry);
        // The mark is not raised during a cooldown, so the rise is only delayed. With mark 3,
        // count 4 and a cooldown until 115, a poll at 114 drops it, one at 116 starts the wait and
        // one at 118 reports 3→4.
        if (count <= base || (cooldown != cooldownUntil.end() && t < cooldown->second)) {
            pendingRises.erase(entry);
            continue;
        }
        bool fire = stabilitySeconds <= 0;
        if (!fire) {
            // A drop restarts the wait, while a further rise keeps its start. From base 2, a 3 at
            // 100 s and a 4 at 101 s still date from 100, so a 4 at 102 s fires as 2→4.
            auto pending = pendingRises.find(entry);
            if (pending == pendingRises.end())
                pendingRises[entry] = {count, t};
            else if (count < pending->second.count)
                pending->second = {count, t};
            else if (t - pending->second.since >= stabilitySeconds)
                fire = true;
            else
                pending->second.count = count;
        }
        if (fire) {
            highWaterBadges[entry] = count;
            pendingRises.erase(entry);
            rises.push_back({entry, base, count});
        }
    }
    badges = fresh;
    // Called after the loop, with marks and baseline already updated, so a callback may call
    // bumpCooldown or beginRound without upsetting an iteration.
    for (const Rise& rise : rises)
        onNews(m_services.names.displayName(rise.entry) + " badge " + std::to_string(rise.base) + "\u2192" +
                   std::to_string(rise.count),
               rise.entry);
}

// Uses the list regardless of wakeForMessages, so the visit is remembered even while the setting
// is off. The count is not known here, so the mark waits for the next read.
void NewsWatcher::appCameForward(const RunningApp& app) {
    const auto entry = matchWatchedApp(app.bundleId.empty() ? std::nullopt : std::optional<std::string>(app.bundleId),
                                       app.name.empty() ? std::nullopt : std::optional<std::string>(app.name),
                                       messageAppsList(), m_services.names);
    if (!entry)
        return;
    activatedApps.insert(*entry);
    pendingRises.erase(*entry);
}

std::set<std::int32_t> NewsWatcher::agentPIDs() {
    const Defaults& d = m_services.defaults;
    if (!settings::wakeForAgents.read(d) && !settings::agentMode.read(d))
        return {};
    const std::set<std::string> list = settings::agentApps.storedText(d)
                                           ? settings::agentApps.read(d)
                                           : std::set<std::string>(defaultAgentApps().begin(), defaultAgentApps().end());
    const double now = nowSource();
    // A changed list refreshes at once; otherwise a process started or ended may go unnoticed for
    // up to 10 s. pidsAt starts at -1000 so that the first call refreshes even just after boot.
    if (list != watchedAgentSignature || now - pidsAt > agentCacheSeconds) {
        pidsAt = now;
        watchedAgentSignature = list;
        pids.clear();
        const std::vector<RunningApp> running = m_services.workspace.runningApps();
        for (const std::string& entry : list)
            for (const RunningApp& app : appMatchKeys(entry, running, m_services.names))
                pids[entry].push_back(app.pid);
    }
    std::set<std::int32_t> out;
    for (const auto& [entry, ids] : pids)
        out.insert(ids.begin(), ids.end());
    return out;
}

} // namespace nokto
