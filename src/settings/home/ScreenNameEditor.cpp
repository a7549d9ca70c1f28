// The screen-name editor row of the settings window.
#include "settings/home/ScreenNameEditor.h"

#include "common/Localization.h"
#include "scene/ScreenNames.h"
#include "ui/NightFont.h"
#include "ui/PillButton.h"

#include <QHBoxLayout>
#include <QLineEdit>

namespace nokto {

namespace {
QString editorText(const std::string& text) { return QString::fromStdString(text); }
} // namespace

// The editor keeps a reference to names, which therefore has to outlive it, while the screen's
// identity is its own copy. The Save button and the Return key both end in save(), so the two ways
// of saving cannot drift apart.
ScreenNameEditor::ScreenNameEditor(DisplayIdentity screen, ScreenNames& names, const std::string& languageCode,
                                   QWidget* parent)
    : QWidget(parent), m_screen(std::move(screen)), m_names(names) {
    const std::string placeholder = localized("Name this screen", languageCode);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(editorText(placeholder));
    // Several rows share one placeholder, so the accessible name adds the screen's: "Name this
    // screen: Desk" for one called Desk. It reads m_screen because the screen parameter has
    // already been moved from.
    m_field->setAccessibleName(editorText(placeholder + ": " + m_screen.name));
    // The kit's look: a dark rounded field with the night font, and small pill buttons.
    m_field->setFont(nightFont(12.5, QFont::Normal));
    m_field->setStyleSheet("QLineEdit { color: white; background: rgba(255,255,255,15); border: 1px solid "
                           "rgba(255,255,255,40); border-radius: 8px; padding: 3px 8px; selection-background-color: "
                           "rgb(158,197,255); selection-color: black; } QLineEdit:focus { border-color: rgb(158,197,255); }");
    m_save = new PillButton(editorText(localized("Save", languageCode)), true, true, [this] { save(); }, this);
    m_reset = new PillButton(editorText(localized("Reset", languageCode)), false, true, [this] { reset(); }, this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_field, 1, Qt::AlignVCenter);
    row->addWidget(m_save, 0, Qt::AlignVCenter);
    row->addWidget(m_reset, 0, Qt::AlignVCenter);
    row->setSpacing(8);
    connect(m_field, &QLineEdit::returnPressed, this, [this] { save(); });
}

// Refilling on show replaces text that was typed but not saved with the stored name.
void ScreenNameEditor::showEvent(QShowEvent* event) {
    fill();
    QWidget::showEvent(event);
}

// Looks the screen up by id, not by name. Without an alias the field is emptied, which lets the
// placeholder show.
void ScreenNameEditor::fill() {
    const auto it = m_names.aliases().find(m_screen.id);
    m_field->setText(it == m_names.aliases().end() ? QString() : editorText(it->second));
}

void ScreenNameEditor::save() {
    m_names.setName(m_field->text().toStdString(), m_screen.id);
    fill(); // shows the name as it was cleaned, or nothing when it was removed
}

// Takes the same setName() path as save(), then clears the field directly rather than reading the
// name back.
void ScreenNameEditor::reset() {
    m_names.setName("", m_screen.id);
    m_field->clear();
}

} // namespace nokto
