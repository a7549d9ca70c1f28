#pragma once

#include "platform/Clock.h"
#include "common/WakeEffect.h"
#include "platform/Defaults.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace nokto {

// Typed readers of the settings. Every setting is read where it is used, on every use, so a change made by
// the settings window, an automation command or a script is seen by the very next read. A value that is
// absent or of the wrong type gives the setting's default; none of these reads fails or caches.

// --- Typed reads of one stored value, as the store converts them ----------------------------------------

// A stored Boolean, or a number that is exactly 0 or 1.
std::optional<bool> storedBoolean(const Defaults& defaults, const std::string& key);
// A number that is exactly a whole number.
std::optional<std::int64_t> storedWholeNumber(const Defaults& defaults, const std::string& key);
// Any number.
std::optional<double> storedFloat(const Defaults& defaults, const std::string& key);
// Stored text, or the decimal text of a stored number.
std::optional<std::string> storedText(const Defaults& defaults, const std::string& key);
// The store's lenient floating read: numbers, Booleans as 1 or 0, number text; 0 for anything else.
double storedFloatOrZero(const Defaults& defaults, const std::string& key);

// --- Settings ---------------------------------------------------------------------------------------------

bool storedBoolOrTrue(const Defaults& defaults, const std::string& key);
bool storedBool(const Defaults& defaults, const std::string& key);
// "focusMode" or "spotlight".
bool modeSwitch(const Defaults& defaults, const std::string& key);
bool effectiveVideoOnly(const Defaults& defaults);
// "restBrowserBars", "centerVideo" or "allFloating".
bool videoOption(const Defaults& defaults, const std::string& key);
// "wakeForMessages", "wakeForAgents" or "allMedia".
bool wakeOption(const Defaults& defaults, const std::string& key);
bool effectiveShowKeptWindowPill(const Defaults& defaults);
// True when a click lights the window under the pointer, false when hovering does.
bool followOnClick(const Defaults& defaults);
// "video", "videoChat" or "whole" as its users know them; returned as stored.
std::string effectiveStreamLayout(const Defaults& defaults);

// Whether the user asked the desktop for less motion.
enum class MotionPreference { full, reduced };
MotionPreference motionPreference(const Workspace& workspace);

// The going-dark and wake effect: the effect under trial while one runs, else the stored one (fade for a
// text that names no effect); with reduced motion every effect but instant becomes fade.
WakeEffect effectiveWakeEffect(const Defaults& defaults, std::optional<WakeEffect> trialWakeEffect,
                               MotionPreference motion);

// Length of the going-dark and wake effects. A length outside 0 to 10 s (negative, not finite or absurd)
// gives the default: an effect that never ends would hold the black forever.
inline constexpr double maxEffectSeconds = 10.0;
double effectiveEffectSeconds(const Defaults& defaults);
// Seconds without input before the automatic black-out. Less than 1 s gives the default, since a delay of
// zero would black out again the moment the user wakes the screens.
std::int64_t effectiveIdleSeconds(const Defaults& defaults);
// Minutes that media keeps the screens awake; -1 means no limit.
std::int64_t effectiveMediaAwakeMinutes(const Defaults& defaults);
// Effect frame-rate choice; 0 means the screen's own rate.
std::int64_t frameRateSetting(const Defaults& defaults);
// Pixel budget of one GPU effect surface, never below 262,144.
double effectiveFXGPUMaxPixels(const Defaults& defaults);
// Darkness of the Work Focus black: 1.0, 0.75 or 0.5.
double effectiveWorkFocusShade(const Defaults& defaults);
// Minutes of the Work Focus timer: 0 (no timer), 25, 50 or 90.
std::int64_t effectiveWorkFocusMinutes(const Defaults& defaults);

// A line list: one entry per line feed, empty lines dropped, entries not trimmed.
std::set<std::string> storedStringSet(const Defaults& defaults, const std::string& key);

// --- Rested time ------------------------------------------------------------------------------------------

// "yyyy-MM-dd" of the date in the user's time zone.
std::string restedDayKey(WallTime date);
// Seconds rested today. A stored value that is not finite or lies outside 0 to 90,000 s (a day of 25 hours)
// reads as 0, so a damaged store cannot show an absurd figure.
inline constexpr double maxRestedSecondsToday = 90000.0;
double restedSecondsToday(const Defaults& defaults, WallTime now);
// Seconds rested in all; negative gives 0, and so does a value that is not finite or above 10,000,000,000 s.
inline constexpr double maxRestedTotalSeconds = 1e10;
double restedTotalSeconds(const Defaults& defaults);

// --- Duration texts ---------------------------------------------------------------------------------------

// "45 s", "12 min", "2 h 5 min" (whole part of the seconds).
std::string shortDurationText(Seconds seconds);
// "0s", "45s", "12m", "3h", "3h 20m", "2d", "2d 5h" (seconds rounded).
std::string compactDurationText(Seconds seconds);

// --- Writer -----------------------------------------------------------------------------------------------

// Writes workFocusEndsAt: the end's seconds since 1970, or the whole number 0 for no end (the key stays).
void storeWorkFocusEndsAt(Defaults& defaults, std::optional<WallTime> end);

} // namespace nokto
