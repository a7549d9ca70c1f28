/*
 * Keeps the chord chosen for each action, grabs the keys and stores the choices as JSON. The
 * constructor loads the choices, install supplies the actions and makes the first grabs, and
 * setChord changes one choice afterwards. A press arrives in hotKeyFired, where a running
 * recording may take it before the action does. Choices, registrations and errors are held apart,
 * so an action can have a chord that the desktop refused. Changes end in changed, which tells the
 * observers.
 */
#include "status/ShortcutPreferences.h"

#include "common/Localization.h"
#include "common/SettingsTable.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace nokto {

namespace {

std::string language() { return uiLanguageCode(); }

// The stored choices as a map from action name to {"enabled", "chord"}; empty when absent or unreadable.
nlohmann::json storedChoices(const Defaults& defaults) {
    const Value stored = settings::customShortcuts.read(defaults);
    const Value::Data* data = stored.asData();
    if (!data)
        return nlohmann::json::object();
    // The final false makes the parser return a discarded value on bad input instead of throwing;
    // that value is not an object, so it counts as no choices.
    nlohmann::json json = nlohmann::json::parse(data->bytes.begin(), data->bytes.end(), nullptr, false);
    return json.is_object() ? json : nlohmann::json::object();
}

// One stored choice; none when it is not an object of the right types (the whole map then counts as empty).
struct StoredChoice {
    bool enabled = true;
    std::optional<ShortcutChord> chord;
};
std::optional<StoredChoice> decodeChoice(const nlohmann::json& entry) {
    // The presence tests must come first, because operator[] on a constant JSON object requires
    // the key to exist.
    if (!entry.is_object() || !entry.contains("enabled") || !entry["enabled"].is_boolean())
        return std::nullopt;
    StoredChoice choice{entry["enabled"].get<bool>(), std::nullopt};
    if (entry.contains("chord")) {
        const nlohmann::json& chord = entry["chord"];
        if (!chord.is_object() || !chord.contains("keyCode") || !chord.contains("modifiers") ||
            !chord["keyCode"].is_number_integer() || !chord["modifiers"].is_number_integer())
            return std::nullopt;
        // Read as 64 bits so that the range test sees the number before it is narrowed; modifiers
        // of 4294967296 would otherwise become 0. Whether the chord is usable is left to
        // validationError.
        const auto keyCode = chord["keyCode"].get<std::int64_t>();
        const auto modifiers = chord["modifiers"].get<std::int64_t>();
        if (keyCode < INT32_MIN || keyCode > INT32_MAX || modifiers < 0 || modifiers > UINT32_MAX)
            return std::nullopt;
        choice.chord = ShortcutChord{static_cast<int>(keyCode), static_cast<std::uint32_t>(modifiers)};
    }
    return choice;
}

// Decodes every entry; any entry that does not decode makes the whole stored value count as empty.
std::map<std::string, StoredChoice> decodeChoices(const nlohmann::json& json) {
    std::map<std::string, StoredChoice> choices;
    // Entries under unknown names are decoded too, so a malformed one among them also empties the
    // result.
    for (const auto& [key, entry] : json.items()) {
        std::optional<StoredChoice> choice = decodeChoice(entry);
        if (!choice)
            return {};
        choices.emplace(key, *choice);
    }
    return choices;
}


} // namespace

ShortcutPreferences::ShortcutPreferences(Defaults& defaults, Input& input, Registrar registrar)
    : m_defaults(defaults), m_input(input), m_registrar(std::move(registrar)) {
    // No observers can exist yet, so loading tells nobody.
    load();
    std::weak_ptr<bool> alive = m_alive;
    m_layoutObserver = m_input.onKeyboardLayoutChange([this, alive] {
        if (alive.lock())
            keyboardLayoutChanged();
    });
}

ShortcutPreferences::~ShortcutPreferences() {
    *m_alive = false;
    // The observer and the key callbacks lead back into this object, so both are withdrawn while
    // the other members still exist.
    m_input.removeKeyboardLayoutObserver(m_layoutObserver);
    m_registrations.clear();
}

ShortcutPreferences::Registrar ShortcutPreferences::hotKeyRegistrar(Input& input) {
    // The returned function keeps a reference to the input, which must outlive it. The modifiers
    // are passed on as the chord's own mask, not translated here.
    return [&input](const ShortcutChord& chord, std::uint32_t id, std::function<void()> press) {
        return std::make_unique<HotKey>(input, chord.keyCode, chord.modifiers, id, std::move(press));
    };
}

