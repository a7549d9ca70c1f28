#pragma once

#include "common/WindowInfo.h"
#include "modes/CustomPickerLayout.h"
#include "modes/CustomStore.h"
#include "platform/Panels.h"
#include "platform/Platform.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

class Timer;

// One window the Custom picker offers.
struct CustomPickerItem {
    WindowInfo window;
    std::string app;   // the running app's name, else the window's owner name
    std::string title; // "" when unreadable
    Rect frame;        // screen coordinates
};

// The on-screen Custom picker: a dimming veil on every chosen screen that outlines each window of another
// app in the colour of its action with a card of Keep and Vanish buttons, a controls panel and, on demand, a
// list of every offered window. Every choice goes straight into the store; each can be undone. Our own
// panels: veils at level 110, controls 111, the list 112.
class CustomPickerWindow {
public:
    struct UndoStep {
        std::vector<CustomMark> before;
        std::vector<CustomMark> after;
    };
    // One button drawn on a panel, in screen coordinates.
    struct Button {
        Rect frame;
        std::string title;
        std::string accessibilityLabel;
        std::function<void()> perform;
    };

    CustomPickerWindow(const Platform& platform, std::function<CustomStore&()> store);
    ~CustomPickerWindow();
    CustomPickerWindow(const CustomPickerWindow&) = delete;
    CustomPickerWindow& operator=(const CustomPickerWindow&) = delete;

    std::function<void()> onChange = [] {};
    std::function<void()> onDone = [] {};
    std::function<void()> beep = [] {};

    void show(const std::vector<ScreenInfo>& screens, std::optional<Rect> preferredScreen);
    void close();
    void reload(bool force);
    void choose(CustomAction action, const CustomPickerItem& item);
    void undo(const CustomPickerItem& item);
    void changeRest(bool goDark);
    void changeScope(bool windowOnly);
    // A key pressed in one of the picker's panels: true when consumed. Escape is handled and passed on.
    bool handleKey(std::uint16_t keyCode, std::uint32_t modifiers);
    void toggleList();
    void refreshVeils();
    void rebuildList(bool scrollToSelected);

    bool isShown() const { return m_shown; }
    const std::vector<Rect>& shownFrames() const { return m_shownFrames; }
    const std::vector<CustomPickerItem>& items() const { return m_items; }
    const std::map<std::uint32_t, CustomAction>& actions() const { return m_actions; }
    std::optional<std::uint32_t> selectedID() const { return m_selectedID; }
    bool windowOnly() const { return m_windowOnly; }
    const std::string& status() const { return m_status; }
    bool listOpen() const { return m_listPanel.has_value(); }
    std::optional<PanelId> controlsPanel() const { return m_controls; }
    std::vector<PanelId> veilPanels() const;
    // The buttons on the veils' cards, the controls and the list, as last drawn.
    const std::vector<Button>& buttons() const { return m_buttons; }

private:
    struct Veil {
        Rect screen;
        PanelId panel = 0;
    };

    std::vector<WindowInfo> pickerWindows();
    void buildItems(const std::vector<WindowInfo>& windows);
    std::string signature(const std::vector<WindowInfo>& windows) const;
    const CustomPickerItem* selectedItem() const;
    void select(const CustomPickerItem& item);
    void moveSelection(bool forward);
    void setStatus(std::string text);
    std::string text(std::string_view english) const;
    std::string scopeWord() const;
    void makeControls(const ScreenInfo& screen);
    void drawControls();
    // Lays the controls out top-down in a panel of that width, adds their buttons, and gives their height.
    double layOutControls(Drawing& drawing, double width);
    void addCardButtons(Drawing& drawing, const Rect& card, const Rect& origin, const CustomPickerItem& item);
    Button actionButton(CustomAction action, const CustomPickerItem& item, const Rect& frame);
    // The width a Keep or Vanish button takes: its longest title in the language shown, so a choice never
    // resizes it.
    double actionButtonWidth() const;
    PanelId makePanel(const std::string& title, const Rect& frame, int level);
    void click(const MouseEvent& event);
    void collectButtons();
    Rect listFrame() const;

    Platform m_platform;
    std::function<CustomStore&()> m_store;
    bool m_shown = false;
    std::vector<ScreenInfo> m_screens;
    std::vector<Rect> m_shownFrames;
    std::vector<Veil> m_veils;
    std::optional<PanelId> m_controls;
    Rect m_controlsArea; // the visible frame of the screen the controls are on
    std::optional<PanelId> m_listPanel;
    std::vector<CustomPickerItem> m_items;
    std::map<std::uint32_t, CustomAction> m_actions;
    std::optional<std::uint32_t> m_selectedID;
    bool m_windowOnly = false;
    std::unique_ptr<Timer> m_timer;
    std::optional<MonitorId> m_keyboard;
    std::map<std::uint32_t, std::string> m_titles;
    std::map<std::string, std::vector<UndoStep>> m_undoHistory;
    std::string m_lastGeometry;
    std::string m_status;
    std::string m_listButtonTitle;
    std::size_t m_listFirstRow = 0;
    std::vector<Button> m_buttons;
    std::vector<Button> m_cardButtons;
    std::vector<Button> m_controlButtons;
    std::vector<Button> m_listButtons;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nokto
