#include "scene/WindowsReadMemo.h"

#include "scene/KeptRecords.h"

#include <algorithm>
#include <utility>

namespace nokto {

std::shared_ptr<const Windows::Snapshot> WindowsReadMemo::read(const Windows::Context& context, const Value& list) {
    std::vector<WindowRect> screens = Windows::screenFrames(context, std::nullopt);
    // The same records are the same array, not an equal one: a list read again is a new array.
    const bool keptReadingsHold = m_snapshot && readsAlike(context, screens);
    if (keptReadingsHold && list.asArray() == m_list.asArray())
        return m_snapshot;
    const Value::Array& records = *list.asArray();
    // The readings go into the buffers the last read but one left, so a read of many windows gives no block
    // back to the system that the next one asks for again.
    Readings readings = std::move(m_spareReadings);
    readRecords(context, records, keptReadingsHold, screens, readings);
    m_snapshot = std::make_shared<const Windows::Snapshot>(Windows::assembleSnapshot(readings.records, records, screens));
    AppAnswers answers;
    for (const AppAnswers& taken : readings.appAnswers)
        answers.insert(answers.end(), taken.begin(), taken.end());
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

void WindowsReadMemo::readRecords(const Windows::Context& context, const Value::Array& records, bool keptReadingsHold,
                                  const std::vector<WindowRect>& screens, Readings& readings) {
    readings.clear();
    readings.reserve(records.size());
    // The readings of kept records move over from the last read, which this one replaces.
    KeptRecords kept(keptReadingsHold ? m_list.asArray() : nullptr);
    const std::optional<std::vector<WindowRect>> given = screens;
    Windows::Context noting = context;
    m_recordsLookedInto = 0;
    for (const Value& record : records) {
        if (const std::optional<std::size_t> place = kept.find(record)) {
            readings.records.push_back(std::move(m_readings.records[*place]));
            readings.appAnswers.push_back(std::move(m_readings.appAnswers[*place]));
            continue;
        }
        AppAnswers& answers = readings.appAnswers.emplace_back();
        noting.appAnswers = &answers;
        readings.records.push_back(Windows::readRecord(noting, record, given));
        ++m_recordsLookedInto;
    }
}

void WindowsReadMemo::Readings::clear() {
    records.clear();
    appAnswers.clear();
}

void WindowsReadMemo::Readings::reserve(std::size_t count) {
    records.reserve(count);
    appAnswers.reserve(count);
}

bool WindowsReadMemo::readsAlike(const Windows::Context& context, const std::vector<WindowRect>& screens) const {
    return context.ownPid == m_ownPid && context.ownWindowNumbers == m_ownWindowNumbers && screens == m_screens &&
           context.workspace == m_workspace && appsAnswerAlike(context);
}

bool WindowsReadMemo::appsAnswerAlike(const Windows::Context& context) const {
    if (!context.workspace)
        return m_appAnswers.empty();
    return std::all_of(m_appAnswers.begin(), m_appAnswers.end(), [&](const std::pair<pid_t, bool>& answer) {
        return Windows::isSystemAgentApp(*context.workspace, answer.first) == answer.second;
    });
}

} // namespace nokto
