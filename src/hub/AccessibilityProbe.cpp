/*
 * Finds out whether the accessibility service lets this process read other apps. A target is
 * picked from the workspace, a replaceable read function turns the attempt into an error code, and
 * only the code for outright refusal makes the answer false. The asynchronous entry point picks on
 * the calling thread, reads on the queue and posts the answer to the run loop.
 */
#include "hub/AccessibilityProbe.h"

#include "common/Log.h"

namespace nokto {

FocusedWindowRead focusedWindowRead(Accessibility& accessibility) {
    // The returned function holds a reference, so `accessibility` must outlive it.
    return [&accessibility](const RunningApp& app) {
        const AXRead read =
            accessibility.readAttributes(accessibility.applicationElement(app.pid), {"AXFocusedWindow"}, 0.5);
        switch (read.status) {
        case AXStatus::ok: return 0;
        case AXStatus::notTrusted: return accessibilityDisabledError;
        case AXStatus::cannotComplete: return -25204;
        case AXStatus::failed: break;
        }
        return -25200;
    };
}

std::optional<RunningApp> accessibilityProbeTarget(const Workspace& workspace) {
    const pid_t own = workspace.ownPid();
    if (auto front = workspace.frontmostApp(); front && front->pid != own)
        return front;
    for (const RunningApp& app : workspace.runningApps()) {
        if (app.pid != own && app.policy == ActivationPolicy::regular)
            return app;
    }
    return std::nullopt;
}

bool runAccessibilityProbe(const std::optional<RunningApp>& target, const FocusedWindowRead& read) {
    // With nothing to read there is no evidence of a refusal, so nothing is logged either.
    if (!target || !read)
        return true;
    const int error = read(*target);
    logLine("permission: probe on " + (target->name.empty() ? std::string("?") : target->name) + ": " +
            (error == 0 ? std::string("works") : "AX error " + std::to_string(error)));
    return error != accessibilityDisabledError;
}

void probeAccessibilityPermission(const Workspace& workspace, TaskQueue& queue, RunLoop& runLoop,
                                  FocusedWindowRead read, std::function<void(bool)> completion) {
    // The app list belongs to the main thread, so the target is chosen here; only the read waits.
    std::optional<RunningApp> target = accessibilityProbeTarget(workspace);
    // `runLoop` is captured by reference and must outlive the queued task. An empty completion is
    // allowed.
    queue.async([target = std::move(target), read = std::move(read), completion = std::move(completion),
                 &runLoop]() mutable {
        const bool works = runAccessibilityProbe(target, read);
        runLoop.post([works, completion = std::move(completion)] {
            if (completion)
                completion(works);
        });
    });
}

} // namespace nokto
