#pragma once

class QWidget;

namespace nokto {

class SettingsPages;

// The Follow the mouse page: its film, whether a dark window lights on hover or on click, and the button
// that makes Follow the mouse the mode (or, while it is, goes back to Away).
class FollowPage {
public:
    explicit FollowPage(SettingsPages& pages) : m_pages(pages) {}
    QWidget* build(QWidget* parent);

private:
    QWidget* modeSection(QWidget* parent);
    QWidget* triggerChoice(QWidget* parent);
    QWidget* modeRow(QWidget* parent);

    SettingsPages& m_pages;
};

} // namespace nokto
