#pragma once

namespace nokto {

class Defaults;

// Seconds without input after which a busy last-used window is let go: "mediaAwakeMinutes" in seconds when
// it is at least 1, else the idle delay, at least 120 s.
double unattendedCap(const Defaults& defaults);

} // namespace nokto
