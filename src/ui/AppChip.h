#pragma once

#include "ui/KitView.h"

#include <QPixmap>

#include <functional>

namespace nokto {

class SettingsButton;

// One chosen app, by name and with the icon of its desktop entry when it has one, in a capsule, with a small
// button that removes it from its list. A long name keeps its start and end and elides the middle.
class AppChip : public KitView {
public:
    AppChip(const QString& title, const QString& iconPath, std::function<void()> remove, QWidget* parent = nullptr);
    SettingsButton* removeButton() const { return m_remove; }
    const QString& title() const { return m_title; }
    bool showsIcon() const { return !m_icon.isNull(); }

protected:
    QSizeF idealSize() const override;
    void paint(QPainter& p, const QSizeF& size) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double leading() const;

    QString m_title;
    QPixmap m_icon;
    SettingsButton* m_remove;
};

} // namespace nokto
