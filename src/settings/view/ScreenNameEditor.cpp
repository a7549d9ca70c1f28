// The screen-name editor row of the settings window.
#include "settings/view/ScreenNameEditor.h"

#include "common/Localization.h"
#include "scene/ScreenNames.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace nokto {

namespace {
QString qt(const std::string& text) { return QString::fromStdString(text); }
} // namespace

// Keeps a reference to `names`, which must outlive the row. The language is read only here, so the
// labels stay in it for the row's life.
ScreenNameEditor::ScreenNameEditor(DisplayIdentity screen, ScreenNames& names, const std::string& languageCode,
                                   QWidget* parent)
    : QWidget(parent), m_screen(std::move(screen)), m_names(names) {
    const std::string placeholder = localized("Name this screen", languageCode);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(qt(placeholder));
    // Adds the screen's name, since the placeholder alone would read the same on every row.
    m_field->setAccessibleName(qt(placeholder + ": " + m_screen.name));
    m_save = new QPushButton(qt(localized("Save", languageCode)), this);
    m_reset = new QPushButton(qt(localized("Reset", languageCode)), this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_field, 1, Qt::AlignVCenter);
    row->addWidget(m_save, 0, Qt::AlignVCenter);
    row->addWidget(m_reset, 0, Qt::AlignVCenter);
    // Return and the Save button take the same path; typing alone stores nothing.
    connect(m_field, &QLineEdit::returnPressed, this, [this] { save(); });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_reset, &QPushButton::clicked, this, [this] { reset(); });
}

// Refills on each show, so a name changed while the row was hidden appears, and unsaved typing is
// dropped.
void ScreenNameEditor::showEvent(QShowEvent* event) {
    fill();
    QWidget::showEvent(event);
}

// Names are looked up by screen id; without an entry the field is emptied and its placeholder
// shows.
void ScreenNameEditor::fill() {
    const auto it = m_names.aliases().find(m_screen.id);
    m_field->setText(it == m_names.aliases().end() ? QString() : qt(it->second));
}

void ScreenNameEditor::save() {
    m_names.setName(m_field->text().toStdString(), m_screen.id);
    fill(); // shows the name as it was cleaned, or nothing when it was removed
}

// Stores an empty name and clears the field directly, without reading the names back as save()
// does.
void ScreenNameEditor::reset() {
    m_names.setName("", m_screen.id);
    m_field->clear();
}

} // namespace nokto
