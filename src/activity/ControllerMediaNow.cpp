// The hub's reading of who plays media: activity monitoring reads it afresh, and the media of the
// processes the user sent dark this time stays out of it.
#include "app/Controller.h"

#include "activity/ActivityMonitor.h"

namespace nokto {

MediaNow Controller::readMediaNow() {
    MediaNow reading = activity().readMediaNow();
    for (std::int32_t pid : lighting.suppressedMediaPIDs) {
        reading.appPIDs.erase(pid);
        reading.audioPIDs.erase(pid);
        reading.reasons.erase(pid);
    }
    return reading;
}

} // namespace nokto
