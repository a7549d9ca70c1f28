#pragma once

#include "platform/Defaults.h"
#include "platform/Panels.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "platform/SettingsWindowHost.h"
#include "settings/Page.h"
#include "settings/SettingsModel.h"

#include <functional>
#include <memory>
#include <optional>

namespace nokto {

class ShortcutPreferences;

// The settings window: its model, the desktop window that shows it (built once, kept while the program runs),
// its size fitted to the screen it stands on, its zoom and key equivalents, its level above the black and
// what closing it ends. Main thread only.
class SettingsWindow {
public:
    struct Services {
        SettingsWindowHost& host;
        Panels& panels;
        Defaults& defaults;
        Screens& screens;
        RunLoop& runLoop;
        // While a shortcut is being recorded, the zoom keys belong to the recorder.
        std::function<bool()> recordingShortcut;
    };

    SettingsWindow(Services services, SettingsModel::Services model);
    ~SettingsWindow();
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    SettingsModel& model() { return m_model; }

    // Builds the window on first use around the view of `context`, fits it, shows `page` (onboarding starts the
    // tour) and brings it to the front.
    void open(SettingsViewContext& context, std::optional<Page> page);
    bool exists() const { return m_services.host.exists(); }
    bool isVisible() const { return m_services.host.isVisible(); }
    std::uint32_t windowNumber() const { return m_services.host.windowNumber(); }
    Rect frame() const { return m_services.host.frame(); }

    // Fits size and place to the screen the window stands on; `center` places it in the middle.
    void fitToScreen(bool center);
    // Resizes in place for the layout, growing and shrinking about the horizontal centre under a fixed top.
    void refit(bool advanced, bool animate);
    // Moves the zoom one step (0 resets it), stores it and gives the new value.
    double stepZoom(int direction);
    // The zoom keys and Ctrl+W: true when taken.
    bool handleKey(const SettingsKeyPress& key);
    // Closes the window (the close button, Ctrl+W, the window manager, the untouched time-out).
    void close();

    // While `recording` answers true (a shortcut is being recorded), the zoom keys and Ctrl+W are left alone.
    void leaveKeysWhile(std::function<bool()> recording) { m_services.recordingShortcut = std::move(recording); }

    // The window's level: above the black (101 and up) or 0, where the window manager keeps it.
    void setLevel(int level);
    int level() const { return m_level; }

    // The refresh rate of the screen the window stands on, in whole frames a second; 0 without a window or a
    // screen.
    int hostScreenMaxFPS() const;

    // The layout the view was last given.
    double contentWidth() const { return m_contentWidth; }
    double zoom() const { return m_zoom; }

private:
    struct Fit {
        Rect frame;
        double contentWidth = 0;
    };
    void watchScreens();
    void tearDownClosedWindow();
    std::optional<ScreenInfo> screenOfWindow() const;
    Fit fitFor(const ScreenInfo& screen, bool advanced) const;
    static Rect clampedInto(Rect frame, const Rect& visible);
    void applyLayout(double contentWidth);
    void settingsChanged();

    Services m_services;
    SettingsModel m_model;
    int m_level = 0;
    bool m_fitting = false;
    double m_contentWidth = 0;
    double m_zoom = 1;
    bool m_advanced = false;
    SubscriptionId m_defaultsSubscription = 0;
    SubscriptionId m_screensSubscription = 0;
    bool m_layoutCheckPending = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nokto
