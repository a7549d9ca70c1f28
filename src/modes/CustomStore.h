#pragma once

#include "common/WindowInfo.h"
#include "modes/CustomMark.h"
#include "scene/Windows.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nokto {

class Defaults;

// The Keep and Vanish marks of Custom mode: loaded from and saved to the defaults, and the answer to "which
// mark applies to this window now". A window mark is matched to a live window by its title once; the window
// number is then bound to it for as long as the same process (told by its start time) owns the window.
// Main thread only.
class CustomStore {
public:
    // The start time of a process: a reused process id never matches its predecessor.
    struct ProcessToken {
        std::uint64_t seconds = 0;
        std::uint64_t microseconds = 0;
        friend bool operator==(const ProcessToken&, const ProcessToken&) = default;
    };

    // How the store learns about windows and processes; injected so that the logic runs anywhere.
    struct Readers {
        std::function<std::optional<std::string>(const WindowInfo&)> bundleID;
        std::function<std::optional<std::string>(const WindowInfo&)> windowTitle;
        std::function<std::optional<ProcessToken>(std::int32_t)> processIdentity;
        std::function<Windows::Presence(std::uint32_t)> windowPresence;
        std::function<double()> now; // seconds
    };

    inline static const std::string appUnidentified =
        "This window's app could not be identified. Try another window of the app.";
    inline static const std::string titleUnavailable =
        "This window's title is unavailable. Choose the whole app instead.";

    // Runs the one-time migration, then reads the marks and the rest-dark choice.
    CustomStore(Defaults& defaults, Readers readers, std::function<void(const std::string&)> log);

    const std::vector<CustomMark>& marks() const { return m_marks; }
    void setMarks(std::vector<CustomMark> marks); // saves
    bool restDark() const { return m_restDark; }
    void setRestDark(bool dark); // writes the setting
    const std::optional<std::string>& lastError() const { return m_lastError; }
    // Told after every change of the marks or of the rest-dark choice.
    std::function<void()> onChange;

    void save();
    std::optional<CustomMark> resolveMark(const WindowInfo& window);
    std::map<std::uint32_t, CustomAction> actionsFor(const std::vector<WindowInfo>& windows);
    bool setMark(std::optional<CustomAction> action, const WindowInfo& window, bool windowOnly);
    void removeMark(const std::string& id);
    void setAction(const std::string& id, CustomAction action);
    void restoreApp(const std::string& bundleID, const std::vector<CustomMark>& snapshot);

    static void migrateV1(Defaults& defaults, const std::function<void(const std::string&)>& log);

private:
    struct BundleCache {
        ProcessToken process;
        std::string value;
    };
    struct TitleCache {
        std::int32_t pid = 0;
        ProcessToken process;
        std::optional<std::string> value;
        double at = 0;
    };
    struct Binding {
        std::int32_t pid = 0;
        ProcessToken process;
        std::string markID;
    };
    struct BoundWindow {
        std::uint32_t id = 0;
        std::int32_t pid = 0;
        ProcessToken process;
    };

    void load();
    std::optional<ProcessToken> processToken(std::int32_t pid);
    std::optional<std::string> appBundleID(const WindowInfo& window);
    void bind(const WindowInfo& window, const std::string& markID);
    bool bindingCounts(std::uint32_t window, const Binding& binding, const std::map<std::uint32_t, std::int32_t>& listed);
    std::optional<std::string> cachedTitle(const WindowInfo& window, const ProcessToken& token);
    std::optional<std::string> freshTitle(const WindowInfo& window, const ProcessToken& token);
    const CustomMark* markWithID(const std::string& id) const;
    bool isBound(const std::string& markID) const;
    void eraseBindingsTo(const std::set<std::string>& markIDs);
    void changed();

    Defaults& m_defaults;
    Readers m_readers;
    std::function<void(const std::string&)> m_log;
    std::vector<CustomMark> m_marks;
    std::vector<std::string> m_keptEntries;      // unreadable stored entries, written back unchanged
    std::optional<Value> m_unreadableStoredValue; // kept aside before the first save overwrites it
    bool m_restDark = false;
    std::optional<std::string> m_lastError;

    bool m_resolving = false;
    std::set<std::int32_t> m_checkedPIDs;
    std::map<std::int32_t, ProcessToken> m_tokens;
    std::map<std::uint32_t, Binding> m_bindings;
    std::map<std::string, BoundWindow> m_bindingHistory;
    std::map<std::uint32_t, TitleCache> m_titles;
    std::map<std::int32_t, BundleCache> m_bundles;
};

} // namespace nokto
