#include "scene/WindowsReadMemo.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace nokto {

std::shared_ptr<const Windows::Snapshot> WindowsReadMemo::read(const Windows::Context& context, const Value& list) {
    std::vector<WindowRect> screens = Windows::screenFrames(context, std::nullopt);
    // The same records are the same array, not an equal one: a list read again is a new array.
    const bool keptReadingsHold = m_snapshot && readsAlike(context, screens);
    if (keptReadingsHold && list.asArray() == m_list.asArray())
        return m_snapshot;
    const std::optional<std::vector<WindowRect>> given = screens;
    const Value::Array& records = *list.asArray();
    // The readings go into the buffer the last read but one left, so a read of many windows gives no block
    // back to the system that the next one asks for again.
    std::vector<KeptReading> readings = std::move(m_spareReadings);
    readings.reserve(records.size());
    std::vector<Windows::RecordReading> snapshotReadings;
    snapshotReadings.reserve(records.size());
    std::vector<std::pair<pid_t, bool>> answers;
    Windows::Context noting = context;
    m_recordsLookedInto = 0;
    for (const Value& record : records) {
        const KeptReading* kept = keptReadingsHold ? keptReading(record) : nullptr;
        KeptReading reading;
        if (kept) {
            reading = *kept;
        } else {
            noting.appAnswers = &reading.appAnswers;
            reading.record = record.asObject();
            reading.reading = Windows::readRecord(noting, record, given);
            ++m_recordsLookedInto;
        }
        answers.insert(answers.end(), reading.appAnswers.begin(), reading.appAnswers.end());
        snapshotReadings.push_back(reading.reading);
        readings.push_back(std::move(reading));
    }
    m_snapshot = std::make_shared<const Windows::Snapshot>(
        Windows::assembleSnapshot(std::move(snapshotReadings), records, screens));
    std::sort(readings.begin(), readings.end(),
              [](const KeptReading& a, const KeptReading& b) { return std::less<>()(a.record, b.record); });
    m_spareReadings = std::exchange(m_readings, std::move(readings));
    m_spareReadings.clear();
    m_list = list;
    m_ownPid = context.ownPid;
    m_ownWindowNumbers = context.ownWindowNumbers;
    m_screens = std::move(screens);
    m_workspace = context.workspace;
    m_appAnswers = std::move(answers);
    return m_snapshot;
}

bool WindowsReadMemo::readsAlike(const Windows::Context& context, const std::vector<WindowRect>& screens) const {
    return context.ownPid == m_ownPid && context.ownWindowNumbers == m_ownWindowNumbers && screens == m_screens &&
           context.workspace == m_workspace && appsAnswerAlike(context);
}

const WindowsReadMemo::KeptReading* WindowsReadMemo::keptReading(const Value& record) const {
    // Records kept from the last list are the same objects; m_list keeps them alive, so no other record can
    // stand at the same place.
    const Value::Object* object = record.asObject();
    if (!object)
        return nullptr;
    const auto it = std::lower_bound(m_readings.begin(), m_readings.end(), object,
                                     [](const KeptReading& kept, const Value::Object* o) {
                                         return std::less<>()(kept.record, o);
                                     });
    return it != m_readings.end() && it->record == object ? &*it : nullptr;
}

bool WindowsReadMemo::appsAnswerAlike(const Windows::Context& context) const {
    if (!context.workspace)
        return m_appAnswers.empty();
    return std::all_of(m_appAnswers.begin(), m_appAnswers.end(), [&](const std::pair<pid_t, bool>& answer) {
        return Windows::isSystemAgentApp(*context.workspace, answer.first) == answer.second;
    });
}

} // namespace nokto
