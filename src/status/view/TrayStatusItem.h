#pragma once

#include "platform/StatusBarItem.h"

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

namespace nokto {

// The status item on Linux: a tray icon (a StatusNotifierItem where a watcher runs on the session bus, else
// an XEmbed icon in the tray host). Left clicks and Alt-clicks reach the program; a right click opens the
// menu, which is built afresh from the program's source on every opening (also when a StatusNotifierItem
// host asks for it). The icon shows as soon as a tray host appears, also one started later.
class TrayStatusItem final : public QObject, public StatusBarItem {
public:
    TrayStatusItem();
    ~TrayStatusItem() override;

    void setWanted(bool wanted) override;
    bool isVisible() const override;
    void setImage(StatusIconFace face, const std::string& description) override;
    void setToolTip(const std::string& text) override;
    void setAccessibilityHelp(const std::string& text) override { m_help = text; }
    void setClickHandler(std::function<void(const StatusItemClick&)> handler) override { m_onClick = std::move(handler); }
    void setMenuSource(std::function<Menu()> source) override { m_menuSource = std::move(source); }
    void popUpMenu() override;
    std::optional<Rect> rectangle() const override;
    void setHighlighted(bool) override {}

    // The icon of a face, drawn by us at the given size.
    static QIcon iconFor(StatusIconFace face);
    const std::string& imageDescription() const { return m_description; }
    QMenu& menu() { return m_menu; }

private:
    void activated(QSystemTrayIcon::ActivationReason reason);
    void rebuildMenu();

    QSystemTrayIcon m_tray;
    QMenu m_menu;
    bool m_wanted = false;
    std::string m_description;
    std::string m_help;
    std::function<void(const StatusItemClick&)> m_onClick;
    std::function<Menu()> m_menuSource;
};

} // namespace nokto
