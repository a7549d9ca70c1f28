#pragma once

#include "common/SettingKinds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace nokto::settings {

// Validation rules of the table: each turns a readable stored value into the one used.
namespace rule {

// Below the least allowed value: the default.
template <auto least>
constexpr decltype(least) defaultBelow(decltype(least) stored, decltype(least) fallback) {
    return stored < least ? fallback : stored;
}

// Below the least allowed value: the least one.
template <auto least>
constexpr decltype(least) atLeast(decltype(least) stored, decltype(least)) {
    return std::max(stored, least);
}

// Below the least allowed value: the default; above the most: the most.
template <auto least, decltype(least) most>
constexpr decltype(least) defaultBelowAtMost(decltype(least) stored, decltype(least) fallback) {
    return stored < least ? fallback : std::min(stored, most);
}

// Only the listed values; anything else gives the default.
template <auto first, decltype(first)... others>
constexpr decltype(first) oneOf(decltype(first) stored, decltype(first) fallback) {
    return stored == first || ((stored == others) || ...) ? stored : fallback;
}

// The rules of real numbers take their bounds as arguments (each entry wraps one in a lambda): clang 14, which
// builds the fuzz targets, takes no real numbers as template arguments.

// Outside the range, or not finite: the default.
inline double defaultOutside(double stored, double fallback, double least, double most) {
    return std::isfinite(stored) && stored >= least && stored <= most ? stored : fallback;
}

// Pulled into the range; not finite gives the default.
inline double clampedInto(double stored, double fallback, double least, double most) {
    return std::isfinite(stored) ? std::clamp(stored, least, most) : fallback;
}

} // namespace rule

// Every stored value of the program: its key as stored, its kind, default and validation. No code reads or
// writes the store by a key of its own. No default is registered in the store: an absent value reads as
// the default given here on each read.

// --- The switch, the modes and staying awake -----------------------------------------------------------
inline constexpr BoolSetting enabled{"enabled", true};
// Seconds since 1970 when a pause ends, 0 when none is set.
inline constexpr DateSetting pausedUntil{"pausedUntil"};
inline constexpr BoolSetting spotlight{"spotlight", false};
inline constexpr BoolSetting focusMode{"focusMode", false};
// "click" or "hover": what lights the window under the pointer while following.
inline constexpr TextSetting followTrigger{"followTrigger", "click"};
// Custom mode: its Keep and Vanish marks (a JSON array stored as data), whether unmarked windows go dark,
// the one-time migration from the old pinned-window setup, and what reveals a vanished window ("click", else
// pointing at it). A stored marks value that cannot be read at all is kept aside before it is overwritten.
inline constexpr StructuredSetting customMarks{"customMarks"};
inline constexpr StructuredSetting customMarksUnreadable{"customMarksUnreadable"};
inline constexpr BoolSetting customRestDark{"customRestDark", false};
inline constexpr BoolSetting customMigratedV1{"customMigratedV1", false};
inline constexpr TextSetting customTrigger{"customTrigger", "hover"};
inline constexpr BoolSetting stayAwake{"stayAwake", true};
// Minutes that media keeps the screens awake; -1 means no limit.
inline constexpr WholeNumberSetting mediaAwakeMinutes{"mediaAwakeMinutes", -1};
inline constexpr BoolSetting agentMode{"agentMode", false};

// --- Going dark ------------------------------------------------------------------------------------------
// Seconds without input before the automatic black-out. Less than 1 s gives the default, since a delay of
// zero would black out again the moment the user wakes the screens; more than 7 days counts as 7 days, so
// every reader's arithmetic stays in range.
inline constexpr std::int64_t maxIdleSeconds = 7 * 24 * 3600;
inline constexpr WholeNumberSetting idleSeconds{"idleSeconds", 300,
                                                rule::defaultBelowAtMost<std::int64_t{1}, maxIdleSeconds>};
