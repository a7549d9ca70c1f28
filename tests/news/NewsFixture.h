#pragma once

#include "../blackout/BlackoutFixture.h"
#include "activity/ActivityMonitoring.h"

namespace nokto {

// The program with its own activity monitoring (so its news side) on the simulated desktop: one 1000 x 800
// screen, the real black, and the black-out tests' fakes for the other neighbours. Helpers script watched apps,
// their windows and badges, and black out.
class NewsFixture : public BlackoutFixture {
protected:
    Providers fakes() override {
        return {.modes = &modes, .edges = &edges, .accessibility = &accessibility, .windows = &windows};
    }

    ActivityMonitoring& monitoring() { return dynamic_cast<ActivityMonitoring&>(c().activity()); }
    News& news() { return monitoring().news(); }
    NewsState& ns() { return news().state(); }
    NewsWatcher& watcher() { return news().watcher(); }

    // A running app with one window at `screenRect` (screen coordinates).
    std::uint32_t addAppWindow(pid_t pid, const std::string& id, const std::string& name, const Rect& screenRect) {
        desk.addApp({pid, id, name, "/usr/bin/" + name, 0, ActivationPolicy::regular});
        return addWindow(screenRect, pid, name);
    }

    // The apps using the microphone, as the tick's microphone poll leaves them.
    void monitoringMic(std::vector<std::string> apps) { monitoring().state().micNow = std::move(apps); }

    void blackOut() {
        c().performBlackOutNow();
        advance(2.1);
    }

    bool newsLit(std::uint32_t id) {
        const auto& lit = c().lighting.newsLit;
        return std::any_of(lit.begin(), lit.end(), [&](const WindowInfo& w) { return w.id == id; }) &&
               !c().lighting.newsClosing.count(id);
    }
};

} // namespace nokto
