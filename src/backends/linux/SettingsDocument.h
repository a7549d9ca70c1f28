#pragma once

#include "platform/Value.h"

#include <map>
#include <optional>
#include <string>

namespace nokto {

// What the program changed in the settings since its last write: a key with a value was set, a key without
// one was removed.
using SettingsChanges = std::map<std::string, std::optional<Value>>;

// The settings file's text and the values it holds: one JSON object from key to value, JSON's own types,
// data as `{"data": "<base64>"}`.
class SettingsDocument {
public:
    // Objects and arrays nest at most this deep, the outer object counted. A deeper text does not read at
    // all: a hostile file cannot exhaust the stack, and a deep value is never read cut short (and then
    // written back cut).
    static constexpr int maxDepth = 64;

    // What a text gave: its values, or why it does not read.
    struct Reading {
        std::optional<std::map<std::string, Value>> values;
        std::string reason; // "not a JSON object" or "nested deeper than 64 levels"
    };

    static Reading read(const std::string& text);
    // The text of exactly these values.
    static std::string write(const std::map<std::string, Value>& values);
    // `text` with `changes` applied and every other key kept as it stands there; none when `text` does not
    // read (nothing of it may then be written over).
    static std::optional<std::string> merge(const std::string& text, const SettingsChanges& changes);
};

} // namespace nokto
