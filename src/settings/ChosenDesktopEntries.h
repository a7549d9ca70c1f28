#pragma once

#include <string>
#include <vector>

namespace nokto {

// The app ids of desktop entries the user picked with "Choose from Applications…", in the order picked: an
// entry counts when its file is named "<id>.desktop" with an id as the desktop names apps and its group says
// Type=Application. Others are dropped without a word. The files are only read; nothing in them is run.
std::vector<std::string> appIdsOfDesktopEntries(const std::vector<std::string>& paths);

} // namespace nokto
