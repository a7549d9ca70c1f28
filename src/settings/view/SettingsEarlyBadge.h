#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace nokto {

// A small outlined capsule with a short text, shown beside settings titles.
class SettingsEarlyBadge : public QWidget {
public:
    SettingsEarlyBadge(const QString& text, const QColor& tint, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont badgeFont() const;
    QString m_text;
    QColor m_tint;
};

} // namespace nokto
