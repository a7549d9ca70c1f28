#pragma once

#include "settings/home/HomeKit.h"

#include <QWidget>

namespace nokto {

class KitText;

// A disclosure: a line with a turning arrow that shows or hides its content in place. It starts closed.
class Disclosure final : public QWidget {
public:
    Disclosure(const QString& title, double size, const QColor& colour, QWidget* content, const home::Metrics& m,
               QWidget* parent = nullptr);
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    QWidget* toggleButton() const { return m_button; }

private:
    QString m_title;
    QWidget* m_content;
    QWidget* m_button = nullptr;
    KitText* m_label = nullptr;
    bool m_open = false;
};

} // namespace nokto
