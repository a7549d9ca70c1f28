#pragma once

#include "platform/Accessibility.h"
#include "platform/RunLoop.h"
#include "platform/Workspace.h"

#include <functional>

namespace nokto {

// Tells whether reading other apps' windows really works, by reading the focused window of one app.
// The read answers 0 when it worked, else its error code.
using FocusedWindowRead = std::function<int(const RunningApp& app)>;

// The error code that means the accessibility service refuses this process altogether.
inline constexpr int accessibilityDisabledError = -25211;

// The read through the desktop's accessibility service: the app's focused window within 0.5 s; a service
// that refuses this process answers `accessibilityDisabledError`, an app that does not answer in time
// -25204, any other failure -25200.
FocusedWindowRead focusedWindowRead(Accessibility& accessibility);

// The app to probe: the frontmost app when it is not this process, else the first running regular app
// that is not this process; none when there is no such app.
std::optional<RunningApp> accessibilityProbeTarget(const Workspace& workspace);

// Reads the target's focused window and logs "permission: probe on <name>: works" or "... AX error <code>".
// False only when the service refuses this process; any other failure, and no target at all, counts as
// access working.
bool runAccessibilityProbe(const std::optional<RunningApp>& target, const FocusedWindowRead& read);

// Picks the target now, probes it on `queue` and hands the result to `completion` on the main thread.
void probeAccessibilityPermission(const Workspace& workspace, TaskQueue& queue, RunLoop& runLoop,
                                  FocusedWindowRead read, std::function<void(bool)> completion);

} // namespace nokto
