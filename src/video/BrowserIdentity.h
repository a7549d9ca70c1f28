#pragma once

#include <cstdint>
#include <string>

namespace nokto {

class Workspace;

// Whether an app id is a browser: a known or installed browser (one that opens web links), or a web app a
// browser installed for one site.
bool isBrowserWebApp(const std::string& appID);

// Whether a process is a browser: its app id is one of the well-known browsers, else `isBrowserWebApp`.
// A process with no running app or no app id is none.
bool isBrowserPID(const Workspace& workspace, std::int32_t pid);

} // namespace nokto
