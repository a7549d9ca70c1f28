#pragma once

namespace nokto {

// The command that turns the desktop's accessibility switch on, for the person to run when the program
// cannot do it itself.
inline constexpr const char* accessibilitySwitchCommand =
    "gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method "
    "org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled \"<true>\"";

} // namespace nokto
