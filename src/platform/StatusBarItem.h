#pragma once

#include "platform/Geometry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nokto {

// One entry of a menu the desktop shows for us: a titled item, or a separator. An item without an action
// and without a submenu is drawn disabled.
struct MenuItem {
    bool separator = false;
    std::string title;
    std::function<void()> action;
    bool checked = false;
    // The minutes of a pause item, the window of a kept-window item, the key of a key equivalent.
    int tag = 0;
    std::optional<std::uint32_t> windowID;
    std::string keyEquivalent;
    std::vector<MenuItem> submenu;

    bool enabled() const { return static_cast<bool>(action) || !submenu.empty(); }
    static MenuItem separatorItem() {
        MenuItem item;
        item.separator = true;
        return item;
    }
};
using Menu = std::vector<MenuItem>;

// The three faces of the status icon: automatic black-out on, paused, or waiting for accessibility access.
enum class StatusIconFace { active, paused, needsAccess };

enum class StatusClickButton { left, right };

// A click on the status item: the button released and the modifier keys held (platform/Input.h flags).
struct StatusItemClick {
    StatusClickButton button = StatusClickButton::left;
    std::uint32_t modifiers = 0;
};

// The program's one item in the desktop's tray or status area. Main thread only.
class StatusBarItem {
public:
    virtual ~StatusBarItem() = default;

    // Whether the user wants the item shown (the item may still lack a host to show it in).
    virtual void setWanted(bool wanted) = 0;
    // Whether the item is really on screen: wanted and shown by a tray host.
    virtual bool isVisible() const = 0;
    virtual void setImage(StatusIconFace face, const std::string& description) = 0;
    virtual void setToolTip(const std::string& text) = 0;
    virtual void setAccessibilityHelp(const std::string& text) = 0;
    // Every click on the item; the desktop opens no menu of its own for a left click.
    virtual void setClickHandler(std::function<void(const StatusItemClick&)> handler) = 0;
    // Asked for the menu on every opening, so the menu always shows the state of that moment.
    virtual void setMenuSource(std::function<Menu()> source) = 0;
    // Opens the menu at the item (nothing when it is open already).
    virtual void popUpMenu() = 0;
    // The item's rectangle on screen, when the host tells it.
    virtual std::optional<Rect> rectangle() const = 0;
    // Drawn pressed while the panel it opened is shown.
    virtual void setHighlighted(bool highlighted) = 0;
};

// No status area at all: nothing is ever visible.
class NoStatusBarItem final : public StatusBarItem {
public:
    void setWanted(bool) override {}
    bool isVisible() const override { return false; }
    void setImage(StatusIconFace, const std::string&) override {}
    void setToolTip(const std::string&) override {}
    void setAccessibilityHelp(const std::string&) override {}
    void setClickHandler(std::function<void(const StatusItemClick&)>) override {}
    void setMenuSource(std::function<Menu()>) override {}
    void popUpMenu() override {}
    std::optional<Rect> rectangle() const override { return std::nullopt; }
    void setHighlighted(bool) override {}
};

} // namespace nokto
