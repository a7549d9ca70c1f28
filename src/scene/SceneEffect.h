#pragma once

#include <cstdint>
#include <tuple>

namespace nokto {

// The features whose windows go dark with an effect of their own; each keeps a table of windows going dark.
enum class SceneEffectKind { spot = 0, custom = 1, news = 2 };

// One window's going-dark effect of one kind.
struct SceneEffectKey {
    SceneEffectKind kind = SceneEffectKind::spot;
    std::uint32_t id = 0;
    friend bool operator==(const SceneEffectKey&, const SceneEffectKey&) = default;
    friend bool operator<(const SceneEffectKey& a, const SceneEffectKey& b) {
        return std::tie(a.kind, a.id) < std::tie(b.kind, b.id);
    }
};

// A finished effect waiting to be applied: the run it belongs to and the black-out it started in.
struct SceneEffectCompletion {
    std::uint64_t nonce = 0;
    int session = 0;
    friend bool operator==(const SceneEffectCompletion&, const SceneEffectCompletion&) = default;
};

} // namespace nokto
