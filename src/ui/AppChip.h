#pragma once

#include "ui/KitView.h"

#include <functional>

namespace nokto {

class SettingsButton;

// One chosen app, by name, in a capsule, with a small button that removes it from its list. A long name keeps
// its start and end and elides the middle.
class AppChip : public KitView {
public:
    AppChip(const QString& title, std::function<void()> remove, QWidget* parent = nullptr);
    SettingsButton* removeButton() const { return m_remove; }

protected:
    QSizeF idealSize() const override;
    void paint(QPainter& p, const QSizeF& size) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_title;
    SettingsButton* m_remove;
};

} // namespace nokto
