#pragma once

#include "overlay/BlackOverlay.h"

#include <functional>
#include <set>
#include <vector>

namespace nokto::test {

// The black played by plain fields: a test says whether it is shown or see-through and reads what the hub
// handed it. Window transitions end at once unless `holdTransitions` keeps their completions for the test
// to run by hand.
class FakeBlackOverlay : public NoBlackOverlay {
public:
    // One window transition the hub asked for.
    struct Transition {
        WindowInfo window;
        std::vector<Rect> pieces;
        Rect frame;
        bool darkening = false;
        Seconds duration = 0;
    };

    bool shown = false;
    bool seeThroughOn = false;
    std::set<std::uint32_t> ownWindowNumbers;
    BackingOrderStats backingStats;

    int updates = 0;
    std::vector<Lit> lastLit;
    std::vector<bool> seeThroughCalls;
    std::vector<std::vector<Rect>> customCoverShows;
    std::vector<Transition> transitions;
    bool holdTransitions = false;
    std::vector<std::function<void()>> heldCompletions;
    int transitionCancels = 0;

    void update(const std::vector<ScreenInfo>&, const std::vector<Lit>& lit,
                const std::optional<WindowStackSnapshot>&) override {
        ++updates;
        lastLit = lit;
    }
    bool isShown() const override { return shown; }
    bool seeThrough() const override { return seeThroughOn; }
    void setSeeThrough(bool on) override {
        seeThroughCalls.push_back(on);
        seeThroughOn = on;
    }
    void showCustomCovers(const std::vector<Rect>& rects, const std::vector<Rect>&) override {
        customCoverShows.push_back(rects);
    }
    bool ownsWindow(std::uint32_t windowNumber) const override { return ownWindowNumbers.count(windowNumber) > 0; }
    BackingOrderStats backingOrderStats() const override { return backingStats; }

    std::function<void()> runWindowTransition(WakeEffect, const WindowInfo& window, const std::vector<Rect>& pieces,
                                              const Rect& frame, bool darkening, Seconds duration,
                                              std::function<void()> completion) override {
        transitions.push_back({window, pieces, frame, darkening, duration});
        if (holdTransitions)
            heldCompletions.push_back(std::move(completion));
        else if (completion)
            completion();
        return [this] { ++transitionCancels; };
    }
};

} // namespace nokto::test
