#pragma once

#include "platform/Defaults.h"
#include "platform/Workspace.h"

#include <cstdint>

namespace nokto {

// Whether the running app of the process is one of the AI agent apps: its identifier, ignoring case, is a
// line of "agentApps" (the built-in agent apps while that setting has no value). Only the exact identifier
// counts; apps that merely share a name or an alias group with an agent app do not.
bool isAgentAppPID(std::int32_t pid, const Workspace& workspace, const Defaults& defaults);

} // namespace nokto
