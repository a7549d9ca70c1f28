#pragma once

#include "LightingFixture.h"

namespace nokto {

// The lighting fixture for the kept window, pins, pill and keep-last-used, with the video finder's
// requests and answer at hand.
class KeepFixture : public LightingFixture {
protected:
    std::vector<KeptVideoRequest>& requests = video.requests;
    std::optional<KeptVideoOutcome>& found = video.found; // what the finder answers
    const int& enabled = video.enabled;

    void SetUp() override {
        LightingFixture::SetUp();
    }

    KeepState& K() { return controller->keep; }
    SimRunLoop& loop() { return desk.runLoop(); }
    WallTime now() { return loop().now(); }
    void set(const std::string& key, Value v) { desk.defaults().set(key, std::move(v)); }

    WindowInfo current(const WindowInfo& w) {
        std::optional<WindowInfo> out;
        inScene([&] { out = c().sceneWindow(w.id); });
        return out.value_or(w);
    }

    static VideoFinder::Found videoAt(WindowRect frame, VideoFinder::Step step = VideoFinder::Step::video) {
        VideoFinder::Found f;
        f.frame = frame;
        f.clip = frame;
        f.label = "video";
        f.step = step;
        return f;
    }
};

} // namespace nokto