// The going-dark and wake effect by its stored name; a text that names no effect means fade.
inline constexpr TextSetting wakeEffect{"wakeEffect", "fade"};
// Length of the going-dark and wake effects. A length outside 0 to 10 s (negative, not finite or absurd)
// gives the default: an effect that never ends would hold the black forever.
inline constexpr double maxEffectSeconds = 10.0;
inline constexpr FloatSetting effectSeconds{"effectSeconds", 0.4, [](double stored, double fallback) {
    return rule::defaultOutside(stored, fallback, 0.0, maxEffectSeconds);
}};
// Effect frame-rate choice; 0 means the screen's own rate.
inline constexpr WholeNumberSetting frameRate{"frameRate", 0};
// Pixel budget of one GPU effect surface, never below 262,144.
inline constexpr WholeNumberSetting fxGPUMaxPixels{"fxGPUMaxPixels", 4194304,
                                                   rule::atLeast<std::int64_t{262144}>};
// Longest side of one GPU effect surface; 0 or less gives the default, since a surface needs a side.
inline constexpr WholeNumberSetting fxGPUMaxSide{"fxGPUMaxSide", 5120, rule::defaultBelow<std::int64_t{1}>};
// Longest side of the bitmap an effect view draws into; never below 1, so there is always one to draw into.
inline constexpr WholeNumberSetting fxMaxSide{"fxMaxSide", 1024, rule::atLeast<std::int64_t{1}>};
inline constexpr BoolSetting videoControlsStayDark{"videoControlsStayDark", true};
inline constexpr BoolSetting keepActiveWhileDictating{"keepActiveWhileDictating", true};
// Minutes the microphone may stay open without a break and still count as dictation, pulled into 0.5 to 60.
inline constexpr FloatSetting dictationMaxMinutes{"dictationMaxMinutes", 3.0, [](double stored, double fallback) {
    return rule::clampedInto(stored, fallback, 0.5, 60.0);
}};
// Seconds a window stays lit after the last poll that saw dictation.
inline constexpr WholeNumberSetting dictationLitSeconds{"dictationLitSeconds", 30};
inline constexpr BoolSetting openSettingsOnEscExit{"openSettingsOnEscExit", true};

// --- Work Focus ------------------------------------------------------------------------------------------
// Darkness of the Work Focus black: 1.0, 0.75 or 0.5.
inline constexpr FloatSetting workFocusShade{"workFocusShade", 1.0, [](double stored, double fallback) {
    return stored == 0.5 || stored == 0.75 ? stored : fallback;
}};
// Minutes of the Work Focus timer: 0 (no timer), 25, 50 or 90.
inline constexpr WholeNumberSetting workFocusMinutes{
    "workFocusMinutes", 0, rule::oneOf<std::int64_t{25}, std::int64_t{50}, std::int64_t{90}>};
// A Work Focus session that a restart resumes: whether one runs, when it started and when it ends.
inline constexpr BoolSetting workFocusActive{"workFocusActive", false};
inline constexpr FloatSetting workFocusStartedAt{"workFocusStartedAt", 0.0};
inline constexpr DateSetting workFocusEndsAt{"workFocusEndsAt"};
// How many recently used windows a Work Focus keeps lit: 1 keeps only the one in use, more keep two.
inline constexpr WholeNumberSetting workFocusKeep{"workFocusKeep", 2};

// --- Screens ---------------------------------------------------------------------------------------------
// Keys of the screens left uncovered, and of those covered although a broader key leaves them uncovered.
inline constexpr LineListSetting monitorsOff{"monitorsOff"};
inline constexpr LineListSetting monitorsOn{"monitorsOn"};
inline constexpr TextSetting mainScreen{"mainScreen", ""};
// The user's names for screens, an object from screen key to name.
inline constexpr StructuredSetting displayAliases{"displayAliases"};

