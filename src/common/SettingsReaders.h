#pragma once

#include "platform/Clock.h"
#include "common/SettingsTable.h"
#include "common/WakeEffect.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nokto {

// Readers derived from the settings table: each combines entries or turns a stored value into what its
// users work with. Like the table, they read the store on every call and cache nothing.

bool effectiveVideoOnly(const Defaults& defaults);
// Whether what the person chose reads other apps' element trees, the one thing that needs the desktop's
// accessibility here: Follow the mouse, and the video finder when only the video stays lit. Custom, Work
// Focus and the keys read the window list and the keyboard, which need no accessibility.
bool readsOtherAppsElements(const Defaults& defaults);
bool effectiveShowKeptWindowPill(const Defaults& defaults);
// True when a click lights the window under the pointer, false when hovering does.
bool followOnClick(const Defaults& defaults);
// "video", "videoChat" or "whole" as its users know them; returned as stored.
std::string effectiveStreamLayout(const Defaults& defaults);

// Whether the user asked the desktop for less motion.
enum class MotionPreference { full, reduced };
MotionPreference motionPreference(const Appearance& appearance);

// The going-dark and wake effect: the effect under trial while one runs, else the stored one (fade for a
// text that names no effect); with reduced motion every effect but instant becomes fade.
// The wake effect the settings name ("wakeEffect"); the fade where they name none or one unknown.
WakeEffect storedWakeEffect(const Defaults& defaults);
WakeEffect effectiveWakeEffect(const Defaults& defaults, std::optional<WakeEffect> trialWakeEffect,
                               MotionPreference motion);

// Pixel budget of one GPU effect surface, never below 262,144.
double effectiveFXGPUMaxPixels(const Defaults& defaults);

// --- Rested time ------------------------------------------------------------------------------------------

// "yyyy-MM-dd" of the date in the user's time zone.
std::string restedDayKey(WallTime date);
// Seconds rested today: the stored figure while it counts today, else 0.
double restedSecondsToday(const Defaults& defaults, WallTime now);
// Seconds rested in all; a store written before the total was kept holds only the day's figure.
double restedTotalSeconds(const Defaults& defaults);

// --- Duration texts ---------------------------------------------------------------------------------------

// "45 s", "12 min", "2 h 5 min" (whole part of the seconds).
std::string shortDurationText(Seconds seconds);
// "0s", "45s", "12m", "3h", "3h 20m", "2d", "2d 5h" (seconds rounded).
std::string compactDurationText(Seconds seconds);

} // namespace nokto
