#pragma once

// Status (src/status/): the status item in the tray, its menu, the quick panel, the global hot keys, pauses
// and the rested time. `StatusItem` is what the hub asks of it, `StatusItemHub` what the item asks of the hub;
// the hub's side (menu commands, automation, screen changes) is in src/hub/status/, the views in src/status/view/.

#include <string>

namespace nokto {

// What the hub asks of the status item: its icon and menu, the quick panel it opens, the global hot keys
// and the rested-time record. `NoStatusItem` shows no item and installs no key.
class StatusItem {
public:
    virtual ~StatusItem() = default;

    virtual void buildStatusMenu() = 0;
    virtual void installHotKeys() = 0;
    virtual void refreshStatusIcon() = 0;
    // Refreshes the icon when accessibility trust changed since it was last drawn (the once-a-second
    // housekeeping asks).
    virtual void followTrustState() = 0;
    virtual void showQuickPanel() = 0;
    virtual void refreshQuickPanel() = 0;
    // Closes the quick panel, popover or stand-alone, with its close bookkeeping; nothing when it is not shown.
    virtual void closeQuickPanel() = 0;
    // The pin shortcut as the menu shows it ("Off" when none is set).
    virtual std::string pinShortcutText() = 0;
    virtual std::string workFocusShortcutText() = 0;
    // Whether the Work Focus hot key is set and registered.
    virtual bool workFocusShortcutRegistered() { return false; }
    virtual void recordRestedTime() = 0;
};

class NoStatusItem : public StatusItem {
public:
    void buildStatusMenu() override {}
    void installHotKeys() override {}
    void refreshStatusIcon() override {}
    void followTrustState() override {}
    void showQuickPanel() override {}
    void refreshQuickPanel() override {}
    void closeQuickPanel() override {}
    std::string pinShortcutText() override { return "Off"; }
    std::string workFocusShortcutText() override { return "Off"; }
    void recordRestedTime() override {}
};

} // namespace nokto
