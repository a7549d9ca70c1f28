#pragma once

// The desktop's services as the logic sees them (src/platform/): one interface per service, value types,
// no toolkit. The real desktop implements them in src/backends/linux/ (LinuxDesktop), the simulated one with
// virtual time in src/backends/sim/ (SimDesktop); the program picks one in src/program/main.cpp.

#include "platform/Accessibility.h"
#include "platform/Appearance.h"
#include "platform/Audio.h"
#include "platform/Badges.h"
#include "platform/ButtonAlerts.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/GpuDevice.h"
#include "platform/Http.h"
#include "platform/Input.h"
#include "platform/Notifications.h"
#include "platform/Panels.h"
#include "platform/Paths.h"
#include "platform/Power.h"
#include "platform/Processes.h"
#include "platform/ProgramCopies.h"
#include "platform/QuickPanelWindow.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "platform/SettingsWindowHost.h"
#include "platform/StatusBarItem.h"
#include "platform/WindowPickerPanel.h"
#include "platform/WindowList.h"
#include "platform/Workspace.h"

namespace nokto {

// Every service of the desktop the logic uses, handed to the controller at construction. A backend (the
// simulated desktop or the real one) owns the objects; this only refers to them.
struct Platform {
    Clock& clock;
    RunLoop& runLoop;
    Screens& screens;
    WindowList& windowList;
    Panels& panels;
    Input& input;
    Workspace& workspace;
    Defaults& defaults;
    Notifications& notifications;
    Paths& paths;
    Appearance& appearance;
    Processes& processes;
    Audio& audio;
    Power& power;
    StatusBarItem& statusBarItem;
    Accessibility& accessibility;
    Http& http;
    Badges& badges;
    GpuDevice& gpu;
    ButtonAlerts& buttonAlerts;
    ProgramCopies& programCopies;
    QuickPanelWindow& quickPanelWindow;
    SettingsWindowHost& settingsWindowHost;
    WindowPickerPanel& windowPickerPanel;
};

} // namespace nokto
