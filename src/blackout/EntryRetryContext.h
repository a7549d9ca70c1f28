#pragma once

#include "blackout/SceneEntryIntent.h"
#include "modes/VelmMode.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <vector>

namespace nokto {

// What a scene entry was asked under. A retry goes ahead only while all of it still holds.
struct EntryRetryContext {
    SceneEntryIntent intent;
    VelmMode mode = VelmMode::away;
    std::vector<Rect> frames;               // covered screens, in covered order
    std::vector<std::uint32_t> displayIDs;  // their display numbers, 0 for none
    bool enabled = true;
    bool locked = false;
    bool asleep = false;

    // The conditions alone, without the intent.
    bool sameConditions(const EntryRetryContext& other) const {
        return mode == other.mode && frames == other.frames && displayIDs == other.displayIDs &&
               enabled == other.enabled && locked == other.locked && asleep == other.asleep;
    }
};

} // namespace nokto
