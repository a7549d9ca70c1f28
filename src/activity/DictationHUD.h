#pragma once

#include "platform/WindowList.h"
#include "common/WindowInfo.h"

#include <string>

namespace nokto {

// Whether an owner name is the dictation tool whose on-screen HUD explains secure keyboard input.
bool isDictationOwner(const std::string& owner);

// A dictation HUD among a scene's occluders, unless a password prompt is on screen too.
bool dictationHUDAmong(const std::vector<WindowInfo>& occluders);

// A dictation HUD in the window list read now; false when the list cannot be read.
bool superwhisperHUDVisible(WindowList& windowList);

} // namespace nokto
