#pragma once

#include "status/ShortcutPreferences.h"

#include <QPushButton>

#include <functional>
#include <memory>

namespace nokto {

// A button that shows an action's shortcut and, once activated, records the next key combination. A chord
// reaches it as a key press, as a shortcut override (taken while recording, so no shortcut of the window
// eats it), or, for a chord this program holds as a global hot key, through the store's recording hook.
// Every change goes through the store.
class ShortcutRecorderButton final : public QPushButton {
public:
    ShortcutRecorderButton(ShortcutAction action, ShortcutPreferences& preferences, QWidget* parent = nullptr);
    ~ShortcutRecorderButton() override;

    bool isRecording() const { return m_recording; }
    // What the button says to a screen reader at once: set by the row that shows it in a live label.
    void setAnnouncer(std::function<void(const QString&)> announce) { m_announce = std::move(announce); }

    void startRecording();
    void stopRecording();
    void refreshTitle();

    QSize sizeHint() const override;

    // The chord key code of a key event: the physical key under it (X key code less 8 is its scan code).
    static std::optional<int> keyCodeOf(const QKeyEvent& event);
    static std::uint32_t modifiersOf(const QKeyEvent& event);

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isReady() const;
    // Handles a key while ready; true when it was taken.
    bool handleKey(QKeyEvent& key);
    void submitChord(int keyCode, std::uint32_t modifiers);
    void announce(const QString& text);
    void watchOutsideClicks(bool on);

    ShortcutAction m_action;
    ShortcutPreferences& m_preferences;
    ShortcutPreferences::RecordingOwner m_owner;
    bool m_recording = false;
    bool m_watchingClicks = false;
    SubscriptionId m_observer = 0;
    std::function<void(const QString&)> m_announce;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nokto
