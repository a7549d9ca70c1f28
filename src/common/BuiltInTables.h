#pragma once

#include "platform/Workspace.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

namespace nokto {

// Fixed tables shared by several parts of the program, made once and read-only afterwards. The identifiers
// are those of other makers' apps.

// Web browsers known before any look-up, in the order they are added to the known set.
const std::vector<std::string>& builtInBrowserIDs();
// The part of them that names browsers as the other desktop system does; no app here carries these ids.
const std::vector<std::string>& foreignBrowserIDs();
// The messaging apps watched while the messageApps setting has never been written.
const std::vector<std::string>& defaultMessageApps();
// The AI-agent apps watched while the agentApps setting has never been written.
const std::vector<std::string>& defaultAgentApps();
// Groups of identifiers that count as one app.
const std::vector<std::vector<std::string>>& appIdentityAliases();
// Power-assertion names that mean the screen is being captured; callers compare a name trimmed of white
// space and lower-cased.
const std::set<std::string>& captureStateNames();

// Apps never kept lit for media, whatever the settings say: agent apps and terminals.
const std::vector<std::string>& builtInNeverKeptAppIDs();
// Identifier beginnings of the web apps a browser installs; such an app counts as a browser.
const std::vector<std::string>& browserWebAppPrefixes();

// The process that answers for another one (a helper's parent app). This desktop has no such service, so
// the function is empty and its users do without it.
using ResponsiblePIDFunction = std::function<pid_t(pid_t)>;
ResponsiblePIDFunction responsiblePIDFunction();

// The name of the privacy setting the permission texts point to, and the label those texts show.
const std::string& accessibilityPaneName();
const std::string& accessibilityPaneLabel();

// "Name [reason]" for each process id, in ascending order; the decimal id stands for a process without a
// running app or without a name.
std::vector<std::string> appNames(const std::set<pid_t>& pids, const std::map<pid_t, std::string>& reasons,
                                  const Workspace& workspace);

} // namespace nokto
