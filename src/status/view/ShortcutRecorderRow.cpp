#include "status/view/ShortcutRecorderRow.h"

#include "common/Localization.h"
#include "status/view/ShortcutRecorderButton.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace nokto {

namespace {

QString text(const std::string& english, const std::string& spanish) {
    return QString::fromStdString(isSpanish(uiLanguageCode()) ? spanish : english);
}

} // namespace

ShortcutRecorderRow::ShortcutRecorderRow(ShortcutAction action, ShortcutPreferences& preferences, QWidget* parent)
    : QWidget(parent), m_action(action), m_preferences(preferences) {
    const std::string title = shortcutActionTitle(action, uiLanguageCode());
    auto* column = new QVBoxLayout(this);
    column->setSpacing(6);
    column->setContentsMargins(0, 6, 0, 6);
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(QString::fromStdString(title), this));
    line->addStretch();
    line->addSpacing(10);
    m_recorder = new ShortcutRecorderButton(action, preferences, this);
    m_recorder->setFixedSize(180, 32);
    line->addWidget(m_recorder);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_off = new QPushButton(text("Off", "Desactivar"), this);
    m_off->setAccessibleName(text("Disable " + title, "Desactivar " + title));
    m_reset = new QPushButton(text("Reset", "Restablecer"), this);
    m_reset->setAccessibleName(text("Reset " + title, "Restablecer " + title));
    buttons->addWidget(m_off);
    buttons->addWidget(m_reset);
    line->addLayout(buttons);
    column->addLayout(line);
    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    m_error->setStyleSheet("color: #ff9f0a; font-size: 12pt;");
    column->addWidget(m_error);
    // A screen reader follows this label's changes: the recorder's announcements are written here.
    m_live = new QLabel(this);
    m_live->setAccessibleName(QString());
    m_live->setFixedHeight(0);
    column->addWidget(m_live);

    m_recorder->setAnnouncer([this](const QString& message) {
        m_live->setText(message);
        m_live->setAccessibleName(message);
        QAccessibleEvent changed(m_live, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    });
    connect(m_off, &QPushButton::clicked, this, [this] {
        m_recorder->clearFocus();
        m_recorder->stopRecording();
        m_preferences.setChord(std::nullopt, m_action);
    });
    connect(m_reset, &QPushButton::clicked, this, [this] {
        m_recorder->clearFocus();
        m_recorder->stopRecording();
        m_preferences.setChord(defaultShortcutChord(m_action), m_action);
    });
    m_observer = m_preferences.onChange([this] { refresh(); });
    refresh();
}

ShortcutRecorderRow::~ShortcutRecorderRow() { m_preferences.removeObserver(m_observer); }

void ShortcutRecorderRow::refresh() {
    m_off->setEnabled(m_preferences.chord(m_action).has_value());
    const std::optional<std::string> error = m_preferences.error(m_action);
    m_error->setText(error ? QString::fromStdString(*error) : QString());
    m_error->setVisible(error.has_value());
}

} // namespace nokto
