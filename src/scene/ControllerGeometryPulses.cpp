// Geometry pulses: while windows move over the settled black, display-paced pulses follow them and
// maintain the scene, until they rest; a window of the program's own never touches the geometry.
#include "app/Controller.h"
#include "scene/SceneHookAnswers.h"

namespace nokto {

using namespace scenehook;

namespace {

// Starts, feeds and stops the pulses that follow windows in motion. A reported move that passes
// the filters becomes a touch, which updates the drag and then compares the uptime with
// scene.geometryMovingUntil, the deadline shared with the maintenance pass. Before the deadline it
// starts pulses; after it the pulses stop and the touch does the maintenance itself. Without a
// startPointerMotion hook, a pulse runs one drag-tracking transaction. A touch that finds the
// black hidden, see-through, locked or asleep stops the pulses and goes no further.
bool blackSettled(const Controller& c) {
    const SceneHooks& h = c.scene.hooks;
    return ask(h.overlayShown, false) && !ask(h.overlaySeeThrough, false) && !lockedOf(c) && !asleepOf(c);
}

} // namespace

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
    SceneHooks& h = scene.hooks;
    scene.geometryTouch = force;
    if (!blackSettled(*this)) {
        geometryMotion().stop();
        return;
    }
    // An open transaction's snapshot is reused. Otherwise one is opened without its own
    // maintenance pass, because the end of this method decides whether a pass is due.
    if (scene.geometrySnapshot)
        run(h.updateWindowDrag);
    else
        withWindowSceneUnmaintained([&] { run(h.updateWindowDrag); });
    if (h.pointerMotionTick)
        h.pointerMotionTick(m_platform.clock.now());

    const Seconds now = m_platform.clock.uptime();
    if (now < scene.geometryMovingUntil) {
        const bool highRate = ask(h.beginWindowDragTracking, false);
        std::weak_ptr<bool> alive = lifetime();
        GeometryMotionDriver& driver = geometryMotion();
        const bool started = driver.start(sceneCoveredScreens(), highRate, [alive, this](Seconds) {
            auto a = alive.lock();
            if (!a || !*a)
                return;
            // The lifetime flag has to be checked before this line, since a pulse can arrive after
            // the controller is gone and `this` would then dangle.
            SceneHooks& hooks = scene.hooks;
            if (hooks.startPointerMotion) {
                hooks.startPointerMotion();
                return;
            }
            // Until the modes drive the pulses themselves: follow the moving windows, stop once they rest.
            if (!blackSettled(*this) || m_platform.clock.uptime() >= scene.geometryMovingUntil) {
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
    // Outside a transaction the snapshot is empty, so the pass runs. Inside one it is skipped if
    // already done, unless forced.
    if (force || !scene.sceneMaintained || !scene.geometrySnapshot)
        maintainScene(force, false);
}

void Controller::appWindowMoved(std::uint32_t windowNumber) {
    const SceneHooks& h = scene.hooks;
    if (!blackSettled(*this))
        return;
    if (h.ownsWindow && h.ownsWindow(windowNumber))
        return;
    if (ask(h.customPickerShown, false))
        return;
    touchGeometry(false);
}

} // namespace nokto
