#pragma once

#include "platform/Defaults.h"
#include "platform/Input.h"
#include "status/HotKey.h"
#include "status/ShortcutAction.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace nokto {

// The chosen global shortcut of each action: kept in the settings under "nokto.customShortcuts.v1",
// registered as hot keys through the registrar, with a revision and per-action error texts for the views.
// While a recorder records, hot-key presses go to it first. Main thread only.
class ShortcutPreferences {
public:
    using Registrar = std::function<std::unique_ptr<ShortcutRegistration>(const ShortcutChord& chord, std::uint32_t id,
                                                                          std::function<void()> press)>;
    using RecordingHandler = std::function<bool(const ShortcutChord&)>;
    using RecordingOwner = std::uint64_t;

    // Loads the stored choices and follows the keyboard layout; registers nothing yet.
    ShortcutPreferences(Defaults& defaults, Input& input, Registrar registrar);
    ~ShortcutPreferences();
    ShortcutPreferences(const ShortcutPreferences&) = delete;
    ShortcutPreferences& operator=(const ShortcutPreferences&) = delete;

    // The registrar of the program: a `HotKey` on the desktop's input.
    static Registrar hotKeyRegistrar(Input& input);

    // Stores the three actions and registers each chosen chord.
    void install(std::function<void()> pin, std::function<void()> workFocus, std::function<void()> quickPanel);

    std::optional<ShortcutChord> chord(ShortcutAction action) const;
    // The chord's display string, or "Off" ("Desactivado") when the action has none.
    std::string displayText(ShortcutAction action) const;
    bool isRegistered(ShortcutAction action) const;
    std::optional<std::string> error(ShortcutAction action) const;
    // Assigns a chord (none disables the action); the error text, none on success or when nothing changed.
    std::optional<std::string> setChord(const std::optional<ShortcutChord>& chord, ShortcutAction action);
    void clearError(ShortcutAction action);

    // A recorder begins recording by taking the hook, and ends it with its own id.
    void beginRecording(RecordingOwner owner, RecordingHandler handler);
    void endRecording(RecordingOwner owner);
    std::optional<RecordingOwner> recordingOwner() const { return m_recordingOwner; }
    // A fresh owner id for a recorder.
    RecordingOwner makeRecordingOwner() { return ++m_lastOwner; }

    // A press of a registered chord: to the recorder first, else to the action.
    void hotKeyFired(const ShortcutChord& chord, ShortcutAction action);
    // Key names change with the layout; the chords stay.
    void keyboardLayoutChanged();

    // Bumped after every change; observers hear each change (the change notification).
    int revision() const { return m_revision; }
    SubscriptionId onChange(std::function<void()> observer);
    void removeObserver(SubscriptionId id);

    std::uint32_t generation() const { return m_generation; }
    void setGeneration(std::uint32_t generation) { m_generation = generation; }
    const Input& input() const { return m_input; }

private:
    void load();
    std::uint32_t nextID();
    bool isSound(ShortcutAction action) const;
    std::unique_ptr<ShortcutRegistration> registerChord(const ShortcutChord& chord, ShortcutAction action);
    std::optional<std::string> fail(ShortcutAction action, std::string text);
    void commit(ShortcutAction action, const std::optional<ShortcutChord>& chord);
    void save();
    void changed();

    Defaults& m_defaults;
    Input& m_input;
    Registrar m_registrar;
    std::map<ShortcutAction, ShortcutChord> m_choices;
    std::map<ShortcutAction, std::unique_ptr<ShortcutRegistration>> m_registrations;
    std::map<ShortcutAction, std::function<void()>> m_actions;
    std::uint32_t m_generation = 1000;
    SubscriptionId m_layoutObserver = 0;
    int m_revision = 0;
    std::map<ShortcutAction, std::string> m_errors;
    RecordingHandler m_recordingHandler;
    std::optional<RecordingOwner> m_recordingOwner;
    RecordingOwner m_lastOwner = 0;
    std::map<SubscriptionId, std::function<void()>> m_observers;
    SubscriptionId m_lastObserver = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nokto
