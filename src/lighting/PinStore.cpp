// Pinned windows and the picks that remember them across quits. The numbers pinned now die with their
// windows; a pick (app and title) survives in "pinMemory" and lets a rematch pin the window again.
#include "lighting/PinStore.h"

#include "common/Log.h"
#include "common/SettingsTable.h"
#include "platform/Defaults.h"
#include "platform/RunLoop.h"
#include "platform/WindowList.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <cmath>

namespace nokto {

namespace {

// Without a bundle identifier there is nothing stable to remember a window by, so an unknown
// process and an empty identifier give the same answer.
std::optional<std::string> pinnedBundleOf(const Workspace& workspace, std::int32_t pid) {
    const auto app = workspace.app(pid);
    if (!app || app->bundleId.empty())
        return std::nullopt;
    return app->bundleId;
}

// Checks the range before narrowing: 0, negative numbers and anything above 4294967295 are
// refused, because the cast would otherwise wrap them onto some other window's number.
std::optional<std::uint32_t> recordNumber(const Value& record) {
    const auto n = record[WindowKeys::number].asInteger();
    if (!n || *n < 1 || *n > 0xffffffffLL)
        return std::nullopt;
    return std::uint32_t(*n);
}

} // namespace

// The queue is made from m_services, not from the parameter, which has been moved from by then;
// this relies on m_services being declared before m_rematchQueue.
PinStore::PinStore(Services services, TitleReader titles)
    : m_services(std::move(services)), m_titles(std::move(titles)),
      m_rematchQueue(m_services.runLoop.makeQueue(queueLabel)), m_alive(std::make_shared<bool>(true)) {
    if (!m_titles)
        m_titles = [](const Candidate& c) -> std::optional<std::string> {
            if (c.listTitle.empty())
                return std::nullopt;
            return c.listTitle;
        };
    m_remembered = loadPicks(settings::pinMemory.read(m_services.defaults));
}

// A rematch result still waiting on the run loop finds the flag false or gone and is dropped
// instead of touching a destroyed store.
PinStore::~PinStore() { *m_alive = false; }

std::vector<PinStore::Pick> PinStore::loadPicks(const Value& stored) {
    const Value::Array* array = stored.asArray();
    if (!array)
        return {};
    std::vector<Pick> picks;
    for (const Value& element : *array) {
        const Value::Object* object = element.asObject();
        // One malformed element discards the whole list, picks already read included. An object of
        // strings that merely lacks "app" or "title" is skipped on its own.
        if (!object)
            return {};
        for (const auto& [key, value] : *object)
            if (!value.stringPtr())
                return {};
        const auto app = element["app"].asString();
        const auto title = element["title"].asString();
        if (app && title)
            picks.push_back({*app, *title});
    }
    return picks;
}

// Writes the whole list in its current order, which matters because matchRemembered serves earlier
// picks first.
void PinStore::save() {
    Value::Array array;
    for (const Pick& pick : m_remembered)
    {
        Value::Object entry;
        entry.emplace("app", Value(pick.app));
        entry.emplace("title", Value(pick.title));
        array.emplace_back(std::move(entry));
    }
    settings::pinMemory.write(m_services.defaults, Value(std::move(array)));
}

// Changes of m_ids after construction go through here, so the listener runs once per batch and
// sees the new numbers. On unpinning, m_pickOf is tidied only afterwards, so it may still hold the
// old entries during the call.
void PinStore::changeIds(const std::function<void()>& change) {
    change();
    if (onIdsChanged)
        onIdsChanged();
}

void PinStore::toggle(std::uint32_t id) {
    if (m_ids.count(id)) {
        changeIds([&] { m_ids.erase(id); });
        const auto it = m_pickOf.find(id);
        if (it == m_pickOf.end())
            return;
        // Copied because erasing the map entry destroys the pick that the iterator refers to.
        const Pick pick = it->second;
        m_pickOf.erase(it);
        // Forgetting the pick is what makes the unpin last; a pick left here would let the next
        // rematch pin the window again.
        std::erase(m_remembered, pick);
        save();
        return;
    }
    // Pinned first: a window whose pick cannot be read stays pinned until it closes, just not remembered.
    changeIds([&] { m_ids.insert(id); });
    const auto window = pinnableWindow(id);
    if (!window)
        return;
    const auto app = pinnedBundleOf(m_services.workspace, window->pid);
    if (!app)
        return;
    const auto title = windowTitle(window->pid, window->bounds);
    if (!title)
        return;
    const Pick pick{*app, *title};
    m_pickOf[id] = pick;
    // Two windows with the same app and title share one remembered entry, though each has its own
    // entry in m_pickOf.
    if (std::find(m_remembered.begin(), m_remembered.end(), pick) == m_remembered.end()) {
        m_remembered.push_back(pick);
        save();
    }
}

// Clearing the remembered picks also disarms a rematch already under way: its result is matched
// against an empty list and pins nothing.
void PinStore::unpinAll() {
    changeIds([&] { m_ids.clear(); });
    m_pickOf.clear();
    m_remembered.clear();
    save();
}

void PinStore::forgetGone() {
    // Gathered first, since erasing from m_ids while looping over it would invalidate the loop's
    // iterator, and so that several closed windows cause a single notification.
    std::vector<std::uint32_t> gone;
    for (std::uint32_t id : m_ids)
        if (Windows::presence(m_services.windowList, id).kind == Windows::Presence::Kind::absent)
            gone.push_back(id);
    if (!gone.empty()) {
        changeIds([&] {
            for (std::uint32_t id : gone)
                m_ids.erase(id);
        });
        // The picks stay remembered, so the window can be found again.
        for (std::uint32_t id : gone)
            m_pickOf.erase(id);
    }
    // Runs even when nothing is gone, because a window for a pick left over from earlier may have
    // appeared since.
    rematch();
}

// A pinned window whose title or app could not be read has no pick and so adds nothing here.
std::vector<PinStore::Pick> PinStore::takenPicks() const {
    std::vector<Pick> taken;
    for (std::uint32_t id : m_ids)
        if (const auto it = m_pickOf.find(id); it != m_pickOf.end())
            taken.push_back(it->second);
    return taken;
}

void PinStore::rematch() {
    const std::vector<Pick> taken = takenPicks();
    if (m_rematching)
        return;
    // Spares the window list read when each remembered pick already has a pinned window.
    const bool missing = std::any_of(m_remembered.begin(), m_remembered.end(), [&](const Pick& pick) {
        return std::find(taken.begin(), taken.end(), pick) == taken.end();
    });
    if (!missing)
        return;
    std::set<std::string> apps;
    for (const Pick& pick : m_remembered)
        apps.insert(pick.app);

    const Value list = m_services.windowList.onScreenWindows();
    const Value::Array* records = list.asArray();
    if (!records)
        return; // the next trigger tries again
    const Windows::Snapshot snapshot = Windows::readSnapshot(m_services.context(), *records, std::nullopt);
    std::map<std::uint32_t, std::string> listTitles;
    for (const Value& record : *records)
        if (const auto n = recordNumber(record))
            listTitles.emplace(*n, record[WindowKeys::name].asString().value_or(""));

    std::vector<Candidate> candidates;
    for (const WindowInfo& w : snapshot.windows) {
        if (m_ids.count(w.id))
            continue;
        const auto app = pinnedBundleOf(m_services.workspace, w.pid);
        // Narrowing to remembered apps keeps the title reader, which may be slow, away from
        // windows that could not match.
        if (!app || !apps.count(*app))
            continue;
        candidates.push_back({w.id, w.pid, w.bounds, *app, listTitles[w.id]});
    }
    if (candidates.empty())
        return;

    // Set only after the early returns, because applyRematch is what clears it; set any sooner, a
    // return above would block later rematches.
    m_rematching = true;
    std::weak_ptr<bool> alive = m_alive;
    RunLoop& runLoop = m_services.runLoop;
    TitleReader titles = m_titles;
    // The task works on copies of the reader and the candidates, so the queue's thread reads no
    // member of the store; `this` is only handed on to the main thread.
    m_rematchQueue->async([alive, &runLoop, titles, candidates, this] {
        std::vector<Titled> titled;
        for (const Candidate& c : candidates) {
            const auto title = titles(c);
            if (title && !title->empty())
                titled.push_back({c.number, c.app, *title});
        }
        // Posted even when no title was read, so that m_rematching is cleared.
        runLoop.post([alive, titled, this] {
            const auto live = alive.lock();
            if (live && *live)
                applyRematch(titled);
        });
    });
}

void PinStore::applyRematch(const std::vector<Titled>& titled) {
    m_rematching = false;
    // Pins may have changed while the titles were being read, so the taken picks and the free
    // candidates are worked out again from the current state.
    const std::vector<Pick> taken = takenPicks();
    std::vector<Titled> candidates;
    for (const Titled& t : titled)
        if (!m_ids.count(t.number))
            candidates.push_back(t);
    const auto chosen = matchRemembered(m_remembered, taken, candidates, SIZE_MAX);
    if (chosen.empty())
        return;
    for (std::uint32_t number : chosen)
        for (const Titled& t : candidates)
            if (t.number == number) {
                // Recorded before the numbers change, so a listener can already look up the picks.
                // The remembered list stays as it was, hence no save.
                m_pickOf[number] = {t.app, t.title};
                break;
            }
    changeIds([&] { m_ids.insert(chosen.begin(), chosen.end()); });
    logLine("pins: found again " + std::to_string(chosen.size()) + " remembered window" +
            (chosen.size() == 1 ? "" : "s"));
}

std::vector<std::uint32_t> PinStore::matchRemembered(const std::vector<Pick>& remembered,
                                                     const std::vector<Pick>& taken,
                                                     const std::vector<Titled>& candidates, std::size_t limit) {
    std::vector<std::uint32_t> result;
    // Keeps one window from answering two picks. For example, with A/x and A/y remembered, A/x
    // taken, and candidates 7 (A/x) and 9 (A/y), the result is just 9.
    std::set<std::uint32_t> used;
    for (const Pick& pick : remembered) {
        if (std::find(taken.begin(), taken.end(), pick) != taken.end())
            continue;
        if (result.size() >= limit)
            continue;
        for (const Titled& c : candidates) {
            if (c.app == pick.app && c.title == pick.title && !used.count(c.number)) {
                result.push_back(c.number);
                used.insert(c.number);
                break;
            }
        }
    }
    return result;
}

std::optional<WindowInfo> PinStore::pinnableWindow(std::uint32_t id) {
    const Value list = m_services.windowList.windowRecord(id);
    const Value::Array* records = list.asArray();
    if (!records || records->empty())
        return std::nullopt;
    const Value& record = records->front();
    // A record without the on-screen key is refused as well, since an empty optional is not equal
    // to true.
    if (record[WindowKeys::isOnscreen].asBool() != true)
        return std::nullopt;
    return Windows::windowInfo(m_services.context(), record, std::nullopt, 120, 90);
}

std::optional<std::string> PinStore::windowTitle(std::int32_t pid, const WindowRect& bounds) {
    // The number is 0 and the app empty here, so a title reader has to go by pid, bounds and
    // listTitle.
    Candidate c{0, pid, bounds, "", ""};
    if (const auto title = windowListTitle(m_services.windowList.onScreenWindows(), pid, bounds))
        c.listTitle = *title;
    const auto title = m_titles(c);
    if (!title || title->empty())
        return std::nullopt;
    return title;
}

std::optional<std::string> windowListTitle(const Value& records, std::int32_t pid, const WindowRect& bounds) {
    const Value::Array* array = records.asArray();
    if (!array)
        return std::nullopt;
    // The closest window of the process at those bounds decides; its title may still be empty.
    const Value* best = nullptr;
    double bestScore = INFINITY;
    for (const Value& record : *array) {
        if (record[WindowKeys::ownerPid].asInteger() != std::int64_t(pid))
            continue;
        const auto r = Windows::recordBounds(record);
        if (!r)
            continue;
        const double dx = std::fabs(r->x - bounds.x), dy = std::fabs(r->y - bounds.y);
        const double dw = std::fabs(r->width - bounds.width), dh = std::fabs(r->height - bounds.height);
        // Written as a negation so that a NaN difference is refused too.
        if (!(dx < 4 && dy < 4 && dw < 4 && dh < 4))
            continue;
        // Each difference may pass while the total still ranks the windows: offsets of 1, 0, 2, 0
        // score 3 and beat 3, 3, 0, 0 with 6. On a tie the earlier record stays.
        const double score = dx + dy + dw + dh;
        if (score < bestScore) {
            bestScore = score;
            best = &record;
        }
        if (score <= 0.5)
            break;
    }
    if (!best)
        return std::nullopt;
    auto title = (*best)[WindowKeys::name].asString();
    if (!title || title->empty())
        return std::nullopt;
    return title;
}

} // namespace nokto
