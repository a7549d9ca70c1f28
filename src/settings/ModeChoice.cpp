/*
 * Decides which mode the home page shows, with its film and explanation, and how the page sets
 * cards and film. `ModeFacts::read` takes a snapshot of the stored choices, and the functions
 * below work on that alone. Film and explanation both go through `shownMode`, so they agree on the
 * mode.
 */
#include "settings/ModeChoice.h"

#include "common/SettingsTable.h"

#include <algorithm>

namespace nokto {

ModeFacts ModeFacts::read(const Defaults& defaults, bool workFocusOn) {
    ModeFacts facts;
    facts.workFocusOn = workFocusOn;
    facts.spotlight = settings::spotlight.read(defaults);
    facts.focusMode = settings::focusMode.read(defaults);
    // Any stored value but "hover" means click here, while on the next line any value but "click"
    // means pointing.
    facts.followOnHover = settings::followTrigger.read(defaults) == "hover";
    facts.customOnClick = settings::customTrigger.read(defaults) == "click";
    return facts;
}

// The order is the precedence: running Work Focus hides the stored choice, and if both flags are
// set Follow the mouse wins over Custom. Away is what remains when none is set.
ShownMode shownMode(const ModeFacts& facts) {
    if (facts.workFocusOn)
        return ShownMode::work;
    if (facts.spotlight)
        return ShownMode::follow;
    if (facts.focusMode)
        return ShownMode::custom;
    return ShownMode::away;
}

ModeFilmKind followFilm(const ModeFacts& facts) {
    return facts.followOnHover ? ModeFilmKind::follow : ModeFilmKind::followClick;
}

ModeFilmKind customFilm(const ModeFacts& facts) {
    return facts.customOnClick ? ModeFilmKind::customClick : ModeFilmKind::custom;
}

ModeFilmKind shownModeFilm(const ModeFacts& facts) {
    switch (shownMode(facts)) {
    case ShownMode::work: return ModeFilmKind::work;
    case ShownMode::follow: return followFilm(facts);
    case ShownMode::custom: return customFilm(facts);
    case ShownMode::away: break;
    }
    return ModeFilmKind::core;
}

std::string modeExplanation(const ModeFacts& facts) {
    switch (shownMode(facts)) {
    case ShownMode::work:
        return "Work Focus: the windows you work in stay lit and the rest goes black. Click the black to bring the "
               "window under it forward. Esc three times stops it.";
    case ShownMode::follow:
        if (facts.followOnHover)
            return "Follow the mouse: the video stays lit; the window under the mouse and the one you type in light "
                   "up, and start going dark 1.5 seconds after you leave. Esc three times comes back.";
        return "Follow the mouse: click a black window to light it. That first click only lights it; click again to "
               "use it. It starts going dark 1.5 seconds after the pointer leaves. Return during the fade to keep it "
               "lit. Esc three times comes back.";
    case ShownMode::custom:
        // The first piece is made a `std::string` because two literals cannot be joined with +.
        // The parentheses keep the choice of the middle sentence apart from the pieces around it.
        return std::string("Custom: choose Keep or Vanish for an app or one window. ") +
               "Vanished windows keep running. " +
               (facts.customOnClick ? "Click a vanished window to reveal it temporarily; that first click only reveals "
                                      "it. Click again to use it. "
                                    : "Point at a vanished window to reveal it temporarily. ") +
               "It starts going dark 1.5 seconds after the pointer leaves; return during the fade to keep it visible. " +
               "Press Esc three times quickly to see everything, or click Wake now.";
    case ShownMode::away: break;
    }
    return "Your chosen screens go dark after the time below. Move the mouse or type on a covered screen to wake Away "
           "mode.";
}

ExplainerLayout explainerLayout(double w, bool films, bool advanced, bool compactSidebar) {
    double a = w;
    // From 680 on the sidebar and one more point come off: 700 leaves 489 with the full sidebar,
    // 639 with the compact one. At 679 nothing is taken off.
    if (advanced && w >= 680)
        a = w - (compactSidebar ? 60 : 210) - 1;
    ExplainerLayout layout;
    // `a` is never larger than `w`, so the 560 bound decides. In the Advanced view with the full
    // sidebar, 679 is wide, 680 leaves 469 and is not, and 771 is wide again.
    layout.wide = films && w >= 520 && a >= 360 && a >= 560;
    if (layout.wide)
        layout.filmWidth = std::clamp(0.42 * a, 210.0, 272.0);
    return layout;
}

} // namespace nokto
