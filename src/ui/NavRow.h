#pragma once

#include "ui/SettingsButton.h"

namespace nokto {

// A list row that leads somewhere else: the title, a short grey detail on one line, a chevron at the trailing
// edge, and a hairline below when `divider` is set.
class NavRow : public SettingsButton {
public:
    NavRow(const QString& title, const QString& detail, bool divider, std::function<void()> action, QWidget* parent = nullptr);

protected:
    QSizeF idealSize() const override;
    void paintFace(QPainter& p, const QSizeF& size) override;
    bool hits(QPointF at) const override { return at.y() < 46; }

private:
    QString m_title;
    QString m_detail;
    bool m_divider;
};

} // namespace nokto