// Actions are settled in the order of allShortcutActions and an earlier one keeps its chord. If
// pin is stored with the default of workFocus and workFocus has no entry, workFocus finds its
// candidate taken, falls back to the same chord and ends up off. Nothing is written back.
void ShortcutPreferences::load() {
    const std::map<std::string, StoredChoice> stored = decodeChoices(storedChoices(m_defaults));
    const std::string lang = language();
    auto takenByEarlier = [this](const ShortcutChord& chord) {
        for (const auto& [action, held] : m_choices)
            if (held == chord)
                return true;
        return false;
    };
    for (ShortcutAction action : allShortcutActions) {
        auto entry = stored.find(std::string(shortcutActionRawValue(action)));
        if (entry != stored.end() && !entry->second.enabled)
            continue;
        ShortcutChord candidate = defaultShortcutChord(action);
        if (entry != stored.end() && entry->second.chord)
            candidate = *entry->second.chord;
        if (ShortcutChord::validationError(candidate.keyCode, candidate.modifiers, lang) || takenByEarlier(candidate))
            candidate = defaultShortcutChord(action);
        // Tested again because the default just chosen may itself be taken.
        if (!takenByEarlier(candidate))
            m_choices[action] = candidate;
    }
}

void ShortcutPreferences::install(std::function<void()> pin, std::function<void()> workFocus,
                                  std::function<void()> quickPanel) {
    // The actions go in before any key is grabbed, so a press finds its action. Their presence
    // also tells setChord that install has run.
    m_actions[ShortcutAction::pin] = std::move(pin);
    m_actions[ShortcutAction::workFocus] = std::move(workFocus);
    m_actions[ShortcutAction::quickPanel] = std::move(quickPanel);
    for (ShortcutAction action : allShortcutActions) {
        // A working grab is kept, so a second install swaps the actions without grabbing the key
        // again.
        if (isSound(action))
            continue;
        auto chosen = m_choices.find(action);
        if (chosen == m_choices.end())
            continue;
        std::unique_ptr<ShortcutRegistration> registration = registerChord(chosen->second, action);
        if (registration->isRegistered()) {
            m_registrations[action] = std::move(registration);
            m_errors.erase(action);
        } else {
            // The choice stays in place after a refusal: displayText still shows the chord, while
            // isRegistered says false.
            m_errors[action] = registrationErrorText(registration->status(), language());
        }
    }
    changed();
}

std::optional<ShortcutChord> ShortcutPreferences::chord(ShortcutAction action) const {
    auto it = m_choices.find(action);
    return it == m_choices.end() ? std::nullopt : std::optional<ShortcutChord>(it->second);
}

std::string ShortcutPreferences::displayText(ShortcutAction action) const {
    const std::string lang = language();
    const std::optional<ShortcutChord> chosen = chord(action);
    if (!chosen)
        return isSpanish(lang) ? "Desactivado" : "Off";
    return ShortcutChord::displayString(chosen->keyCode, chosen->modifiers, m_input, lang);
}

bool ShortcutPreferences::isRegistered(ShortcutAction action) const { return isSound(action); }

std::optional<std::string> ShortcutPreferences::error(ShortcutAction action) const {
    auto it = m_errors.find(action);
    return it == m_errors.end() ? std::nullopt : std::optional<std::string>(it->second);
}

// Changes, or with no chord switches off, the shortcut of one action, and returns the error text
// or none. A refused chord leaves choice, grab and store as they were.
std::optional<std::string> ShortcutPreferences::setChord(const std::optional<ShortcutChord>& chord,
                                                         ShortcutAction action) {
    const std::string lang = language();
    if (!chord) {
        if (m_choices.count(action)) {
            // Dropping the registration before the commit means observers already find the action
            // without one.
            m_registrations.erase(action);
            commit(action, std::nullopt);
        } else {
            m_errors.erase(action);
            changed();
        }
        return std::nullopt;
    }
    if (auto invalid = ShortcutChord::validationError(chord->keyCode, chord->modifiers, lang))
        return fail(action, *invalid);
    for (const auto& [other, held] : m_choices)
        if (other != action && held == *chord)
            return fail(action, isSpanish(lang) ? "Ese atajo ya está asignado a otra acción de Nokto."
                                                : "That shortcut is already assigned to another Nokto action.");
    const bool installed = m_actions.count(action) > 0;
    // A chord that is chosen but not registered passes on to a new attempt, so setting the same
    // chord again serves as a retry.
    if (this->chord(action) == chord && (isSound(action) || !installed)) {
        m_errors.erase(action);
        changed();
        return std::nullopt;
    }
    if (installed) {
        // The new chord is grabbed while the old registration is still held, so a refusal costs
        // nothing; the assignment below lets go of the old one after success.
        std::unique_ptr<ShortcutRegistration> registration = registerChord(*chord, action);
        if (!registration->isRegistered())
            return fail(action, registrationErrorText(registration->status(), lang) + " " +
                                    (isSpanish(lang) ? "Tu asignación anterior no cambió."
                                                     : "Your previous assignment is unchanged."));
        m_registrations[action] = std::move(registration);
    } else {
        // Before install there is no action to run, so the chord is just stored and install grabs
        // it later.
        m_registrations.erase(action);
    }
    commit(action, chord);
    return std::nullopt;
}

