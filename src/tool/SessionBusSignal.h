#pragma once

#include <optional>
#include <string>

namespace nokto {

// Sends the signal "local.umbrafold.<member>" (path "/local/umbrafold", interface "local.umbrafold", one
// string) on the session bus and waits until it has left this process. Answers why it did not go out (no
// session bus, or one that cannot be reached), in words for the terminal; none once it went out.
std::optional<std::string> sendSessionBusSignal(const std::string& member, const std::string& payload);

// The session bus address: DBUS_SESSION_BUS_ADDRESS, else the user's bus socket in XDG_RUNTIME_DIR; empty
// when there is neither. A bus is never started for us.
std::string sessionBusAddress();

// `text` with every byte that is not part of valid UTF-8 replaced by U+FFFD, as the bus takes only UTF-8.
std::string validUtf8(const std::string& text);

} // namespace nokto
