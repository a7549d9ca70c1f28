#pragma once

// The answers of the scene hooks shared by the scene engine's files: the hook's answer where one is set,
// else the controller's own state or a neutral value.
#include "app/Controller.h"

#include <functional>

namespace nokto::scenehook {

template <class R>
R ask(const std::function<R()>& hook, R fallback) {
    return hook ? hook() : fallback;
}

inline void run(const std::function<void()>& hook) {
    if (hook)
        hook();
}

// The black-out's own state answers where no hook stands in for it.
inline bool lockedOf(const Controller& c) { return ask(c.scene.hooks.screenLocked, c.blackout.screenLocked); }
inline bool asleepOf(const Controller& c) { return ask(c.scene.hooks.displaysAsleep, c.blackout.displaysAsleep); }
inline int sessionOf(const Controller& c) { return ask(c.scene.hooks.session, c.blackout.session); }
inline bool customOf(const Controller& c) { return ask(c.scene.hooks.customRunning, c.blackout.customRunning); }
inline bool workFocusOf(const Controller& c) { return ask(c.scene.hooks.workFocusOn, c.blackout.workFocus.on); }
inline bool focusExitsLiveOf(Controller& c) {
    return c.scene.hooks.focusExitsLive ? c.scene.hooks.focusExitsLive() : c.focusExitsLive();
}

// The black is shown but must not change now: the screen is locked, the displays sleep or it is see-through.
inline bool sceneHeld(const Controller& c) {
    const SceneHooks& h = c.scene.hooks;
    return ask(h.overlayShown, false) && (lockedOf(c) || asleepOf(c) || ask(h.overlaySeeThrough, false));
}

} // namespace nokto::scenehook
