#pragma once

#include <string>

namespace nokto {

// Why a window scene is entered before the black goes up.
struct SceneEntryIntent {
    enum class Kind { blackOut, custom, work, tutorial };
    Kind kind = Kind::blackOut;
    // blackOut: manual; custom: may start as stepped away; work: restoring a saved Work Focus.
    bool flag = false;
    std::string demoID; // tutorial only

    static SceneEntryIntent blackOut(bool manual) { return {Kind::blackOut, manual, {}}; }
    static SceneEntryIntent custom(bool away) { return {Kind::custom, away, {}}; }
    static SceneEntryIntent work(bool restoring) { return {Kind::work, restoring, {}}; }
    static SceneEntryIntent tutorial(std::string id) { return {Kind::tutorial, false, std::move(id)}; }

    friend bool operator==(const SceneEntryIntent&, const SceneEntryIntent&) = default;
};

} // namespace nokto
