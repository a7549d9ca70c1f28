#pragma once

#include "platform/Geometry.h"
#include "common/WindowInfo.h"
#include "scene/Windows.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nokto {

class Defaults;
class RunLoop;
class TaskQueue;
class WindowList;
class Workspace;

// The pinned windows: window numbers pinned now (never stored), and the remembered picks (app and window
// title) that let a pin outlive its window number across quits. Main thread only, except the title reads of a
// rematch, which run on the store's own queue.
class PinStore {
public:
    // A remembered pin: the bundle identifier of the window's app and the window's title (never empty).
    struct Pick {
        std::string app;
        std::string title;
        friend bool operator==(const Pick&, const Pick&) = default;
    };
    // A window that may stand for a remembered pick. `listTitle` is the title the window list gave on the
    // main thread; the title reader may read a better one.
    struct Candidate {
        std::uint32_t number = 0;
        std::int32_t pid = 0;
        WindowRect bounds;
        std::string app;
        std::string listTitle;
    };
    struct Titled {
        std::uint32_t number = 0;
        std::string app;
        std::string title;
        friend bool operator==(const Titled&, const Titled&) = default;
    };
    // Reads the title of a candidate's window; called on the rematch queue during a rematch, on the main
    // thread when a window is pinned. Unset: the window list's title.
    using TitleReader = std::function<std::optional<std::string>(const Candidate&)>;

    struct Services {
        Defaults& defaults;
        WindowList& windowList;
        Workspace& workspace;
        RunLoop& runLoop;
        std::function<Windows::Context()> context; // for reading window records
    };

    static constexpr const char* queueLabel = "nokto.pin-rematch";

    explicit PinStore(Services services, TitleReader titles = {});
    ~PinStore();
    PinStore(const PinStore&) = delete;
    PinStore& operator=(const PinStore&) = delete;

    const std::set<std::uint32_t>& ids() const { return m_ids; }
    const std::vector<Pick>& remembered() const { return m_remembered; }
    const std::map<std::uint32_t, Pick>& pickOf() const { return m_pickOf; }
    bool rematching() const { return m_rematching; }

    // Told after every change of the pinned numbers (once per change).
    std::function<void()> onIdsChanged;

    // Pins the window when it is not pinned, unpins it otherwise.
    void toggle(std::uint32_t id);
    void unpinAll();
    // Drops pinned numbers whose windows are gone (an unknown answer keeps the pin), then rematches.
    void forgetGone();
    // Re-finds windows for remembered picks that no pinned window stands for; one rematch at a time.
    void rematch();
    void applyRematch(const std::vector<Titled>& titled);
    void save();

    // The window numbers to pin again, in order: for each remembered pick no taken pick equals, the first
    // unused candidate with its app and title, up to `limit`.
    static std::vector<std::uint32_t> matchRemembered(const std::vector<Pick>& remembered,
                                                      const std::vector<Pick>& taken,
                                                      const std::vector<Titled>& candidates, std::size_t limit);
    // The picks of a stored "pinMemory" value; none unless it is an array of objects of strings.
    static std::vector<Pick> loadPicks(const Value& stored);

    // The window when it is on screen and at least 120 x 90 pt (never one of ours).
    std::optional<WindowInfo> pinnableWindow(std::uint32_t id);
    // The title of the process's window at these bounds (window-server coordinates).
    std::optional<std::string> windowTitle(std::int32_t pid, const WindowRect& bounds);

private:
    std::vector<Pick> takenPicks() const;
    void changeIds(const std::function<void()>& change);

    Services m_services;
    TitleReader m_titles;
    std::set<std::uint32_t> m_ids;
    std::vector<Pick> m_remembered;
    std::map<std::uint32_t, Pick> m_pickOf;
    std::unique_ptr<TaskQueue> m_rematchQueue;
    bool m_rematching = false;
    std::shared_ptr<bool> m_alive;
};

// The title of the window of `pid` whose bounds differ from `bounds` by less than 4 pt on each of origin and
// size (a total under 0.5 pt wins at once, else the least total), from the window list's records.
std::optional<std::string> windowListTitle(const Value& records, std::int32_t pid, const WindowRect& bounds);

} // namespace nokto
