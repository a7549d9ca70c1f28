#pragma once

#include "common/WindowInfo.h"
#include "platform/Geometry.h"
#include "platform/Screens.h"
#include "platform/Value.h"
#include "platform/WindowList.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

// The small questions the focus modes ask about the desktop under the black: where the pointer is in
// window-server coordinates, whether a launcher or system panel or a pop-up menu is open, which window of an
// app is its front window on a covered screen, and whether an app is a utility used briefly beside the work.
// All are free functions over the values given; none keeps state. Covered frames are screen rectangles and
// `firstScreenHeight` is the first screen's height (0 without a screen).

// The pointer in window-server coordinates.
WindowPoint flippedMouseLocation(Point pointer, const std::vector<ScreenInfo>& screens);

// A pop-up menu (layer 101, visible, at least 24 × 24 pt) of the raw window records holds the point.
bool popUpMenuAt(const std::optional<Value::Array>& records, WindowPoint point);

// The first launcher, system or dictation panel (front to back) that holds the point.
std::optional<WindowInfo> launcherPanelUnder(const std::vector<WindowInfo>& windows,
                                             const std::vector<Rect>& coveredFrames, std::int32_t ownPid,
                                             WindowPoint point, double firstScreenHeight);

// A launcher's panel is open over a covered screen.
bool launcherPanelShown(const std::vector<WindowInfo>& windows, const std::vector<Rect>& coveredFrames,
                        std::int32_t ownPid, double firstScreenHeight);

// The process's first listed window, when its centre lies on a covered screen; later windows never count.
std::optional<WindowInfo> frontWindowOfProcess(std::int32_t pid, const std::vector<WindowInfo>& windows,
                                               const std::vector<Rect>& coveredFrames, double firstScreenHeight);

// An app whose windows are used briefly beside the real work: viewers, file managers, settings.
bool isUtilityApp(const std::string& owner);

} // namespace nokto
