// The frontmost browser's text focus: where it is and whether it takes typed text. The bar rules, the typing
// lighting and the clicks on the black read it. It is read off the main thread on the accessibility queue,
// at most every 0.5 s for the same app, and only while something asks for it (resting bars, or the player
// keys of a lit video kept dark); clicks, shortcuts, a new front app and a window taken into use invalidate
// it, so a read that was overtaken stores nothing and the next pass reads again at once.
#include "hub/Controller.h"

#include "common/SettingsTable.h"
#include "video/FocusedElementRead.h"

#include <algorithm>

namespace nokto {

namespace {

constexpr Seconds focusReadInterval = 0.5;

// Runs on the accessibility queue with plain values; the answer goes back to the main queue.
void readBrowserFocusOnQueue(Accessibility& ax, RunLoop& runLoop, std::int32_t pid, int revision,
                             Controller::AliveCheck alive, Controller* controller) {
    const FocusedElement focus = readFocusedElement(ax, pid);
    runLoop.post([alive, controller, revision, pid, focus] {
        if (alive())
            controller->browserFocusRead(revision, pid, focus);
    });
}

} // namespace

void Controller::refreshBrowserFocus(WallTime now) {
    VideoState& V = videoState;
    if (!m_platform.accessibility.isEnabled() || V.stillFocusReading)
        return;
    const auto front = m_platform.workspace.frontmostApp();
    if (!front || !isBrowserApp(front->pid))
        return;
    const std::int32_t pid = front->pid;
    const Defaults& d = m_platform.defaults;
    if (!settings::restBrowserBars.read(d)) {
        const auto ofPid = [pid](const WindowInfo& w) { return w.pid == pid; };
        const bool litForVideo = (lighting.kept && ofPid(*lighting.kept)) ||
                                 std::any_of(lighting.alwaysLitNow.begin(), lighting.alwaysLitNow.end(), ofPid);
        if (!settings::videoControlsStayDark.read(d) || !litForVideo)
            return;
    }
    if (V.stillFocus.pid == pid && now - V.stillFocus.at < focusReadInterval)
        return;
    V.stillFocusReading = true;
    TaskQueue& queue = accessibilityQueue();
    Accessibility* ax = &m_platform.accessibility;
    RunLoop* runLoop = &m_platform.runLoop;
    const int revision = V.stillFocusRevision;
    queue.async([ax, runLoop, pid, revision, alive = aliveCheck(), this] {
        readBrowserFocusOnQueue(*ax, *runLoop, pid, revision, alive, this);
    });
}

void Controller::browserFocusRead(int revision, std::int32_t pid, const FocusedElement& focus) {
    VideoState& V = videoState;
    V.stillFocusReading = false;
    if (revision != V.stillFocusRevision)
        return;
    V.stillFocus = BrowserFocus{pid, focus.frame, focus.isTextInput, m_platform.clock.now()};
}

void Controller::invalidateBrowserFocus() {
    videoState.stillFocus.at = distantPast;
    videoState.stillFocusRevision += 1;
}

} // namespace nokto
