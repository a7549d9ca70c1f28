/*
 * Stands in for a real effect view so that tests decide when an effect ends. The overlay gets its
 * views from the factory, passes its completion to run and may send new keep rectangles; the test
 * then reads the recorded state and calls finish. FakeEffects shares ownership of each view, so a
 * view can still be inspected after the overlay drops it.
 */
#pragma once

#include "overlay/OverlayEffectView.h"

#include <memory>
#include <vector>

namespace nokto {

// An effect view that ends only when the test says so.
class FakeEffectView final : public OverlayEffectView {
public:
    explicit FakeEffectView(OverlayEffectRequest request) : request(std::move(request)) {}

    OverlayEffectRequest request;
    std::function<void()> done;
    bool started = false;
    bool stopped = false;
    int keepUpdates = 0;
    std::vector<Rect> keepRects;

    void run(std::function<void()> action, Seconds) override { done = std::move(action); }
    void startDisplayLink(Seconds) override { started = true; }
    void stop() override {
        // Dropping the action makes a later finish do nothing, so a stopped effect cannot
        // complete.
        stopped = true;
        done = nullptr;
    }
    void updateKeepRects(const std::vector<Rect>& rects, const std::vector<OverlayCornerSpandrel>&, std::optional<Rect>) override {
        ++keepUpdates;
        keepRects = rects;
    }
    int framesCount() const override { return 24; }
    std::string statsText() const override { return ""; }
    std::optional<Size> surfacePixelSize() const override { return std::nullopt; }

    // Ends the effect as the display would.
    void finish() {
        // The action is taken out and cleared before it runs, so a second finish, even from within
        // the action, does not run it twice.
        if (auto action = std::move(done)) {
            done = nullptr;
            action();
        }
    }
};

// Collects the views an overlay makes.
struct FakeEffects {
    std::vector<std::shared_ptr<FakeEffectView>> views;
    OverlayEffectViewFactory factory() {
        return [this](const OverlayEffectRequest& request) {
            views.push_back(std::make_shared<FakeEffectView>(request));
            return views.back();
        };
    }
};

} // namespace nokto
