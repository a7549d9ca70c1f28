#pragma once

#include "accessibility/AccessibilityActions.h"
#include "activity/ActivityMonitor.h"
#include "edges/ScreenEdges.h"
#include "modes/Modes.h"
#include "settings/AppWindows.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nokto {

// The neighbours the black-out tests play themselves: each answers from fields a test sets and counts the
// calls a test looks at; everything else is the null provider's answer.

struct FakeAppWindows : NoAppWindows {
    bool settingsShown = false;
    bool onBlackoutStep = false;
    int settingsOpened = 0;
    int customPickersOpened = 0;
    int beeps = 0;
    bool pickerShown = false;
    std::vector<std::string> tutorialDemoMessages;

    bool customPickerShown() override { return pickerShown; }

    bool settingsVisible() override { return settingsShown; }
    bool tutorialOnBlackoutStep() override { return onBlackoutStep; }
    void publishTutorialDemo(bool, const std::string& message) override { tutorialDemoMessages.push_back(message); }
    void openSettingsWindow(const std::optional<std::string>&) override { ++settingsOpened; }
    void presentCustomPicker() override { ++customPickersOpened; }
    void beep() override { ++beeps; }
};

struct FakeActivity : NoActivityMonitor {
    int newsPolls = 0;
    // Who plays media, as every reading finds it; the kept window is chosen from it.
    MediaResult media;
    // The apps on the microphone and the microphone account; dictating when the last use is recent.
    std::set<std::int32_t> recorders;
    MicAccount mic;
    std::function<void()> readingsObserver;

    MediaResult readMediaNow() override { return media; }
    // A reading that finds nothing finds nothing again until the watcher tells of a new one.
    bool mediaPassSettles() override { return media == MediaResult{}; }
    void observeAudioReadings(std::function<void()> observer) override {
        readingsObserver = std::move(observer);
    }
    // A new audio reading, as the watcher tells of one.
    void tellOfNewReading() {
        if (readingsObserver)
            readingsObserver();
    }
    std::set<std::int32_t> recordingApps() override { return recorders; }
    MicAccount micAccount() override { return mic; }
    void pollNews() override { ++newsPolls; }
};

struct FakeModes : NoModes {
    // The Custom window under a point and whether it is marked to vanish.
    std::function<std::optional<std::pair<WindowInfo, bool>>(Point)> customWindowUnder;
    std::function<void()> onRefreshCustomActions;
    std::optional<std::uint32_t> revealDragged;
    int pointerTracks = 0;
    // Custom mode's windows and marks, as the modes hold them.
    CustomScene custom;

    void fillCustomScene(CustomScene& scene) override {
        scene.windows = custom.windows;
        scene.actions = custom.actions;
    }

    std::optional<std::pair<WindowInfo, bool>> customWindowAt(Point point) override {
        return customWindowUnder ? customWindowUnder(point) : std::nullopt;
    }
    void refreshCustomActions() override {
        if (onRefreshCustomActions)
            onRefreshCustomActions();
    }
    void updateCustomRevealDrag(const WindowInfo& window, WallTime) override { revealDragged = window.id; }
    void trackPointer(Point, const std::string&) override { ++pointerTracks; }
};

struct FakeScreenEdges : NoScreenEdges {
    bool captureOpen = false;
    std::vector<std::int32_t> captureProcesses;

    bool captureToolOpen() override { return captureOpen; }
    std::vector<std::int32_t> captureToolProcesses() override { return captureProcesses; }
};

struct FakeAccessibility : NoAccessibilityActions {
    int permissionAsks = 0;

    void askPermission() override { ++permissionAsks; }
};

} // namespace nokto
