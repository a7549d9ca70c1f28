#pragma once

#include "common/WindowInfo.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

// One of the program's own windows as the scene sees it: the settings window, pickers, pills, panels.
struct OwnWindow {
    std::uint32_t number = 0;
    std::string title;
    Rect frame; // screen coordinates
    int level = 0;
    bool visible = false;
    bool isStatusItem = false; // the window of the status item's button
};

// What the hub asks of the application's windows: the settings window and its tour, the Custom picker,
// alerts, and what the settings window shows of the hub's state. `NoAppWindows` has no window open.
class AppWindows {
public:
    virtual ~AppWindows() = default;

    // --- Launch -------------------------------------------------------------------------------------------
    virtual void connectSettingsModel() = 0;
    virtual void connectCustomPicker() = 0;

    // --- Settings window and tour -----------------------------------------------------------------------
    virtual void openSettingsWindow(const std::optional<std::string>& page) = 0;
    virtual bool settingsWindowExists() = 0;
    virtual bool settingsVisible() = 0;
    virtual void setSettingsWindowLevel(int level) = 0;
    virtual void raiseSettingsAboveBlack() = 0;
    virtual void startTour(int step) = 0;
    virtual bool tutorialOnBlackoutStep() = 0;
    virtual bool modalWindowShown() = 0;
    // The program's windows other than the black's panels.
    virtual std::vector<OwnWindow> ownWindows() = 0;

    // --- What the settings window shows of the hub ------------------------------------------------------
    virtual void syncSettingsStatus() = 0;
    virtual void publishTutorialDemo(bool running, const std::string& message) = 0;
    virtual void publishWorkFocusOn(bool on) = 0;
    virtual void publishProtectionFailure(const std::optional<std::string>& text) = 0;
    virtual void clearProtectionFailure() = 0;

    // --- Custom picker ----------------------------------------------------------------------------------
    // Shows the picker over the covered screens, the chosen main screen preferred.
    virtual void presentCustomPicker() = 0;
    virtual void closeCustomPicker() = 0;
    virtual void rebuildCustomPicker() = 0;
    virtual bool customPickerShown() = 0;

    // --- Window picker ----------------------------------------------------------------------------------
    // Opens "Pick your windows" with a caption naming what it was opened for (none from the menus).
    virtual void openWindowPicker(const std::optional<std::string>& context) = 0;
    virtual bool windowPickerShown() = 0;

    // --- Alerts -----------------------------------------------------------------------------------------
    virtual void beep() = 0;
    // A modal alert with a message and its informative text.
    virtual void showAlert(const std::string& message, const std::string& informativeText) = 0;
};

class NoAppWindows : public AppWindows {
public:
    void connectSettingsModel() override {}
    void connectCustomPicker() override {}
    void openSettingsWindow(const std::optional<std::string>&) override {}
    bool settingsWindowExists() override { return false; }
    bool settingsVisible() override { return false; }
    void setSettingsWindowLevel(int) override {}
    void raiseSettingsAboveBlack() override {}
    void startTour(int) override {}
    bool tutorialOnBlackoutStep() override { return false; }
    bool modalWindowShown() override { return false; }
    std::vector<OwnWindow> ownWindows() override { return {}; }
    void syncSettingsStatus() override {}
    void publishTutorialDemo(bool, const std::string&) override {}
    void publishWorkFocusOn(bool) override {}
    void publishProtectionFailure(const std::optional<std::string>&) override {}
    void clearProtectionFailure() override {}
    void presentCustomPicker() override {}
    void closeCustomPicker() override {}
    void rebuildCustomPicker() override {}
    bool customPickerShown() override { return false; }
    void openWindowPicker(const std::optional<std::string>&) override {}
    bool windowPickerShown() override { return false; }
    void beep() override {}
    void showAlert(const std::string&, const std::string&) override {}
};

} // namespace nokto
