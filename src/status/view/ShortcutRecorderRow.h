#pragma once

#include "status/ShortcutPreferences.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace nokto {

class ShortcutRecorderButton;

// The settings row of one shortcut: the action's title, its recorder, an Off and a Reset button, and the
// action's error text below them. What the recorder announces is put in a live label for screen readers.
class ShortcutRecorderRow final : public QWidget {
public:
    ShortcutRecorderRow(ShortcutAction action, ShortcutPreferences& preferences, QWidget* parent = nullptr);
    ~ShortcutRecorderRow() override;

    ShortcutRecorderButton& recorder() { return *m_recorder; }
    QPushButton& offButton() { return *m_off; }
    QPushButton& resetButton() { return *m_reset; }
    QLabel& errorLabel() { return *m_error; }
    QLabel& liveLabel() { return *m_live; }

private:
    void refresh();

    ShortcutAction m_action;
    ShortcutPreferences& m_preferences;
    ShortcutRecorderButton* m_recorder = nullptr;
    QPushButton* m_off = nullptr;
    QPushButton* m_reset = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_live = nullptr;
    SubscriptionId m_observer = 0;
};

} // namespace nokto
