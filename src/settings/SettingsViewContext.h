#pragma once

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"

namespace nokto {

class ModePageServices;
class SettingsModel;
class SettingsWindow;
class PreviewPlayback;
class ProgramGpuEffects;
class ShortcutPreferences;
class Updater;

// Everything the settings window's view reads and acts on: the model, the window, the stored settings, the
// screens, the desktop's workspace (links open there), and the neighbours whose rows it shows when the
// program has them (the updater, the shortcut preferences, the GPU effects that draw the effect samples).
class SettingsViewContext {
public:
    SettingsModel& model;
    SettingsWindow& window;
    Defaults& defaults;
    Screens& screens;
    Workspace& workspace;
    const Clock& clock;
    Updater* updater = nullptr;
    ShortcutPreferences* shortcuts = nullptr;
    ProgramGpuEffects* gpuEffects = nullptr;
    // The record of the mode films' plays, shared by the window's pages.
    PreviewPlayback* playback = nullptr;
    ModePageServices* modePages = nullptr;
};

} // namespace nokto
