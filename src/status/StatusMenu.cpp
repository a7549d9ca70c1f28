// The status menu: its items in their fixed order for one state, and the pause line's "until" text.
#include "status/StatusMenu.h"

#include "common/Localization.h"

#include <cmath>
#include <ctime>

namespace nokto {

namespace {

// An item that runs one of the hub's commands; no command, no action.
MenuItem item(const std::string& title, const StatusMenuActions::Command& command) {
    MenuItem entry;
    entry.title = title;
    entry.action = command;
    return entry;
}

// Nothing here flips the tick: it mirrors the state passed in, so a changed setting shows with the
// next fill.
MenuItem checkedItem(const std::string& title, const StatusMenuActions::Command& command, bool checked) {
    MenuItem entry = item(title, command);
    entry.checked = checked;
    return entry;
}

// The minutes go into both the tag and the action. Two of the values are codes, not lengths: -1
// pauses until tomorrow, 0 until resumed.
MenuItem pauseItem(const std::string& title, int minutes, const StatusMenuActions& actions) {
    MenuItem entry;
    entry.title = title;
    entry.tag = minutes;
    // An empty command must not be wrapped: the lambda would count as an action, so the item would
    // look enabled and throw std::bad_function_call when run. The command is copied, so the action
    // does not depend on `actions` after the fill.
    if (actions.pauseFor)
        entry.action = [command = actions.pauseFor, minutes] { command(minutes); };
    return entry;
}

// The window id is fixed when the menu is filled, so a click applies to the window kept at that
// time, even if another one is kept by then. It may be none and is passed on as it is.
MenuItem keptItem(const std::string& title, const StatusMenuState& state,
                  const StatusMenuActions::WindowCommand& command) {
    MenuItem entry;
    entry.title = title;
    entry.windowID = state.autoKeptWindowID;
    if (command)
        entry.action = [command, window = state.autoKeptWindowID] { command(window); };
    return entry;
}

void addHeader(Menu& menu, const StatusMenuState& s, const StatusMenuActions& a, std::string_view lang) {
    // The empty braces are an empty command, which makes the status text a line without an action.
    menu.push_back(item(localized(s.statusText, lang), {}));
    // Custom and Work Focus need no accessibility here: only Follow and the video finder read other apps.
    if (!s.trusted && (s.spotlight || s.videoOnly))
        menu.push_back(item(localized("⚠︎ Needs accessibility – Allow…", lang), a.allowFromMenu));
    // At least one kind of alert is on past this test, so `parts` never ends up empty. With both
    // on and no light mode, the English line reads "Alerts: new messages, AI agents finishing".
    if (s.enabled && (s.wakeForMessages || s.wakeForAgents)) {
        const bool light = s.focusMode || s.spotlight || s.newsRevealsApp;
        std::string line = localized(light ? "Alerts light: " : "Alerts: ", lang);
        std::string parts;
        if (s.wakeForMessages)
            parts = localized("new messages", lang);
        // The comma goes in only after the messages text; with agents alone the list starts
        // without one.
        if (s.wakeForAgents)
            parts += (parts.empty() ? "" : ", ") + localized("AI agents finishing", lang);
        menu.push_back(item(line + parts, {}));
    }
    menu.push_back(MenuItem::separatorItem());
}

void addBlackOutItems(Menu& menu, const StatusMenuState& s, const StatusMenuActions& a, std::string_view lang) {
    // One place in the menu takes two forms: Resume runs the toggle directly, while Pause has no
    // action of its own and only opens its submenu.
    if (!s.enabled) {
        menu.push_back(item(localized("Resume", lang), a.toggleEnabled));
    } else {
        MenuItem pause = item(localized("Pause", lang), {});
        pause.submenu = {pauseItem(localized("For 15 minutes", lang), 15, a),
                         pauseItem(localized("For 1 hour", lang), 60, a),
                         pauseItem(localized("Until tomorrow", lang), -1, a),
                         pauseItem(localized("Until I resume", lang), 0, a)};
        menu.push_back(pause);
    }
    menu.push_back(item(localized("Black out now", lang), a.blackOutNow));
    // Paused, nothing is held awake: the ticked setting says it applies again once resumed.
    const bool heldLater = s.stayAwake && !s.enabled;
    menu.push_back(checkedItem(localized(heldLater ? "Stay awake (after you resume)" : "Stay awake", lang),
                               a.toggleStayAwake, s.stayAwake));
    // The optional decides whether the row exists, the command inside it whether the row has an
    // action. An optional that holds an empty command still gives a row, without an action.
    if (a.toggleAgentMode)
        menu.push_back(checkedItem(localized("Agent mode", lang), *a.toggleAgentMode, s.agentMode));
    // The name alone decides on these two rows; they appear even when no window id is known.
    if (s.autoKeptAppName) {
        menu.push_back(keptItem(localized("Black out this time", lang) + " (" + *s.autoKeptAppName + ")", s,
                                a.blackOutKeptOnce));
        menu.push_back(keptItem(localized("Always for ", lang) + *s.autoKeptAppName, s, a.blackOutKeptAlways));
    }
}

void addModeItems(Menu& menu, const StatusMenuState& s, const StatusMenuActions& a, std::string_view lang) {
    // The title is put together in English and then localized as a whole: with 12 minutes left,
    // the text looked up is "Stop Work Focus (12 min left)". The shortcut is added after the
    // lookup, so the user's choice of keys does not affect it.
    std::string workFocus = "Start Work Focus";
    if (s.workFocusOn) {
        workFocus = "Stop Work Focus";
        if (s.workFocusMinutesLeft)
            workFocus += " (" + std::to_string(*s.workFocusMinutesLeft) + " min left)";
    }
    menu.push_back(item(localized(workFocus, lang) + " (" + s.workFocusShortcut + ")", a.toggleWorkFocus));
    // Away has no flag of its own: it is ticked when focus, Work Focus and spotlight are all off.
    // Custom and Follow go by `activeMode` instead.
    menu.push_back(checkedItem(localized("Away", lang), a.chooseAway,
                               !s.focusMode && !s.workFocusOn && !s.spotlight));
    menu.push_back(checkedItem(localized("Custom", lang), a.toggleFocus, s.activeMode == VelmMode::custom));
    menu.push_back(checkedItem(localized("Follow the mouse", lang), a.toggleSpotlight,
                               s.activeMode == VelmMode::follow));
    menu.push_back(checkedItem(localized("Pin front window", lang) + " (" + s.pinShortcut + ")", a.togglePin,
                               s.frontWindowPinned));
    menu.push_back(item(localized("Choose what vanishes…", lang), a.showCustomPicker));
    menu.push_back(item(localized("Choose windows to keep lit…", lang), a.showPicker));
    if (s.hasPins)
        menu.push_back(item(localized("Unpin all", lang), a.unpinAll));
    menu.push_back(MenuItem::separatorItem());
}

void addApplicationItems(Menu& menu, const StatusMenuState& s, const StatusMenuActions& a, std::string_view lang) {
    menu.push_back(item(localized("Take a tour", lang), a.showOnboarding));
    // The version stands in the middle of the sentence, so both languages are written out here
    // instead of going through `localized`.
    if (s.updateVersion)
        menu.push_back(item(isSpanish(lang) ? "Actualizar a Nokto " + *s.updateVersion + " y reiniciar"
                                            : "Update to Nokto " + *s.updateVersion + " and relaunch",
                            a.installUpdate));
    // No shortcut beside it: the tray's menu has no keyboard focus to take one.
    menu.push_back(item(localized("Settings…", lang), a.showSettings));
    menu.push_back(item(localized("Check for updates…", lang), a.checkForUpdates));
    menu.push_back(item(localized("Quit Nokto", lang), a.quit));
}

std::tm localTime(WallTime moment) {
    // Rounds down before the cast, which alone would cut toward zero: -0.5 becomes -1, not 0.
    const auto seconds = static_cast<std::time_t>(std::floor(moment));
    std::tm parts{};
    // The result goes into a local struct, not a shared buffer, so pausedUntilText can hold two of
    // them side by side.
    localtime_r(&seconds, &parts);
    return parts;
}

} // namespace

std::string shortTimeText(WallTime moment, std::string_view language) {
    const std::tm t = localTime(moment);
    // Room for two digits and the terminating null; minutes run from 0 to 59, so 5 gives "05" and
    // nothing is cut off.
    char minutes[3];
    std::snprintf(minutes, sizeof minutes, "%02d", t.tm_min);
    if (isSpanish(language))
        return std::to_string(t.tm_hour) + ":" + minutes;
    // Hours 0 and 12 both show as 12: 00:05 becomes "12:05 AM", 12:05 "12:05 PM" and 18:30 "6:30
    // PM".
    const int hour = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    return std::to_string(hour) + ":" + minutes + (t.tm_hour < 12 ? " AM" : " PM");
}

void fillStatusMenu(Menu& menu, const StatusMenuState& state, const StatusMenuActions& actions,
                    std::string_view language) {
    // Without this, filling the same menu again would append a second set of items. The header and
    // the modes each end with a separator, so the order of the calls also sets where the groups
    // divide.
    menu.clear();
    addHeader(menu, state, actions, language);
    addBlackOutItems(menu, state, actions, language);
    addModeItems(menu, state, actions, language);
    addApplicationItems(menu, state, actions, language);
}

std::string pausedUntilText(std::optional<WallTime> end, WallTime now, std::string_view language) {
    if (!end)
        return "until you resume";
    const std::tm endDay = localTime(*end);
    const std::tm today = localTime(now);
    // Compares local calendar days, not elapsed hours: at 23:50, an end at 00:10 already counts as
    // another day. The year is needed too, since the day number repeats every year.
    const bool sameDay = endDay.tm_year == today.tm_year && endDay.tm_yday == today.tm_yday;
    return std::string("until ") + (sameDay ? "" : "tomorrow, ") + shortTimeText(*end, language);
}

} // namespace nokto
