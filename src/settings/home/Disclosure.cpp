/*
 * Puts a clickable title line above a content widget and shows or hides that content through
 * setOpen, which the constructor also calls so that arrow, flag and visibility agree from the
 * start.
 */
#include "settings/home/Disclosure.h"

#include "ui/KitText.h"
#include "ui/SettingsButton.h"

#include <QVBoxLayout>

namespace nokto {

Disclosure::Disclosure(const QString& title, double size, const QColor& colour, QWidget* content, const home::Metrics& m,
                       QWidget* parent)
    : QWidget(parent), m_title(title), m_content(content) {
    auto* layout = home::vstack(this, m, 6);
    m_label = home::text({}, size, QFont::Medium, colour, this);
    auto* button = new SettingsButton([this] { setOpen(!m_open); }, this);
    button->setLabel(m_label);
    button->setAccessibleName(title);
    button->setCursor(Qt::PointingHandCursor);
    m_button = button;
    layout->addWidget(button, 0, Qt::AlignLeft);
    content->setParent(this);
    layout->addWidget(content);
    // The label was made with empty text, so this call also writes the title for the first time.
    setOpen(false);
}

void Disclosure::setOpen(bool open) {
    m_open = open;
    m_label->setText((open ? QStringLiteral("▾  ") : QStringLiteral("▸  ")) + m_title);
    m_content->setVisible(open);
}

} // namespace nokto
