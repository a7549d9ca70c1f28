/*
 * Gives each shortcut action its stored name, its title and its default chord, which
 * ShortcutPreferences uses for saving, loading and falling back.
 */
#include "status/ShortcutAction.h"

#include "common/Localization.h"

namespace nokto {

namespace {

constexpr std::uint32_t controlOptionCommand = ChordModifier::control | ChordModifier::option | ChordModifier::command;

} // namespace

// These names are the keys of the stored map; with a changed name, load would miss the saved entry
// and take the default.
std::string_view shortcutActionRawValue(ShortcutAction action) {
    switch (action) {
    case ShortcutAction::pin:
        return "pin";
    case ShortcutAction::workFocus:
        return "workFocus";
    case ShortcutAction::quickPanel:
        return "quickPanel";
    }
    return "pin";
}

std::string shortcutActionTitle(ShortcutAction action, std::string_view language) {
    const bool spanish = isSpanish(language);
    switch (action) {
    case ShortcutAction::pin:
        return spanish ? "Fijar ventana frontal" : "Pin front window";
    case ShortcutAction::workFocus:
        return "Work Focus";
    case ShortcutAction::quickPanel:
        return spanish ? "Abrir panel rápido" : "Open quick panel";
    }
    return {};
}

// The defaults differ from one another and pass validationError, which load relies on when it
// falls back to one without checking it again.
ShortcutChord defaultShortcutChord(ShortcutAction action) {
    switch (action) {
    case ShortcutAction::pin:
        return {35, controlOptionCommand};
    case ShortcutAction::workFocus:
        return {3, controlOptionCommand};
    case ShortcutAction::quickPanel:
        return {31, controlOptionCommand};
    }
    return {};
}

} // namespace nokto
