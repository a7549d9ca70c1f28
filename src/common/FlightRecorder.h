#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace nokto {

// One recorded diagnostic event; every field is always present.
struct FlightEvent {
    std::string timestamp;
    std::string site;   // "log" or "media"
    std::string event;
    std::string detail; // empty for log events
    friend bool operator==(const FlightEvent&, const FlightEvent&) = default;
};

// The content of the flight dump file.
struct FlightDump {
    std::string generatedAt;
    std::int32_t pid = 0;
    std::int64_t capacity = 0;
    std::int64_t count = 0;
    std::int64_t dropped = 0;
    std::vector<FlightEvent> events; // oldest first

    nlohmann::json toJSON() const;
};

// The most recent diagnostic events of this process, kept in memory so a support request can ask for
// them as a file. Bounded: when full, the oldest event is dropped and the drop counted.
class FlightRecorder {
public:
    static constexpr std::size_t capacity = 500;

    FlightRecorder();

    // The process-wide recorder, created on first use and never released.
    static FlightRecorder& shared();

    // Callable from any thread; never fails.
    void record(const std::string& site, const std::string& event, const std::string& detail, WallTime at);

    // Copies the events and the drop count as they stand; the recorder keeps them.
    FlightDump dump(std::int32_t pid, WallTime now) const;

private:
    mutable std::mutex m_lock;
    std::vector<FlightEvent> m_ring;
    std::int64_t m_droppedCount = 0;
};

// Writes the shared recorder's events to the flight dump file at `path` ("Nokto-flight.json" in the logs
// folder). False when the file could not be written; the failure is logged, and any older dump stays.
bool writeFlightDump(const std::string& path, WallTime now);

} // namespace nokto
