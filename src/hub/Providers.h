#pragma once

namespace nokto {

class AccessibilityActions;
class Appearance;
class ActivityMonitor;
class AppWindows;
class BlackOverlay;
class GpuEffects;
class Modes;
class ProgramHost;
class QuickPanel;
class ScreenEdges;
class StatusItem;
class Updates;
class VideoDetection;

// The neighbours the hub asks, one narrow interface each, declared in the folder of the subsystem that
// answers. `composeProgram` fills every one; a test passes only the ones it fakes.
struct Providers {
    BlackOverlay* overlay = nullptr;
    Modes* modes = nullptr;
    VideoDetection* video = nullptr;
    ActivityMonitor* activity = nullptr;
    ScreenEdges* edges = nullptr;
    AccessibilityActions* accessibility = nullptr;
    AppWindows* windows = nullptr;
    StatusItem* statusItem = nullptr;
    Updates* updates = nullptr;
    GpuEffects* gpu = nullptr;
    ProgramHost* host = nullptr;
    // The desktop's appearance preferences; the platform's own unless replaced.
    Appearance* appearance = nullptr;
    // The quick panel the status item opens.
    QuickPanel* quickPanel = nullptr;
};

} // namespace nokto