// --- What stays lit --------------------------------------------------------------------------------------
inline constexpr BoolSetting videoOnly{"videoOnly", true};
// "video", "videoChat" or "whole" as its users know them.
inline constexpr TextSetting streamLayout{"streamLayout", "video"};
inline constexpr BoolSetting centerVideo{"centerVideo", false};
inline constexpr BoolSetting restBrowserBars{"restBrowserBars", false};
inline constexpr BoolSetting allFloating{"allFloating", false};
inline constexpr BoolSetting allMedia{"allMedia", false};
inline constexpr BoolSetting keepLastUsed{"keepLastUsed", false};
inline constexpr BoolSetting keepCallsLit{"keepCallsLit", false};
inline constexpr BoolSetting showKeptWindowPill{"showKeptWindowPill", false};
inline constexpr LineListSetting alwaysLitApps{"alwaysLitApps"};
inline constexpr LineListSetting neverKeepLitApps{"neverKeepLitApps"};
// The windows the user pinned, as an array of picks.
inline constexpr StructuredSetting pinMemory{"pinMemory"};

// --- Video search --------------------------------------------------------------------------------------
// Arrays of texts that override the built-in word lists of the video and chat search; no settings page.
inline constexpr StructuredSetting videoMatch{"videoMatch"};
inline constexpr StructuredSetting playerMatch{"playerMatch"};
inline constexpr StructuredSetting chatMatch{"chatMatch"};
inline constexpr StructuredSetting chatSite{"chatSite"};

// --- Waking for news -------------------------------------------------------------------------------------
inline constexpr BoolSetting wakeForMessages{"wakeForMessages", false};
inline constexpr BoolSetting wakeForAgents{"wakeForAgents", false};
// News light only the app's window, not its whole screen.
inline constexpr BoolSetting newsRevealsApp{"newsRevealsApp", true};
// The apps watched for messages and for agents. While never written the built-in lists apply; an empty
// text watches no app.
inline constexpr LineListSetting messageApps{"messageApps"};
inline constexpr LineListSetting agentApps{"agentApps"};

// --- Busy apps and agents ------------------------------------------------------------------------------
// Mean CPU percent of one core at which an app, an agent app and an agent command under an app count as busy.
inline constexpr FloatSetting busyPercent{"busyPercent", 15.0};
inline constexpr FloatSetting agentBusyPercent{"agentBusyPercent", 8.0};
inline constexpr FloatSetting agentWorkerBusyPercent{"agentWorkerBusyPercent", 3.5};

// --- Rested time -----------------------------------------------------------------------------------------
// "yyyy-MM-dd" of the day the figure below counts.
inline constexpr TextSetting restedDay{"restedDay", ""};
// Seconds rested that day. A value that is not finite or lies outside 0 to 90,000 s (a day of 25 hours)
// reads as 0, so a damaged store cannot show an absurd figure.
inline constexpr double maxRestedSecondsToday = 90000.0;
inline constexpr LenientNumberSetting restedSeconds{"restedSeconds", [](double stored, double fallback) {
    return rule::defaultOutside(stored, fallback, 0.0, maxRestedSecondsToday);
}};
// "yyyy-MM-dd" of the day counting began; written once, by the first recorded rest.
inline constexpr TextSetting restedSince{"restedSince", ""};
// Seconds rested in all; outside 0 to 10,000,000,000 s, or not finite, reads as 0.
inline constexpr double maxRestedTotalSeconds = 1e10;
inline constexpr LenientNumberSetting restedTotalSeconds{"restedTotalSeconds", [](double stored, double fallback) {
    return rule::defaultOutside(stored, fallback, 0.0, maxRestedTotalSeconds);
}};

// --- The application -------------------------------------------------------------------------------------
inline constexpr BoolSetting onboarded{"onboarded", false};
inline constexpr BoolSetting allowURLAutomation{"allowURLAutomation", false};
inline constexpr BoolSetting moveToApplicationsOffered{"moveToApplicationsOffered", false};
// The settings window's zoom, pulled into 0.85 to 1.5; 1 when absent or not finite.
inline constexpr FloatSetting settingsZoom{"settingsZoom", 1.0, [](double stored, double fallback) {
    return rule::clampedInto(stored, fallback, 0.85, 1.5);
}};
// The settings window's layout: Advanced (sidebar, wide window) or Essentials; the sidebar's compact form.
inline constexpr BoolSetting settingsAdvanced{"settingsAdvanced", false};
inline constexpr BoolSetting sidebarCompact{"sidebarCompact", false};
// Set once the outdated default app lists of older versions have been replaced.
inline constexpr BoolSetting alertAppsMigratedV1{"alertAppsMigratedV1", false};

