#pragma once

// The window scene (src/scene/): the windows, screens and geometry as read in one pass, the memos that
// keep a pass cheap and the tick's step lengths. The hub's side of it (the tick, the scene transaction and its
// upkeep) is in src/hub/scene/.

#include "platform/Geometry.h"
#include "platform/Value.h"
#include "common/WindowInfo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unordered_set>
#include <utility>
#include <vector>

namespace nokto {

class Screens;
class Workspace;
class WindowList;

// Functions that turn the window list's loosely typed records into the values every decision about the
// black is taken against. They keep no state.
namespace Windows {

// One read of the window list, valid for one scene transaction. All lists keep the records' order, which
// is front to back.
struct Snapshot {
    enum class Acquisition { success, failed };
    Acquisition acquisition = Acquisition::success;
    std::string failureReason; // set when the read failed

    std::vector<WindowInfo> windows;         // ordinary windows: occluders at layer 0, at least 120 x 90
    std::vector<WindowInfo> occluders;       // every window that can hide another one
    std::vector<WindowInfo> floatingPlayers; // windows above layer 0 big enough to hold a video
    bool systemCanvasActive = false;         // exactly when systemCanvasFrames is not empty
    std::vector<WindowRect> systemCanvasFrames; // the dock's full-screen canvases
    std::optional<WindowStackSnapshot> stack;       // absent when any record was malformed
    std::optional<Value::Array> systemRecords;      // the raw records of this read

    bool succeeded() const { return acquisition == Acquisition::success; }
    static Snapshot failed(std::string reason);
};

// Whether a remembered window still exists.
struct Presence {
    enum class Kind { present, absent, unknown };
    Kind kind = Kind::unknown;
    pid_t pid = 0; // for present
    friend bool operator==(const Presence&, const Presence&) = default;
};

// What the record readers need of the desktop besides the records: this process, the window numbers of
// its own windows (our windows are told apart by number; a pid alone may be missing on some desktops),
// the screens, and the running apps.
struct Context {
    pid_t ownPid = 0;
    std::unordered_set<std::uint32_t> ownWindowNumbers;
    const Screens* screens = nullptr;     // the system's screens, when no frames are passed
    const Workspace* workspace = nullptr; // the running apps; none means no app is known
    // When set, each answer taken from the running apps is noted here (the pid and whether its app is a
    // system agent), so that a reader can tell later whether the same records would still read the same.
    std::vector<std::pair<pid_t, bool>>* appAnswers = nullptr;
};

inline constexpr const char* acquisitionFailed = "window list acquisition failed";

// The screen frames in window-server coordinates: `given` when present, else the system's screens converted.
std::vector<WindowRect> screenFrames(const Context& context, const std::optional<std::vector<WindowRect>>& given);

Snapshot readSnapshot(const Context& context, const Value::Array& records,
                      const std::optional<std::vector<WindowRect>>& screens);
// What one record of a snapshot reads as: the window it describes, where it describes one, and the frame of
// the dock's canvas, where it is one. A record reads alike for as long as the context does.
struct RecordReading {
    std::optional<WindowInfo> window;
    std::optional<WindowRect> canvasFrame;
};
RecordReading readRecord(const Context& context, const Value& record,
                         const std::optional<std::vector<WindowRect>>& screens);
// The snapshot of records read one by one: `readings` in the records' order, against `screens`.
Snapshot assembleSnapshot(const std::vector<RecordReading>& readings, const Value::Array& records,
                          const std::vector<WindowRect>& screens);
std::optional<WindowInfo> windowInfo(const Context& context, const Value& record,
                                     const std::optional<std::vector<WindowRect>>& screens, double minWidth,
                                     double minHeight);
std::optional<WindowInfo> occluder(const Context& context, const Value& record, std::int32_t ownPid,
                                   const std::unordered_set<std::uint32_t>& ownIDs,
                                   const std::optional<std::vector<WindowRect>>& screens);
bool isPanelOwner(const std::string& owner);
bool isDockCanvas(const Context& context, const Value& record, const std::optional<std::vector<WindowRect>>& screens);
bool isSystemCanvas(const Context& context, const Value& record, const std::optional<std::vector<WindowRect>>& screens);
bool isSystemAgent(const Context& context, pid_t pid, const std::string& owner);
// Whether the app running as `pid` is a system agent, as the running apps tell it now.
bool isSystemAgentApp(const Workspace& workspace, pid_t pid);
std::optional<WindowStackSnapshot> stackSnapshot(const Value::Array& records);
std::optional<std::int64_t> boundedInteger(const Value& value, double min, double max);
Presence presence(WindowList& windowList, std::uint32_t windowNumber);

// A record's bounds as a rectangle: an object with four numbers x, y, width and height.
std::optional<WindowRect> recordBounds(const Value& record);
// The whole area a window draws on where it is larger than its bounds; none otherwise.
std::optional<WindowRect> recordCoverBounds(const Value& record);
// A record's rectangle under that key; none when missing or malformed.
std::optional<WindowRect> recordRect(const Value& record, const char* key);
// Whether a rectangle covers a screen, with the 2 pt allowance every screen-size test uses; both in one
// convention.
template <class Coordinates>
bool coversScreen(const BasicRect<Coordinates>& rect, const BasicRect<Coordinates>& screen) {
    const auto overlap = intersection(rect, screen);
    return overlap && overlap->width >= screen.width - 2 && overlap->height >= screen.height - 2;
}

} // namespace Windows

} // namespace nokto
