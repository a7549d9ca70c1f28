/*
 * Records a key combination for one action and hands it to the shortcut store. startRecording()
 * takes the focus, watches for clicks elsewhere and registers a hook with the store; chords then
 * arrive through event() and handleKey() or through that hook, and both ways end in submitChord().
 * A chord the store accepts ends the recording, a refused one leaves it running. Losing focus,
 * window activation or a click elsewhere also leads to stopRecording(), which may be called
 * repeatedly.
 */
#include "status/view/ShortcutRecorderButton.h"

#include "common/Localization.h"
#include "platform/PhysicalKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace nokto {

namespace {

// These are chord key codes as keyCodeOf() returns them, not Qt key values.
constexpr int escapeKey = 53;
constexpr int tabKey = 48;
constexpr int deleteKey = 51;
constexpr int forwardDeleteKey = 117;

QString languageText(const char* english, const char* spanish) {
    return QString::fromUtf8(isSpanish(uiLanguageCode()) ? spanish : english);
}

} // namespace

ShortcutRecorderButton::ShortcutRecorderButton(ShortcutAction action, ShortcutPreferences& preferences, QWidget* parent)
    : QPushButton(parent), m_action(action), m_preferences(preferences), m_owner(preferences.makeRecordingOwner()) {
    setFocusPolicy(Qt::StrongFocus);
    QFont face = font();
    face.setPointSizeF(12);
    face.setWeight(QFont::Medium);
    setFont(face);
    connect(this, &QPushButton::clicked, this, [this] { startRecording(); });
    // The callback keeps only a weak reference, so it doesn't prolong the flag's life; once the
    // button's members are gone the lock fails and `this` isn't touched.
    std::weak_ptr<bool> alive = m_alive;
    m_observer = m_preferences.onChange([this, alive] {
        if (alive.lock())
            refreshTitle();
    });
    refreshTitle();
}

ShortcutRecorderButton::~ShortcutRecorderButton() {
    *m_alive = false;
    // The event filter, the recording hook and the observer all lead back to this button, so each
    // is withdrawn before it ends.
    watchOutsideClicks(false);
    m_preferences.endRecording(m_owner);
    m_preferences.removeObserver(m_observer);
}

QSize ShortcutRecorderButton::sizeHint() const {
    const QSize standard = QPushButton::sizeHint();
    return {std::max(standard.width(), 170), 30};
}

std::optional<int> ShortcutRecorderButton::keyCodeOf(const QKeyEvent& event) {
    const quint32 xKeyCode = event.nativeScanCode();
    // X key codes start at 8, so 38 gives scan code 30. A smaller value, such as the 0 of an event
    // made without a native key, would wrap around in the subtraction and is refused.
    if (xKeyCode < 8)
        return std::nullopt;
    if (auto key = keyForScanCode(static_cast<std::uint16_t>(xKeyCode - 8)))
        return *key;
    return std::nullopt;
}

// Super counts as command and Alt as option; held modifiers add up, so Ctrl+Shift gives the
// control and shift bits together.
std::uint32_t ShortcutRecorderButton::modifiersOf(const QKeyEvent& event) {
    const Qt::KeyboardModifiers held = event.modifiers();
    std::uint32_t mask = 0;
    if (held & Qt::MetaModifier)
        mask |= ChordModifier::command;
    if (held & Qt::ShiftModifier)
        mask |= ChordModifier::shift;
    if (held & Qt::AltModifier)
        mask |= ChordModifier::option;
    if (held & Qt::ControlModifier)
        mask |= ChordModifier::control;
    return mask;
}

// The flag alone isn't enough: keys count only while the window is active and the button has the
// focus.
bool ShortcutRecorderButton::isReady() const { return m_recording && window()->isActiveWindow() && hasFocus(); }

void ShortcutRecorderButton::startRecording() {
    // Activating the button a second time cancels the recording.
    if (m_recording) {
        stopRecording();
        m_preferences.clearError(m_action);
        clearFocus();
        return;
    }
    if (!window()->isActiveWindow())
        return;
    setFocus(Qt::OtherFocusReason);
    // setFocus() can fail, for instance on a disabled button, and without the focus no key press
    // would arrive here.
    if (!hasFocus())
        return;
    m_recording = true;
    watchOutsideClicks(true);
    std::weak_ptr<bool> alive = m_alive;
    m_preferences.beginRecording(m_owner, [this, alive](const ShortcutChord& chord) {
        // Chords from the hook don't pass through Qt's focus handling, so readiness is checked
        // again; false means the chord was not used.
        if (!alive.lock() || !isReady())
            return false;
        submitChord(chord.keyCode, chord.modifiers);
        return true;
    });
    refreshTitle();
    announce(languageText("Press your new shortcut. Escape cancels.", "Pulsa tu nuevo atajo. Escape cancela."));
}

