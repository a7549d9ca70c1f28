// The per-black-out lit windows as a whole: the always-lit list read again at a black-out and when the pins
// change, the lit-window time limit's view of the kept and always-lit windows and their darkening once the
// limit is reached, and every per-black-out lit window dropped at a wake.
#include "hub/Controller.h"

#include <utility>

namespace nokto {

void Controller::refreshAlwaysLitWindows() { lighting.alwaysLitNow = refreshAlwaysLitNow(); }

bool Controller::keptOrAlwaysLit() const { return lighting.kept.has_value() || !lighting.alwaysLitNow.empty(); }

std::vector<std::string> Controller::alwaysLitOwners() const {
    std::vector<std::string> owners;
    for (const WindowInfo& w : lighting.alwaysLitNow)
        owners.push_back(w.owner);
    return owners;
}

// The limit reached: the kept window, its video and the always-lit windows go dark until the next black-out,
// so that the limit is met once and not on every tick.
void Controller::darkenKeptAndAlwaysLit() {
    withWindowScene([this] {
        LightingState& L = lighting;
        if (const std::optional<WindowInfo> old = std::exchange(L.kept, std::nullopt)) {
            dropStaleVideo(old);
            L.chats.erase(old->id);
        }
        L.keptDark.reset();
        L.keptPendingVideoID.reset();
        L.keptMediaStoppedAt.reset();
        L.keptReason.clear();
        for (const WindowInfo& w : L.alwaysLitNow)
            L.chats.erase(w.id);
        L.alwaysLitNow.clear();
        L.extraVideos.clear();
        applyLitScene();
    });
}

void Controller::clearLitWindows() {
    LightingState& L = lighting;
    L.kept.reset();
    L.keptDark.reset();
    L.keptReason.clear();
    L.active.reset();
    L.alwaysLitNow.clear();
    L.extraVideos.clear();
    L.newsLit.clear();
    L.newsClosing.clear();
}

} // namespace nokto
