#pragma once

#include "platform/Panels.h"
#include "platform/RunLoop.h"

#include <memory>

namespace nokto {

// Destroys one of our panels and drops what `contents` holds for it (its views) on the next turn of the run
// loop, never inside the panel's own click handling, where its view may be running right now. Nothing happens
// when the owner, whose life `alive` follows, is gone by then.
template <typename Contents>
void destroyPanelLater(RunLoop& runLoop, Panels& panels, Contents& contents, PanelId panel,
                       std::weak_ptr<bool> alive) {
    runLoop.post([&panels, &contents, panel, alive = std::move(alive)] {
        if (!alive.lock())
            return;
        panels.destroy(panel);
        contents.erase(panel);
    });
}

} // namespace nokto