// --- The status item and shortcuts ----------------------------------------------------------------------
inline constexpr BoolSetting showMenuIcon{"showMenuIcon", true};
// The chosen global shortcuts: JSON data from action name to {"enabled", "chord"}.
inline constexpr StructuredSetting customShortcuts{"nokto.customShortcuts.v1"};

// --- The star-field sky ----------------------------------------------------------------------------------
// The sky's animation rate; a rate outside 1 to 240 a second, or not finite, reads as 0: none stored.
inline constexpr FloatSetting skyDriftFPS{"skyDriftFPS", 0.0, [](double stored, double fallback) {
    return rule::defaultOutside(stored, fallback, 1.0, 240.0);
}};
// Twinkle groups of each depth; more than 1 means two.
inline constexpr WholeNumberSetting skyTwinkleGroups{"skyTwinkleGroups", 1};

// --- The settings window's motion -----------------------------------------------------------------------
// Whether the mode films and effect previews are shown and play.
inline constexpr BoolSetting settingsFilms{"settingsFilms", true};
// Calm motion of the settings window's visuals: nothing plays by itself.
inline constexpr BoolSetting settingsMinimal{"settingsMinimal", false};

// Every key above, once each.
inline constexpr std::array allKeys = {
    enabled.key(),          pausedUntil.key(),        spotlight.key(),           focusMode.key(),
    followTrigger.key(),    stayAwake.key(),          mediaAwakeMinutes.key(),   agentMode.key(),
    idleSeconds.key(),      wakeEffect.key(),         effectSeconds.key(),       frameRate.key(),
    fxGPUMaxPixels.key(),   fxGPUMaxSide.key(),       fxMaxSide.key(),           videoControlsStayDark.key(),
    keepActiveWhileDictating.key(), openSettingsOnEscExit.key(), workFocusShade.key(), workFocusMinutes.key(),
    workFocusActive.key(),  workFocusStartedAt.key(), workFocusEndsAt.key(),     monitorsOff.key(),
    monitorsOn.key(),       mainScreen.key(),         displayAliases.key(),      videoOnly.key(),
    streamLayout.key(),     centerVideo.key(),        restBrowserBars.key(),     allFloating.key(),
    allMedia.key(),         keepLastUsed.key(),       keepCallsLit.key(),        showKeptWindowPill.key(),
    alwaysLitApps.key(),    neverKeepLitApps.key(),   pinMemory.key(),           wakeForMessages.key(),
    wakeForAgents.key(),    messageApps.key(),        agentApps.key(),           restedDay.key(),
    restedSeconds.key(),    restedTotalSeconds.key(), restedSince.key(),       onboarded.key(),           allowURLAutomation.key(),
    moveToApplicationsOffered.key(), settingsZoom.key(), alertAppsMigratedV1.key(),
    settingsAdvanced.key(),  sidebarCompact.key(),
    busyPercent.key(),      agentBusyPercent.key(),   agentWorkerBusyPercent.key(),
    dictationMaxMinutes.key(), dictationLitSeconds.key(),
    showMenuIcon.key(),     newsRevealsApp.key(),     customShortcuts.key(),
    skyDriftFPS.key(),      skyTwinkleGroups.key(),
    videoMatch.key(),       playerMatch.key(),        chatMatch.key(),           chatSite.key(),
    customMarks.key(),      customMarksUnreadable.key(), customRestDark.key(),  customMigratedV1.key(),
    customTrigger.key(),    workFocusKeep.key(),
    settingsFilms.key(),    settingsMinimal.key(),
};

} // namespace nokto::settings
