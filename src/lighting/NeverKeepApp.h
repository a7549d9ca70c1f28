#pragma once

#include <string>

namespace nokto {

class Defaults;

// Adds an app to "neverKeepLitApps" and takes it out of "alwaysLitApps"; both lists are written back as
// their bundle identifiers sorted, one a line. An empty identifier (after trimming) changes nothing.
void neverKeepApp(Defaults& defaults, const std::string& bundleID);

} // namespace nokto
