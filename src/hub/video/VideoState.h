#pragma once

#include "video/BrowserBarState.h"
#include "video/BrowserFocus.h"

namespace nokto {

// The controller's state of video detection: the browser title watch's read in flight, the frontmost
// browser's text focus and the resting browser bars. Main thread only.
struct VideoState {
    bool browserNavReading = false;

    BrowserFocus stillFocus;
    // Incremented at every invalidation of `stillFocus`; a focus read stores its answer only when the
    // revision did not change while it ran.
    int stillFocusRevision = 0;
    bool stillFocusReading = false;

    BrowserBarState bars;
};

} // namespace nokto
