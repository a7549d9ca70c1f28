// Geometry pulses: while windows move over the settled black, display-paced pulses follow them and
// maintain the scene, until they rest; a window of the program's own never touches the geometry.
#include "hub/Controller.h"

#include "modes/Modes.h"
#include "overlay/BlackOverlay.h"
#include "settings/AppWindows.h"

namespace nokto {

bool Controller::blackSettled() const {
    return blackOverlay().isShown() && !blackOverlay().seeThrough() && !blackout.screenLocked &&
           !blackout.displaysAsleep;
}

GeometryMotionDriver& Controller::geometryMotion() {
    if (!scene.geometryMotion.isConfigured()) {
        RunLoop& loop = m_platform.runLoop;
        Clock& clock = m_platform.clock;
        scene.geometryMotion.configure([&clock] { return clock.uptime(); },
                                       [&loop](const ScreenInfo& screen, std::function<void(Seconds)> pulse) {
                                           return std::make_unique<FrameSourceLink>(
                                               loop, maximumFramesPerSecond(screen), std::move(pulse));
                                       });
    }
    return scene.geometryMotion;
}

void Controller::touchGeometry(bool force) {
    scene.geometryTouch = force;
    if (!blackSettled()) {
        geometryMotion().stop();
        return;
    }
    if (scene.geometrySnapshot)
        modes().updateWindowDrag();
    else
        withWindowSceneUnmaintained([&] { modes().updateWindowDrag(); });
    modes().pointerMotionTick(m_platform.clock.now());

    const Seconds now = m_platform.clock.uptime();
    if (now < scene.geometryMovingUntil) {
        const bool highRate = modes().beginWindowDragTracking();
        std::weak_ptr<bool> alive = lifetime();
        GeometryMotionDriver& driver = geometryMotion();
        const bool started = driver.start(sceneCoveredScreens(), highRate, [alive, this](Seconds) {
            auto a = alive.lock();
            if (!a || !*a)
                return;
            // The modes drive the pulses while the pointer moves something; otherwise they follow the moving
            // windows and stop once these rest.
            if (modes().startPointerMotion())
                return;
            if (!blackSettled() || m_platform.clock.uptime() >= scene.geometryMovingUntil) {
                geometryMotion().stop();
                return;
            }
            withWindowSceneForDragTracking();
        }, now);
        if (!started && driver.link() && driver.lastPulse() && now - *driver.lastPulse() < 0.1)
            return; // the running pulses do the maintenance
    } else {
        geometryMotion().stop();
    }
    if (force || !scene.sceneMaintained || !scene.geometrySnapshot)
        maintainScene(force, false);
}

void Controller::appWindowMoved(std::uint32_t windowNumber) {
    if (!blackSettled())
        return;
    if (blackOverlay().ownsWindow(windowNumber))
        return;
    if (appWindows().customPickerShown())
        return;
    touchGeometry(false);
}

} // namespace nokto