void ShortcutRecorderButton::stopRecording() {
    const bool wasRecording = m_recording;
    m_recording = false;
    watchOutsideClicks(false);
    m_preferences.endRecording(m_owner);
    // focusOutEvent() also calls this on an idle button; the error is then left alone and is
    // cleared only when a recording really ended.
    if (wasRecording)
        m_preferences.clearError(m_action);
    refreshTitle();
}

void ShortcutRecorderButton::refreshTitle() {
    const QString title = m_recording ? languageText("Press shortcut…", "Pulsa el atajo…")
                                      : QString::fromStdString(m_preferences.displayText(m_action));
    setText(title);
    setAccessibleName(QString::fromStdString(shortcutActionTitle(m_action, uiLanguageCode())) + ": " + title);
    setAccessibleDescription(
        languageText("Activate to record a shortcut. Include Ctrl, Alt or Super. Escape cancels; Tab moves to the next control.",
             "Activa para grabar un atajo. Incluye Ctrl, Alt o Super. Escape cancela; Tab pasa al siguiente control."));
    updateGeometry();
}

bool ShortcutRecorderButton::event(QEvent* event) {
    // Accepting the override makes Qt deliver the same combination as an ordinary key press, which
    // the next block handles.
    if (event->type() == QEvent::ShortcutOverride && isReady()) {
        event->accept();
        return true;
    }
    // Caught here rather than in keyPressEvent(), because QWidget::event() uses Tab for moving the
    // focus before that handler is called.
    if (event->type() == QEvent::KeyPress && isReady()) {
        auto& key = static_cast<QKeyEvent&>(*event);
        if (handleKey(key))
            return true;
    }
    return QPushButton::event(event);
}

bool ShortcutRecorderButton::handleKey(QKeyEvent& key) {
    const std::optional<int> keyCode = keyCodeOf(key);
    if (!keyCode) {
        key.accept(); // a key outside the key space is taken and ignored while recording
        return true;
    }
    const std::uint32_t mask = modifiersOf(key);
    // Escape cancels whatever modifiers are held, while Tab and the delete keys act only on their
    // own: Ctrl+Tab passes the checks below and is submitted as a chord.
    if (*keyCode == escapeKey) {
        stopRecording();
        return true;
    }
    if (*keyCode == tabKey && mask == 0) {
        stopRecording();
        return false; // focus moves on as usual
    }
    if ((*keyCode == deleteKey || *keyCode == forwardDeleteKey) && mask == 0) {
        // An empty chord removes the action's shortcut.
        m_preferences.setChord(std::nullopt, m_action);
        stopRecording();
        clearFocus();
        return true;
    }
    submitChord(*keyCode, mask);
    return true;
}

void ShortcutRecorderButton::submitChord(int keyCode, std::uint32_t modifiers) {
    // setChord() returns a text when it refuses the chord. The recording then goes on, so another
    // combination can be tried at once.
    if (auto error = m_preferences.setChord(ShortcutChord{keyCode, modifiers}, m_action))
        announce(QString::fromStdString(*error));
    else
        stopRecording();
}

void ShortcutRecorderButton::announce(const QString& message) {
    if (m_announce)
        m_announce(message);
}

void ShortcutRecorderButton::focusOutEvent(QFocusEvent* event) {
    stopRecording();
    QPushButton::focusOutEvent(event);
}

void ShortcutRecorderButton::changeEvent(QEvent* event) {
    // The event also comes when the window becomes active, hence the second test.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        stopRecording();
    QPushButton::changeEvent(event);
}

void ShortcutRecorderButton::watchOutsideClicks(bool on) {
    // The filter sees the events of the whole application, so it is installed only while
    // recording, and this test keeps installing and removing paired. qApp is null once the
    // application object is gone.
    if (on == m_watchingClicks || !qApp)
        return;
    m_watchingClicks = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool ShortcutRecorderButton::eventFilter(QObject* watched, QEvent* event) {
    if (m_recording && event->type() == QEvent::MouseButtonPress) {
        // The filter also meets objects that aren't widgets, such as the native window a press
        // reaches first; the cast yields null for those and they are passed over.
        auto* target = qobject_cast<QWidget*>(watched);
        // A press elsewhere in the window ends the recording; the press still goes where it was aimed.
        if (target && target != this && target->window() == window() && !isAncestorOf(target)) {
            stopRecording();
            clearFocus();
        }
    }
    return QPushButton::eventFilter(watched, event);
}

} // namespace nokto
