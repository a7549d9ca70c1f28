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
    QLabel& titleLabel() { return *m_title; }
    QLabel& errorLabel() { return *m_error; }
    QLabel& liveLabel() { return *m_live; }

    // How the row is laid out at a width: all on one line; the title above the recorder and its buttons;
    // or, narrower still, the title, the recorder and the buttons each on a line of their own.
    enum class Arrangement { wide, titleAbove, stacked };
    Arrangement arrangementFor(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    // Places every child for `width`; answers the height they take.
    int place(int width, bool move) const;
    int buttonsWidth() const;
    QSize titleOnOneLine() const;
    int titleWidth() const;

    ShortcutAction m_action;
    ShortcutPreferences& m_preferences;
    QLabel* m_title = nullptr;
    ShortcutRecorderButton* m_recorder = nullptr;
    QPushButton* m_off = nullptr;
    QPushButton* m_reset = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_live = nullptr;
    SubscriptionId m_observer = 0;
};

} // namespace nokto
