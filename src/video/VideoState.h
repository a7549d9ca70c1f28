#pragma once

namespace nokto {

// The controller's state of video detection that no other subsystem reads: the browser title watch's
// read in flight. Main thread only.
struct VideoState {
    bool browserNavReading = false;
};

} // namespace nokto
