/*
 * Joins the separate simulated parts into one desktop and turns pointer and key actions into
 * events for them. A press is hit-tested once and its target remembered; drags and the release
 * follow that target, while free moves are hit-tested afresh. Each event goes to the input
 * monitors first and then, when a panel is the target, to that panel's mouse handler. Other apps'
 * windows get no direct delivery, only raising and activation on the press.
 */
#include "backends/sim/SimDesktop.h"

namespace nokto {

namespace {

// Buttons from 2 up share the "other" types. A kind that is neither down nor dragged comes out as
// up, so this is meant for those three kinds only: button 1 with `dragged` gives
// `rightMouseDragged`.
InputEventType buttonEventType(int button, MouseEventKind kind) {
    const bool down = kind == MouseEventKind::down;
    const bool dragged = kind == MouseEventKind::dragged;
    switch (button) {
    case 0:
        return dragged ? InputEventType::leftMouseDragged : down ? InputEventType::leftMouseDown : InputEventType::leftMouseUp;
    case 1:
        return dragged ? InputEventType::rightMouseDragged
                       : down ? InputEventType::rightMouseDown : InputEventType::rightMouseUp;
    default:
        return dragged ? InputEventType::otherMouseDragged
                       : down ? InputEventType::otherMouseDown : InputEventType::otherMouseUp;
    }
}

} // namespace

SimDesktop::SimDesktop()
    : m_screens(m_runLoop), m_workspace(m_runLoop),
      m_windows(m_runLoop, m_screens, [this] { return m_workspace.ownPid(); }), m_input(m_runLoop),
      m_defaults(m_runLoop), m_notifications(m_runLoop),
      m_settingsWindowHost(m_windows, m_screens, [this] { return m_workspace.ownPid(); }),
      m_windowPickerPanel(m_windows, m_screens, [this] { return m_workspace.ownPid(); }) {
    // Done in the body because it needs the paths and the clock, which are members themselves. The
    // functions given to the window parts ask for the pid when called, not at construction.
    m_workspace.setOwnApp({m_workspace.ownPid(), "local.umbrafold", "Nokto", m_paths.executable(), m_runLoop.now(),
                           ActivationPolicy::accessory});
}

Platform SimDesktop::platform() {
    // The order must match the fields of `Platform`. The run loop and the window server each fill
    // two places in a row.
    return Platform{m_runLoop, m_runLoop, m_screens,  m_windows,       m_windows,
                    m_input,   m_workspace, m_defaults, m_notifications, m_paths, m_appearance,
                    m_processes, m_audio, m_power, m_statusBarItem, m_accessibility, m_http, m_badges, m_gpu,
                    m_buttonAlerts, m_programCopies, m_quickPanelWindow, m_settingsWindowHost,
                    m_windowPickerPanel};
}

void SimDesktop::setDisplaysAsleep(bool asleep) {
    const std::optional<bool> before = m_screens.displaysAsleep();
    m_screens.setDisplaysAsleep(asleep);
    // An unknown earlier state differs from both values, so the first known one is posted too. The
    // screens already hold the new state when the event goes out.
    if (before != asleep)
        m_workspace.postWorkspaceEvent(asleep ? WorkspaceEvent::screensDidSleep : WorkspaceEvent::screensDidWake);
}

bool SimDesktop::activateApp(pid_t pid) {
    // The key focus is given up before the workspace is asked, so the panels lose it even if the
    // activation then fails.
    if (pid != m_workspace.ownPid())
        m_windows.resignKey();
    return m_workspace.activateApp(pid);
}

void SimDesktop::pressKey(std::uint16_t keyCode, std::uint32_t modifiers) {
    // Chosen once for both events: if a handler of the key press closes the key panel, the release
    // still takes the same route.
    const EventRoute route = m_windows.keyPanel() ? EventRoute::ownApp : EventRoute::otherApp;
    for (InputEventType type : {InputEventType::keyDown, InputEventType::keyUp}) {
        InputEvent event;
        event.type = type;
        event.keyCode = keyCode;
        event.modifiers = modifiers;
        event.location = m_input.pointerLocation();
        m_input.injectEvent(event, route);
    }
}

void SimDesktop::quitApp(pid_t pid) {
    // The windows go first, so whoever hears of the quit from the workspace no longer finds them.
    m_windows.closeWindowsOf(pid);
    m_workspace.quitApp(pid);
}

void SimDesktop::sendButton(const SimHit& target, Point p, int clickCount, int button, MouseEventKind kind) {
    InputEvent event;
    event.type = buttonEventType(button, kind);
    event.location = p;
    event.clickCount = clickCount;
    // Placed before the event is injected, so a monitor that asks for the pointer location gets
    // the event's own point.
    m_input.placePointer(p);
    m_input.injectEvent(event, target.kind == SimHit::Kind::panel ? EventRoute::ownApp : EventRoute::otherApp);
    if (target.kind == SimHit::Kind::panel)
        m_windows.deliverMouse(target.panel, MouseEvent{kind, button, clickCount, p});
}

void SimDesktop::mouseDown(Point p, int clickCount, int button) {
    const SimHit target = m_windows.hitTest(p);
    // Stored before anything is delivered, since handlers run inside `sendButton` and may already
    // move or release the pointer.
    m_pressTarget = target;
    m_pressCount = clickCount;
    m_heldButton = button;
    m_lastClickTarget = target;
    m_lastClickedWindow = target.kind == SimHit::Kind::window ? target.windowNumber : 0;
    // Raising and activation come before the press is sent, so monitors see the desktop as the
    // click leaves it.
    if (target.kind == SimHit::Kind::window) {
        m_windows.raiseWindow(target.windowNumber);
        if (const SimWindowSpec* spec = m_windows.window(target.windowNumber))
            activateApp(spec->pid);
    }
    sendButton(target, p, clickCount, button, MouseEventKind::down);
}

void SimDesktop::mouseUp(Point p, int button) {
    // The press state is copied and cleared before the release goes out; a handler that moves the
    // pointer then gets a plain move, not a drag. The point is not hit-tested, so a release
    // outside the pressed panel still reaches it.
    const SimHit target = m_pressTarget;
    m_pressTarget = {};
    m_heldButton.reset();
    sendButton(target, p, m_pressCount, button, MouseEventKind::up);
}

void SimDesktop::movePointer(Point p) {
    // The hovered panel stays as it was during a drag; `exited` and `entered` wait for the first
    // move after the release.
    if (m_heldButton) {
        sendButton(m_pressTarget, p, m_pressCount, *m_heldButton, MouseEventKind::dragged);
        return;
    }
    const SimHit target = m_windows.hitTest(p);
    InputEvent event;
    event.type = InputEventType::mouseMoved;
    event.location = p;
    m_input.placePointer(p);
    m_input.injectEvent(event, target.kind == SimHit::Kind::panel ? EventRoute::ownApp : EventRoute::otherApp);
    const PanelId now = target.kind == SimHit::Kind::panel ? target.panel : 0;
    // Panel id 0 stands for no panel. Going from panel 3 to panel 5 sends `exited` to 3, then
    // `entered` and `moved` to 5. The new panel is stored before delivery, so a nested move
    // compares with it.
    if (now != m_hoveredPanel) {
        const PanelId left = m_hoveredPanel;
        m_hoveredPanel = now;
        if (left)
            m_windows.deliverMouse(left, MouseEvent{MouseEventKind::exited, 0, 0, p});
        if (now)
            m_windows.deliverMouse(now, MouseEvent{MouseEventKind::entered, 0, 0, p});
    }
    if (now)
        m_windows.deliverMouse(now, MouseEvent{MouseEventKind::moved, 0, 0, p});
}

// The count is given to the press alone; the release reads it back from there.
void SimDesktop::click(Point p, int clickCount, int button) {
    mouseDown(p, clickCount, button);
    mouseUp(p, button);
}

} // namespace nokto
