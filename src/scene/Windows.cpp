// Reading the window list: records arrive loosely typed, so every field is checked before it is trusted,
// and a malformed record is left out instead of guessed at.
#include "scene/Windows.h"

#include "scene/PanelRule.h"

#include "platform/Screens.h"
#include "platform/WindowList.h"
#include "platform/Workspace.h"

#include <array>
#include <algorithm>
#include <cmath>
#include <string_view>

namespace nokto::Windows {

namespace {

// A double holds each 32-bit integer exactly, so these limits compare without rounding.
constexpr double uint32Max = 4294967295.0;
constexpr double int32Min = -2147483648.0;
constexpr double int32Max = 2147483647.0;

// The range is checked before the cast, so a number too large or negative gives nothing instead of
// wrapping round to another window's number.
std::optional<std::uint32_t> readUInt32(const Value& v) {
    if (auto n = boundedInteger(v, 0, uint32Max))
        return static_cast<std::uint32_t>(*n);
    return std::nullopt;
}

std::optional<std::int32_t> readInt32(const Value& v) {
    if (auto n = boundedInteger(v, int32Min, int32Max))
        return static_cast<std::int32_t>(*n);
    return std::nullopt;
}

std::optional<int> readLayer(const Value& v) { return readInt32(v); }

// A present alpha at or below 0.1 makes the window invisible for our purposes.
bool alphaHidesWindow(const Value& record) {
    const auto alpha = record[WindowKeys::alpha].asDouble();
    // A record without an alpha counts as visible. The negated comparison also hides a window
    // whose alpha is not a number.
    return alpha && !(*alpha > 0.1);
}

bool ownsNumber(const Context& context, std::int32_t pid, std::uint32_t number) {
    // Either match is enough: a window with a foreign pid still counts as ours when its number is
    // listed.
    return pid == context.ownPid || context.ownWindowNumbers.count(number) > 0;
}

bool coversAny(const WindowRect& rect, const std::vector<WindowRect>& screens) {
    // With no screens nothing is covered, so no window is then taken for a canvas.
    for (const WindowRect& s : screens)
        if (coversScreen(rect, s))
            return true;
    return false;
}

bool startsWith(const std::string& s, std::string_view prefix) {
    return s.size() >= prefix.size() && std::string_view(s).substr(0, prefix.size()) == prefix;
}

} // namespace

Snapshot Snapshot::failed(std::string reason) {
    Snapshot s;
    s.acquisition = Acquisition::failed;
    s.failureReason = std::move(reason);
    return s;
}

std::vector<WindowRect> screenFrames(const Context& context, const std::optional<std::vector<WindowRect>>& given) {
    // A given list wins even when it is empty; the system's screens are asked only when none was
    // passed.
    if (given)
        return *given;
    std::vector<WindowRect> frames;
    if (!context.screens)
        return frames;
    const auto screens = context.screens->screens();
    // One height, that of the first screen, serves to convert the frames of all screens.
    const double h = firstScreenHeight(screens);
    frames.reserve(screens.size());
    for (const ScreenInfo& s : screens)
        frames.push_back(toWindowServer(s.frame, h));
    return frames;
}

std::optional<WindowRect> recordBounds(const Value& record) { return recordRect(record, WindowKeys::bounds); }

std::optional<WindowRect> recordCoverBounds(const Value& record) {
    const auto cover = recordRect(record, WindowKeys::coverBounds);
    // Infinite or NaN values are dropped here, whereas recordBounds passes them on and its callers
    // test isFinite themselves.
    return cover && cover->isFinite() ? cover : std::nullopt;
}

std::optional<WindowRect> recordRect(const Value& record, const char* key) {
    const Value& b = record[key];
    if (!b.asObject())
        return std::nullopt;
    const auto x = b["x"].asDouble();
    const auto y = b["y"].asDouble();
    const auto w = b["width"].asDouble();
    const auto h = b["height"].asDouble();
    // One missing or non-numeric side voids the rectangle; no default is put in its place.
    if (!x || !y || !w || !h)
        return std::nullopt;
    return WindowRect{*x, *y, *w, *h};
}

std::optional<std::int64_t> boundedInteger(const Value& value, double min, double max) {
    const auto d = value.asDouble(); // booleans are never numbers here
    // Both limits are included, and a fraction is refused, not rounded: 3.0 gives 3, 3.5 gives
    // nothing.
    if (!d || !std::isfinite(*d) || *d < min || *d > max || std::floor(*d) != *d)
        return std::nullopt;
    return static_cast<std::int64_t>(*d);
}

bool isPanelOwner(const std::string& owner) { return isSystemPanelOwner(owner) || isLauncherOwner(owner); }

bool isSystemAgent(const Context& context, pid_t pid, const std::string& owner) {
    // Settled by the name alone, without the running apps, so nothing is noted in appAnswers for
    // it.
    if (owner == "WindowManager")
        return true;
    if (!context.workspace)
        return false;
    const bool agent = isSystemAgentApp(*context.workspace, pid);
    // Negative answers are noted as well, because a later change from no to yes would alter the
    // reading just as much.
    if (context.appAnswers)
        context.appAnswers->emplace_back(pid, agent);
    return agent;
}

bool isSystemAgentApp(const Workspace& workspace, pid_t pid) {
    const auto app = workspace.app(pid);
    if (!app)
        return false;
    // Both conditions are needed: Apple's ordinary apps have the regular policy, and their
    // full-screen windows must stay windows.
    return startsWith(app->bundleId, "com.apple.") && app->policy != ActivationPolicy::regular;
}

bool isDockCanvas(const Context& context, const Value& record, const std::optional<std::vector<WindowRect>>& screens) {
    const std::string* owner = record[WindowKeys::ownerName].stringPtr();
    if (!owner || *owner != "Dock")
        return false;
    const auto layer = record[WindowKeys::layer].asInteger();
    // The layer must be exactly 20; the dock's windows on other layers are not taken for canvases
    // here.
    if (!layer || *layer != 20)
        return false;
    const auto bounds = recordBounds(record);
    if (!bounds || !bounds->isFinite())
        return false;
    // Covering allows 2 pt per direction: on a 1440 x 900 screen an overlap of 1438 x 898 is
    // enough.
    return coversAny(*bounds, screenFrames(context, screens));
}

bool isSystemCanvas(const Context& context, const Value& record, const std::optional<std::vector<WindowRect>>& screens) {
    if (isDockCanvas(context, record, screens))
        return true;
    const auto pid = readInt32(record[WindowKeys::ownerPid]);
    const auto bounds = recordBounds(record);
    if (!pid || !bounds || !bounds->isFinite())
        return false;
    // The geometry is tested before the owner, so the running apps are asked, and appAnswers
    // grows, only for windows that cover a screen.
    if (!coversAny(*bounds, screenFrames(context, screens)))
        return false;
    const std::string* owner = record[WindowKeys::ownerName].stringPtr();
    // A missing owner name is passed as empty, which leaves the decision to the pid.
    return isSystemAgent(context, *pid, owner ? *owner : std::string());
}

std::optional<WindowInfo> windowInfo(const Context& context, const Value& record,
                                     const std::optional<std::vector<WindowRect>>& screens, double minWidth,
                                     double minHeight) {
    const std::string* ownerName = record[WindowKeys::ownerName].stringPtr();
    std::string owner = ownerName ? *ownerName : "?";
    const auto layer = readLayer(record[WindowKeys::layer]);
    // Layers 0 to 20 are open to every owner, 21 to 24 only to panel owners. A window at layer 22
    // is kept for a launcher and dropped for an ordinary app.
    if (!layer || *layer < 0 || *layer > 24 || (*layer > 20 && !isPanelOwner(owner)))
        return std::nullopt;
    const auto number = readUInt32(record[WindowKeys::number]);
    const auto pid = readInt32(record[WindowKeys::ownerPid]);
    if (!number || !pid)
        return std::nullopt;
    if (ownsNumber(context, *pid, *number))
        return std::nullopt;
    const auto bounds = recordBounds(record);
    // The minimums are included: a window exactly minWidth wide passes.
    if (!bounds || !bounds->isFinite() || !(bounds->width >= minWidth) || !(bounds->height >= minHeight))
        return std::nullopt;
    if (alphaHidesWindow(record))
        return std::nullopt;
    // Comes last because it may ask the running apps; records refused above cost no such question
    // and leave no note in appAnswers.
    if (isSystemCanvas(context, record, screens))
        return std::nullopt;
    return WindowInfo{*number, *pid, std::move(owner), *bounds, *layer, recordCoverBounds(record)};
}

std::optional<WindowInfo> occluder(const Context& context, const Value& record, std::int32_t ownPid,
                                   const std::unordered_set<std::uint32_t>& ownIDs,
                                   const std::optional<std::vector<WindowRect>>& screens) {
    const auto layer = readLayer(record[WindowKeys::layer]);
    // Unlike windowInfo, there is no exception for panel owners above layer 20.
    if (!layer || *layer < 0 || *layer > 20)
        return std::nullopt;
    const auto number = readUInt32(record[WindowKeys::number]);
    const auto pid = readInt32(record[WindowKeys::ownerPid]);
    if (!number || !pid)
        return std::nullopt;
    const bool ours = *pid == ownPid || context.ownWindowNumbers.count(*number) > 0;
    // Our own windows count only when the caller names them in ownIDs, where windowInfo leaves
    // them all out.
    if (ours && ownIDs.count(*number) == 0)
        return std::nullopt;
    const auto bounds = recordBounds(record);
    // Any size above zero can hide something, so there is no minimum here.
    if (!bounds || !bounds->isFinite() || !(bounds->width > 0) || !(bounds->height > 0))
        return std::nullopt;
    if (alphaHidesWindow(record))
        return std::nullopt;
    if (isSystemCanvas(context, record, screens))
        return std::nullopt;
    const std::string* ownerName = record[WindowKeys::ownerName].stringPtr();
    return WindowInfo{*number, *pid, ownerName ? *ownerName : "App", *bounds, *layer, recordCoverBounds(record)};
}

// All or nothing: a stack with a gap would give a wrong order, so a single unreadable record voids
// the whole. An empty list gives an empty stack, not none.
std::optional<WindowStackSnapshot> stackSnapshot(const Value::Array& records) {
    WindowStackSnapshot stack;
    stack.entries.reserve(records.size());
    std::vector<std::uint32_t> seen;
    seen.reserve(records.size());
    for (const Value& record : records) {
        // Stricter than readUInt32 and readInt32: window number 0 and pids below 1 are refused
        // here.
        const auto number = boundedInteger(record[WindowKeys::number], 1, uint32Max);
        const auto pid = boundedInteger(record[WindowKeys::ownerPid], 1, int32Max);
        const auto layer = boundedInteger(record[WindowKeys::layer], int32Min, int32Max);
        const auto onscreen = record[WindowKeys::isOnscreen].asBool();
        if (!number || !pid || !layer || !onscreen)
            return std::nullopt;
        const auto id = static_cast<std::uint32_t>(*number);
        seen.push_back(id);
        stack.entries.push_back({id, static_cast<std::int32_t>(*pid), static_cast<int>(*layer), *onscreen});
    }
    // A window listed twice makes the stack unreadable.
    std::sort(seen.begin(), seen.end());
    if (std::adjacent_find(seen.begin(), seen.end()) != seen.end())
        return std::nullopt;
    return stack;
}

RecordReading readRecord(const Context& context, const Value& record,
                         const std::optional<std::vector<WindowRect>>& screens) {
    RecordReading reading;
    // The lowest size is 1 x 1 here; assembleSnapshot applies the larger minimums to each of its
    // lists. A dock canvas is refused by windowInfo, so a reading never holds both a window and a
    // canvas frame.
    reading.window = windowInfo(context, record, screens, 1, 1);
    if (alphaHidesWindow(record))
        return reading;
    const auto onscreen = record[WindowKeys::isOnscreen].asBool();
    // Only an explicit false rules the canvas out; a record without the flag is still examined.
    // The window read above is kept either way.
    if (onscreen && !*onscreen)
        return reading;
    if (isDockCanvas(context, record, screens))
        reading.canvasFrame = recordBounds(record);
    return reading;
}

Snapshot assembleSnapshot(const std::vector<RecordReading>& readings, const Value::Array& records,
                          const std::vector<WindowRect>& screens) {
    Snapshot s;
    s.occluders.reserve(readings.size());
    for (const RecordReading& reading : readings) {
        if (reading.window)
            s.occluders.push_back(*reading.window);
        if (reading.canvasFrame)
            s.systemCanvasFrames.push_back(*reading.canvasFrame);
    }

    // The two tests exclude each other by layer, so a window lands in at most one of the lists
    // while staying among the occluders.
    for (const WindowInfo& w : s.occluders) {
        if (w.layer == 0 && w.bounds.width >= 120 && w.bounds.height >= 90)
            s.windows.push_back(w);
        if (w.layer >= 1 && w.bounds.width >= 160 && w.bounds.height >= 90 && !isPanelOwner(w.owner)) {
            // Only the sizes are compared, not the positions. On a 1440 x 900 screen a window of
            // 1439 x 900 counts as screen-sized and is no player, while one of 1438 x 900 does
            // not, as its difference of 2 is not below 2.
            bool screenSized = false;
            for (const WindowRect& screen : screens)
                if (std::fabs(w.bounds.width - screen.width) < 2 && std::fabs(w.bounds.height - screen.height) < 2)
                    screenSized = true;
            if (!screenSized)
                s.floatingPlayers.push_back(w);
        }
    }
    s.systemCanvasActive = !s.systemCanvasFrames.empty();
    // Taken from the raw records, so it also lists the windows the readings left out. A malformed
    // record costs only the stack; the read itself still counts as a success.
    s.stack = stackSnapshot(records);
    s.systemRecords = records;
    s.acquisition = Snapshot::Acquisition::success;
    return s;
}

Snapshot readSnapshot(const Context& context, const Value::Array& records,
                      const std::optional<std::vector<WindowRect>>& given) {
    // The screens are converted once for the whole read.
    const std::optional<std::vector<WindowRect>> screens = screenFrames(context, given);
    std::vector<RecordReading> readings;
    readings.reserve(records.size());
    for (const Value& record : records)
        readings.push_back(readRecord(context, record, screens));
    // `screens` was filled from screenFrames above and so holds a list, if perhaps an empty one,
    // even when `given` was absent.
    return assembleSnapshot(readings, records, *screens);
}

// Keeps "gone" apart from "cannot tell": only a well-formed empty list means absent, and each
// doubtful answer returns the default, unknown. A caller can thus avoid forgetting a window over
// one bad read.
Presence presence(WindowList& windowList, std::uint32_t windowNumber) {
    const Value list = windowList.windowRecord(windowNumber);
    const Value::Array* records = list.asArray();
    if (!records)
        return {};
    for (const Value& r : *records)
        if (!r.asObject())
            return {};
    if (records->empty())
        return {Presence::Kind::absent, 0};
    // One number was asked for, so several records leave open which one is meant.
    if (records->size() > 1)
        return {};
    const Value& record = records->front();
    const auto number = record[WindowKeys::number].asDouble();
    const auto pid = record[WindowKeys::ownerPid].asDouble();
    if (!number || !pid)
        return {};
    const auto n = readUInt32(record[WindowKeys::number]);
    const auto p = readInt32(record[WindowKeys::ownerPid]);
    // The record must carry the number asked for; an answer about another window proves nothing
    // about this one.
    if (!n || *n != windowNumber || !p || *p < 1)
        return {};
    return {Presence::Kind::present, static_cast<pid_t>(*p)};
}

} // namespace nokto::Windows
