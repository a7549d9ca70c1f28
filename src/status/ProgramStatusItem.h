#pragma once

#include "platform/Platform.h"
#include "status/QuickPanel.h"
#include "status/ShortcutPreferences.h"
#include "status/StatusItem.h"
#include "status/StatusItemHub.h"

#include <functional>
#include <memory>

namespace nokto {

// The program's status item: the desktop's item with its icon, tool tip and menu, the routing of its
// clicks, the quick panel's opening from elsewhere, and the three global shortcuts.
class ProgramStatusItem final : public StatusItem {
public:
    ProgramStatusItem(const Platform& platform, QuickPanel& quickPanel);
    ~ProgramStatusItem() override;

    // The hub whose menu the item shows and whose commands the shortcuts run; set once by the composition.
    void connect(StatusItemHub& hub);

    void buildStatusMenu() override;
    void installHotKeys() override;
    void refreshStatusIcon() override;
    void followTrustState() override;
    void showQuickPanel() override;
    void refreshQuickPanel() override { m_quickPanel.refresh(); }
    void closeQuickPanel() override {
        if (m_quickPanel.isShown())
            m_quickPanel.close();
    }
    std::string pinShortcutText() override { return m_shortcuts->displayText(ShortcutAction::pin); }
    std::string workFocusShortcutText() override { return m_shortcuts->displayText(ShortcutAction::workFocus); }
    bool workFocusShortcutRegistered() override { return m_shortcuts->isRegistered(ShortcutAction::workFocus); }
    void recordRestedTime() override;

    // A click on the item: the full menu on a right click or an Alt-click, else the quick panel opens or
    // closes.
    void clicked(const StatusItemClick& click);
    // The quick-panel shortcut: closes the panel when it is shown, else opens it.
    void toggleQuickPanel();

    ShortcutPreferences& shortcuts() { return *m_shortcuts; }
    bool iconTrusted() const { return m_iconTrusted; }

    // What the item's accessibility help reads.
    static std::string accessibilityHelp(std::string_view language);
    // A plain click this soon after the panel closed is the click that closed it.
    static constexpr Seconds reopenGuard = 0.25;

private:
    bool hubAlive() const;
    bool accessibilityMet() const;
    // A hub command for a shortcut: nothing once the item or the hub is gone.
    std::function<void()> hubCommand(std::function<void(StatusItemHub&)> command);

    Platform m_platform;
    QuickPanel& m_quickPanel;
    std::unique_ptr<ShortcutPreferences> m_shortcuts;
    StatusItemHub* m_hub = nullptr;
    std::weak_ptr<bool> m_hubAlive;
    bool m_iconTrusted = true;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nokto
