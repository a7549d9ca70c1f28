#pragma once

class QWidget;

namespace nokto {

class SettingsPages;

// The Alerts page: which events may calmly light an app while it is black (new messages of chosen apps, AI
// agents finishing a turn), the agent mode switch, the hook set-up panel, and how alerts show.
class AlertsPage {
public:
    explicit AlertsPage(SettingsPages& pages) : m_pages(pages) {}
    QWidget* build(QWidget* parent);

private:
    QWidget* wakeMeForBlock(QWidget* parent);
    QWidget* agentModeCard(QWidget* parent);
    QWidget* howAlertsShowBlock(QWidget* parent);

    SettingsPages& m_pages;
};

} // namespace nokto
