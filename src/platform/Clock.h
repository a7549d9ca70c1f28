#pragma once

namespace nokto {

// Seconds as a floating-point count, the unit of every duration and time in the logic.
using Seconds = double;

// Wall-clock time as seconds since 1970-01-01 UTC.
using WallTime = double;

// A wall time before anything the program will ever see; the initial value of "last seen" dates.
inline constexpr WallTime distantPast = -62135596800.0;

// The program's only source of time. Uptime is monotonic and never goes back; wall time follows the
// system clock and may jump when the user sets it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Seconds uptime() const = 0;
    virtual WallTime now() const = 0;
};

} // namespace nokto
