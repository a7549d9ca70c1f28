/*
 * Collects the running apps with the regular activation policy as candidates, lets matchRunningApp
 * choose, and returns the fallback when it finds nothing.
 */
#include "status/HookAppResolution.h"

#include "status/HookPayload.h"

#include <vector>

namespace nokto {

namespace {

// matchRunningApp tests only for presence, so an empty identifier has to become none or it could
// be returned as a match.
std::optional<std::string> unlessEmpty(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

} // namespace

std::optional<std::string> resolveHookAppID(const std::optional<std::string>& candidate,
                                            const std::optional<std::string>& fallback, const Workspace& workspace) {
    std::vector<HookAppCandidate> regular;
    for (const RunningApp& app : workspace.runningApps())
        if (app.policy == ActivationPolicy::regular)
            regular.push_back({unlessEmpty(app.bundleId), unlessEmpty(app.name)});
    if (std::optional<std::string> matched = matchRunningApp(candidate, regular))
        return matched;
    return fallback;
}

} // namespace nokto
