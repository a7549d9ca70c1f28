#pragma once

#include "ui/AnimatedValue.h"
#include "ui/SettingsButton.h"

#include <optional>

class QVBoxLayout;

namespace nokto {

// A rounded card that holds any content and acts as one option of a set; the selected one is tinted with
// the accent. A click records activity and acts, also on the selected card.
class ChoiceCard : public SettingsButton {
public:
    ChoiceCard(bool selected, std::optional<double> height, std::function<void()> action, QWidget* content,
               QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool accessibleSelected() const override { return m_selected; }

protected:
    QSizeF idealSize() const override;
    void paintFace(QPainter& p, const QSizeF& size) override;
    void environmentChanged() override;

private:
    bool m_selected;
    std::optional<double> m_height;
    QWidget* m_content;
    QVBoxLayout* m_layout;
    AnimatedValue m_selection;
};

} // namespace nokto
