/*
 * Keeps the raw name, title and tint of the hero states in one constant table, read by position
 * from a state and by search from a raw name, and picks a state from three flags.
 */
#include "common/HeroState.h"

#include <array>

namespace nokto {

namespace {

struct HeroRow {
    HeroState state;
    std::string_view raw;
    std::string_view title;
    HeroTint tint;
};

constexpr std::array<HeroRow, 4> heroRows{{
    {HeroState::ready, "ready", "Ready", HeroTint::mint},
    {HeroState::black, "black", "Black now", HeroTint::mint},
    {HeroState::paused, "paused", "Paused", HeroTint::dimWhite},
    {HeroState::permission, "permission", "Needs permission", HeroTint::amber},
}};

// The enumerator's value is the row index, so the rows must stand in the order of HeroState's
// enumerators; paused, value 2, reads the third row.
const HeroRow& rowOf(HeroState state) { return heroRows[static_cast<std::size_t>(state)]; }

} // namespace

std::optional<HeroState> heroStateFromRaw(std::string_view raw) {
    for (const HeroRow& row : heroRows)
        if (row.raw == raw)
            return row.state;
    return std::nullopt;
}

std::string_view rawValue(HeroState state) { return rowOf(state).raw; }
std::string_view heroTitle(HeroState state) { return rowOf(state).title; }
HeroTint heroTint(HeroState state) { return rowOf(state).tint; }

HeroState heroStateFor(bool isBlack, bool enabled, bool trusted) {
    // Tested first, so the black shows even when the program is disabled.
    if (isBlack)
        return HeroState::black;
    if (!enabled)
        return HeroState::paused;
    return trusted ? HeroState::ready : HeroState::permission;
}

} // namespace nokto
