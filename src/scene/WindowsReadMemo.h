#pragma once

#include "platform/Value.h"
#include "scene/Windows.h"

#include <memory>
#include <utility>
#include <vector>

namespace nokto {

// The last read of the window list, handed out again while nothing it was read from has changed: the same
// list (the desktop keeps its list and hands out the same records until something changes), the same
// screens, the same windows of our own and the same answers from the running apps (whether a screen-sized
// window's app is a system agent; only those apps are asked again). The black reads its scene twenty times
// a second and the list mostly stays as it was, so most reads cost a comparison instead of a walk over every
// record. The snapshot is handed out shared and never changed afterwards, so a reuse copies nothing.
// When the list changed but nothing else did, the records it kept (the desktop hands out a record it kept
// as the same record) read as they did, and only the others are looked into: with many windows and one
// coming or going, a read costs the changed records and a walk over the others.
class WindowsReadMemo {
public:
    std::shared_ptr<const Windows::Snapshot> read(const Windows::Context& context, const Value& list);
    // How many records the last read that was not a reuse looked into.
    std::size_t recordsLookedInto() const { return m_recordsLookedInto; }

private:
    using AppAnswers = std::vector<std::pair<pid_t, bool>>;
    // The readings of one list's records, in its order, with the answers of the running apps each took.
    struct Readings {
        std::vector<Windows::RecordReading> records;
        std::vector<AppAnswers> appAnswers;
        void clear();
        void reserve(std::size_t count);
    };
    bool readsAlike(const Windows::Context& context, const std::vector<WindowRect>& screens) const;
    bool appsAnswerAlike(const Windows::Context& context) const;
    void readRecords(const Windows::Context& context, const Value::Array& records, bool keptReadingsHold,
                     const std::vector<WindowRect>& screens, Readings& readings);

    Value m_list; // kept so its records stay alive and their identity stays theirs
    pid_t m_ownPid = 0;
    std::unordered_set<std::uint32_t> m_ownWindowNumbers;
    std::vector<WindowRect> m_screens;
    const Workspace* m_workspace = nullptr;
    AppAnswers m_appAnswers;
    std::shared_ptr<const Windows::Snapshot> m_snapshot;
    Readings m_readings;      // of m_list's records
    Readings m_spareReadings; // the readings before, their room used again by the next read
    std::size_t m_recordsLookedInto = 0;
};

} // namespace nokto
