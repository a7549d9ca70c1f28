#pragma once

#include "ui/SettingsButton.h"
#include "ui/ViewFlag.h"

namespace nokto {

// A quiet text link: 12.5-point text in the secondary colour that turns primary under the pointer, in a
// 28-point-high frame that takes clicks everywhere, also between the letters.
class ToolbarLink : public SettingsButton {
public:
    ToolbarLink(const QString& title, std::function<void()> action, QWidget* parent = nullptr);
    bool isHovered() const { return m_hover.on(); }

protected:
    QSizeF idealSize() const override;
    void paintFace(QPainter& p, const QSizeF& size) override;
    void hoverChanged(bool inside, QPointF at) override;

private:
    QString m_title;
    ViewFlag m_hover;
};

} // namespace nokto
