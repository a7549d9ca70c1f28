// The flight recorder and the form of its dump.
#include "common/FlightRecorder.h"

#include "common/JsonFile.h"
#include "common/Log.h"
#include "common/Timestamps.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

namespace nokto {

nlohmann::json FlightDump::toJSON() const {
    // Made an array explicitly, so that a dump without events holds [] and not null.
    nlohmann::json list = nlohmann::json::array();
    for (const FlightEvent& e : events)
        list.push_back({{"timestamp", e.timestamp}, {"site", e.site}, {"event", e.event}, {"detail", e.detail}});
    return {{"generatedAt", generatedAt}, {"pid", pid},       {"capacity", capacity},
            {"count", count},             {"dropped", dropped}, {"events", std::move(list)}};
}

void installLogHook() { setLogHook(&flightRecordLogLine); }

// Recorded lines share the ring with all other events, so those skipped here push nothing older
// out.
void flightRecordLogLine(std::string_view message) {
    if (message.starts_with("geometry:"))
        return;
    FlightRecorder::shared().record("log", std::string(message), "", systemWallTime());
}

// The ring does not grow past its capacity, so this one reservation spares later reallocations.
FlightRecorder::FlightRecorder() { m_ring.reserve(capacity); }

FlightRecorder& FlightRecorder::shared() {
    // Never deleted, so log lines written while static objects are being destroyed still find a
    // recorder.
    static FlightRecorder* recorder = new FlightRecorder();
    return *recorder;
}

void FlightRecorder::record(const std::string& site, const std::string& event, const std::string& detail,
                            WallTime at) {
    FlightEvent entry{isoTimestamp(at), site, event, detail};
    // Nothing may be logged while this lock is held, since the installed hook leads back into
    // record().
    std::lock_guard guard(m_lock);
    // Makes room for one entry before the push. If the capacity were 4, a full ring would lose 4 -
    // 3 = 1 entry, the oldest, and be back at 4 afterwards; the dropped count rises by the same
    // one.
    if (m_ring.size() > capacity - 1) {
        m_ring.erase(m_ring.begin(), m_ring.begin() + static_cast<std::ptrdiff_t>(m_ring.size() - (capacity - 1)));
        ++m_droppedCount;
    }
    m_ring.push_back(std::move(entry));
}

FlightDump FlightRecorder::dump(std::int32_t pid, WallTime now) const {
    FlightDump result;
    result.generatedAt = isoTimestamp(now);
    result.pid = pid;
    result.capacity = static_cast<std::int64_t>(capacity);
    {
        // Both are copied under one lock, so the dropped count and the events belong to the same
        // moment.
        std::lock_guard guard(m_lock);
        result.dropped = m_droppedCount;
        result.events = m_ring;
    }
    result.count = static_cast<std::int64_t>(result.events.size());
    return result;
}

bool writeFlightDump(const std::string& path, WallTime now) {
    // The dump is a copy, so the recorder is not locked during the file write, and the log line
    // below can itself be recorded.
    const FlightDump dump = FlightRecorder::shared().dump(static_cast<std::int32_t>(::getpid()), now);
    if (writeJSONFile(dump.toJSON(), path))
        return true;
    // Said out loud, so that an older dump left in place is not taken for this one.
    logLine("flight: cannot write the flight dump to " + path);
    return false;
}

} // namespace nokto
