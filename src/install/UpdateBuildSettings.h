#pragma once

#include <string>

// Settings of the build (CMake cache entries, compiled into UpdateBuildSettings.cpp alone): the update
// host, the makers' pinned public keys, and whether this is a test build that may be routed to a loopback
// server.
namespace nokto::UpdateBuildSettings {

std::string updateHost();
// Raw Ed25519 public keys, 64 hexadecimal digits each, separated by commas.
std::string pinnedPublicKeys();
bool testHooks();

} // namespace nokto::UpdateBuildSettings
