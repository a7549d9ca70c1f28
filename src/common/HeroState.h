#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nokto {

// What the settings window's hero tells at a glance: ready to black out, black now, paused, or waiting for a
// permission. Here, below both, because the settings model decides it and the view kit's orb draws it.
enum class HeroState { ready, black, paused, permission };

// The tints of the hero, by name; the views turn them into colours of the night palette.
enum class HeroTint { mint, dimWhite, amber };

// Exactly "ready", "black", "paused" or "permission" (case-sensitive); anything else is no state.
std::optional<HeroState> heroStateFromRaw(std::string_view raw);
std::string_view rawValue(HeroState state);
// "Ready", "Black now", "Paused", "Needs permission" (English; shown as localisable keys).
std::string_view heroTitle(HeroState state);
HeroTint heroTint(HeroState state);

// The hero as the status refresh decides it: black while the black is up; otherwise, with the program
// enabled, ready when trusted and waiting for the permission when not; paused when disabled.
HeroState heroStateFor(bool isBlack, bool enabled, bool trusted);

} // namespace nokto
