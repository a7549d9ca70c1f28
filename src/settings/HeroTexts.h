#pragma once

#include "common/HeroState.h"
#include "platform/Clock.h"

#include <optional>
#include <string>

namespace nokto {

// What the hero's subtitle is made of, read at one moment.
struct HeroSubtitleFacts {
    HeroState hero = HeroState::ready;
    long long idleSeconds = 300;
    std::optional<std::string> focusPausedNotice;
    std::string wakeGuidance;
    bool videoMissing = false;
    bool videoPageLit = false;
    bool enabled = true;
    WallTime pausedUntil = 0; // seconds since 1970; 0 or less: until the user resumes
    WallTime now = 0;
};

// "Resting", "Paused", "No screen chosen", "Protecting 2 screens" (Spanish "Protegiendo 2 pantallas").
std::string heroStatusTitle(HeroState hero, std::size_t coveredScreens, const std::string& language);

// The line under the hero's title, in the language (a line feed between its sentences).
std::string heroSubtitle(const HeroSubtitleFacts& facts, const std::string& language);

} // namespace nokto