void ShortcutPreferences::clearError(ShortcutAction action) {
    // The error of a chosen chord without a working grab still describes the present state and is
    // kept.
    if (m_choices.count(action) && !isSound(action))
        return;
    if (m_errors.erase(action))
        changed();
}

// A second caller replaces the first one's handler.
void ShortcutPreferences::beginRecording(RecordingOwner owner, RecordingHandler handler) {
    m_recordingOwner = owner;
    m_recordingHandler = std::move(handler);
}

void ShortcutPreferences::endRecording(RecordingOwner owner) {
    // If A begins and then B begins, a late end from A must not stop the recording of B.
    if (m_recordingOwner != owner)
        return;
    m_recordingOwner.reset();
    m_recordingHandler = nullptr;
}

void ShortcutPreferences::hotKeyFired(const ShortcutChord& chord, ShortcutAction action) {
    if (m_recordingHandler) {
        // The handler is copied because it may call endRecording, which clears the member while
        // the handler is still running. It returns true when it took the chord; otherwise the
        // action runs as usual.
        RecordingHandler handler = m_recordingHandler;
        if (handler(chord))
            return;
    }
    auto it = m_actions.find(action);
    if (it != m_actions.end() && it->second) {
        // Copied for the same reason: the action may lead to an install that replaces the stored
        // function.
        std::function<void()> run = it->second;
        run();
    }
}

// Chords name physical keys, so the grabs stay as they are; what changes is the key name in
// displayText, which observers have to read again.
void ShortcutPreferences::keyboardLayoutChanged() { changed(); }

SubscriptionId ShortcutPreferences::onChange(std::function<void()> observer) {
    // Ids come from a counter and not from the number of observers, so a removal does not make the
    // next id collide with one in use.
    m_observers.emplace(++m_lastObserver, std::move(observer));
    return m_lastObserver;
}

void ShortcutPreferences::removeObserver(SubscriptionId id) { m_observers.erase(id); }

std::uint32_t ShortcutPreferences::nextID() {
    // Refused attempts use up an id as well, and in setChord the new grab gets a different id from
    // the one it replaces. After the largest value the count goes on at 1000, not at zero.
    m_generation = m_generation == UINT32_MAX ? 1000 : m_generation + 1;
    return m_generation;
}

bool ShortcutPreferences::isSound(ShortcutAction action) const {
    auto it = m_registrations.find(action);
    return it != m_registrations.end() && it->second && it->second->isRegistered();
}

std::unique_ptr<ShortcutRegistration> ShortcutPreferences::registerChord(const ShortcutChord& chord,
                                                                         ShortcutAction action) {
    std::weak_ptr<bool> alive = m_alive;
    // The chord is copied into the callback, so a recording receives the chord of this grab even
    // if the choice has changed since.
    return m_registrar(chord, nextID(), [this, alive, chord, action] {
        if (alive.lock())
            hotKeyFired(chord, action);
    });
}

std::optional<std::string> ShortcutPreferences::fail(ShortcutAction action, std::string text) {
    // Set before the observers run, so they can already read the text through error.
    m_errors[action] = text;
    changed();
    return text;
}

void ShortcutPreferences::commit(ShortcutAction action, const std::optional<ShortcutChord>& chord) {
    if (chord)
        m_choices[action] = *chord;
    else
        m_choices.erase(action);
    m_errors.erase(action);
    // Saved before the observers are told, so one that reads the store finds the new choice.
    save();
    changed();
}

void ShortcutPreferences::save() {
    nlohmann::json json = nlohmann::json::object();
    for (ShortcutAction action : allShortcutActions) {
        // Actions that are off are written too, with enabled false and no chord; without an entry,
        // load would bring the default back. Chosen defaults are written as explicit chords, so
        // after the first save a new default no longer reaches those actions.
        nlohmann::json entry = {{"enabled", m_choices.count(action) > 0}};
        if (auto chosen = chord(action))
            entry["chord"] = {{"keyCode", chosen->keyCode}, {"modifiers", chosen->modifiers}};
        json[std::string(shortcutActionRawValue(action))] = entry;
    }
    const std::string text = json.dump();
    settings::customShortcuts.write(m_defaults, Value(Value::Data{std::vector<std::uint8_t>(text.begin(), text.end())}));
}

void ShortcutPreferences::changed() {
    // Raised before the calls, so observers see the new revision.
    ++m_revision;
    // The observers are copied because one of them may add or remove observers while it runs. One
    // removed during a round can still be called in that round.
    std::vector<std::function<void()>> observers;
    for (const auto& [id, observer] : m_observers)
        observers.push_back(observer);
    for (auto& observer : observers)
        observer();
}

} // namespace nokto
