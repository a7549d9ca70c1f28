#pragma once

#include "platform/StatusBarItem.h"

namespace nokto {

// The status item of the simulated desktop: a tray host runs unless the test says otherwise; it keeps what
// the program set and takes injected clicks. Opening the menu asks the program for it, as a real host does.
class SimStatusBarItem final : public StatusBarItem {
public:
    void setWanted(bool wanted) override { m_wanted = wanted; }
    bool isVisible() const override { return m_wanted && m_hostRuns; }
    void setImage(StatusIconFace face, const std::string& description) override {
        m_face = face;
        m_description = description;
    }
    void setToolTip(const std::string& text) override { m_toolTip = text; }
    void setAccessibilityHelp(const std::string& text) override { m_help = text; }
    void setClickHandler(std::function<void(const StatusItemClick&)> handler) override { m_onClick = std::move(handler); }
    void setMenuSource(std::function<Menu()> source) override { m_menuSource = std::move(source); }
    void popUpMenu() override;
    std::optional<Rect> rectangle() const override;
    void setHighlighted(bool highlighted) override { m_highlighted = highlighted; }

    // The test's side.
    void setHostRuns(bool runs) { m_hostRuns = runs; }
    void setRectangle(std::optional<Rect> rect) { m_rect = rect; }
    void click(StatusClickButton button, std::uint32_t modifiers = 0);
    // The menu a right click would show now, built afresh.
    Menu buildMenu() const { return m_menuSource ? m_menuSource() : Menu{}; }
    // The menu opened last, and how many times one was opened.
    const Menu& openedMenu() const { return m_openedMenu; }
    int menuOpenings() const { return m_menuOpenings; }
    // Runs the action of the item with this title in the last opened menu (submenus included); false when
    // there is no such item or it has no action.
    bool choose(const std::string& title);

    bool wanted() const { return m_wanted; }
    StatusIconFace face() const { return m_face; }
    const std::string& imageDescription() const { return m_description; }
    const std::string& toolTip() const { return m_toolTip; }
    const std::string& accessibilityHelp() const { return m_help; }
    bool highlighted() const { return m_highlighted; }

private:
    bool m_wanted = false;
    bool m_hostRuns = true;
    std::optional<Rect> m_rect = Rect{1800, 1056, 24, 24};
    StatusIconFace m_face = StatusIconFace::active;
    std::string m_description;
    std::string m_toolTip;
    std::string m_help;
    bool m_highlighted = false;
    std::function<void(const StatusItemClick&)> m_onClick;
    std::function<Menu()> m_menuSource;
    Menu m_openedMenu;
    int m_menuOpenings = 0;
};

} // namespace nokto
