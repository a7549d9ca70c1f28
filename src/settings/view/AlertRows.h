#pragma once

#include <QString>

class QWidget;

namespace nokto {

class ModePageParts;

// The three alert switch rows, whose details follow "Alerts light only that app".
class AlertRows {
public:
    explicit AlertRows(ModePageParts& parts) : m_parts(parts) {}

    QWidget* newMessagesRow(QWidget* parent);
    // `inAlerts`: the row stands outside the Alerts page and points to it.
    QWidget* agentsFinishingRow(bool inAlerts, QWidget* parent);
    QWidget* alertsLightOnlyAppRow(bool divider, QWidget* parent);

    static QString newMessagesDetail(bool revealsApp);
    static QString agentsFinishingDetail(bool revealsApp, bool inAlerts);

private:
    bool revealsApp() const;

    ModePageParts& m_parts;
};

} // namespace nokto
