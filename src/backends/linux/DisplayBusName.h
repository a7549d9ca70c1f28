#pragma once

#include <string>

namespace nokto {

// The session-bus name of the copy running on one X display: "local.umbrafold.display_" followed by the
// display's name with every character other than a letter or a digit written as "_" and two hex digits
// (":0" gives "local.umbrafold.display__3a0"). Two displays may share one session bus; each copy holds the
// name of its own display besides the plain name, which stays the first copy's, so a later copy hands its
// URL to the copy of its own display. Needs nothing but the display's name: usable before anything starts.
std::string displayBusName(const std::string& display);

} // namespace nokto
