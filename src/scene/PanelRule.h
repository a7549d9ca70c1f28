#pragma once

#include "common/WindowInfo.h"

#include <string>
#include <vector>

namespace nokto {

// The launcher and system panels that stay lit while a focus mode runs, told apart by their owner.

// A launcher program's panel: the owner is exactly one of the known launchers.
bool isLauncherOwner(const std::string& owner);
// A dictation tool's small floating panel.
bool isDictationPanel(const WindowInfo& window);
// A system panel: file dialogs, previews, password and permission prompts, character pickers.
bool isSystemPanelOwner(const std::string& owner);

// Whether a window counts as a lit panel by owner, layer and size, and does not cover a covered screen
// (`coveredFrames` in screen coordinates). Whether it touches a covered screen is the caller's test.
bool isLitPanel(const WindowInfo& window, std::int32_t ownPid, const std::vector<Rect>& coveredFrames,
                double firstScreenHeight);

} // namespace nokto
