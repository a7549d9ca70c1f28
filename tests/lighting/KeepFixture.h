#pragma once

#include "LightingFixture.h"
#include "lighting/KeepWiring.h"

namespace nokto {

// The lighting fixture with the kept window, pins, pill and keep-last-used connected, and the video
// finder played by a function that counts its requests.
class KeepFixture : public LightingFixture {
protected:
    std::vector<KeptVideoRequest> requests;
    std::optional<KeptVideoOutcome> found; // what the finder answers
    int enabled = 0;

    void SetUp() override {
        LightingFixture::SetUp();
        connectKeep(c());
        K().hooks.findVideoWindow = [this](const KeptVideoRequest& r) {
            requests.push_back(r);
            return found;
        };
        K().hooks.enableAppAccessibility = [this](std::int32_t) { ++enabled; };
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
