// The browser navigation watch: while a focus mode runs over the black, the titles of the browser windows
// the user can see on the covered screens are read every tenth tick on the accessibility queue; a title that
// changed (another page, a new tab, the video left) is handed to the video page exit, which may let go of
// that window's video crop. A window's first reading only records its title.
#include "hub/Controller.h"

#include "activity/ActivityMonitor.h"
#include "common/SettingsReaders.h"
#include "common/SettingsTable.h"
#include "overlay/BlackOverlay.h"
#include "video/BrowserIdentity.h"
#include "video/BrowserTitles.h"
#include "video/FinderClassTests.h"
#include "video/VideoDetection.h"

#include <algorithm>
#include <cctype>

namespace nokto {

namespace {

// One window whose title is read.
struct TitleRead {
    // The title is looked up by process and bounds; the window number only serves as the key under
    // which the result is stored.
    std::uint32_t window = 0;
    std::int32_t pid = 0;
    WindowRect bounds;
};

// The cast to unsigned char is needed because std::isspace is undefined for negative values, which
// UTF-8 bytes can be. For text made only of spaces the two searches do not leave first before
// last, and the result is empty.
std::string trimmedTitle(const std::string& text) {
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    auto first = std::find_if_not(text.begin(), text.end(), isSpace);
    auto last = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
    return first < last ? std::string(first, last) : std::string();
}

// Matches anywhere in the lowercased title, so "Settings - Profile" counts as well as "settings"
// alone. Titles without one of these words are left to isNonVideoPageTitle().
bool namesNonVideoPage(const std::string& title) {
    const std::string t = lowercased(title);
    // The lone "a" is a separate literal because a hex escape takes in every hex digit that
    // follows; joined up, it would be read as part of \xB1.
    for (const char* word : {"new tab", "nueva pesta\xC3\xB1" "a", "start page", "p\xC3\xA1gina de inicio", "settings",
                             "configuraci\xC3\xB3n"})
        if (t.find(word) != std::string::npos)
            return true;
    return isNonVideoPageTitle(title);
}

} // namespace

// Keeps browser windows on layer 0 that touch a covered screen and measure at least 300 by 170.
// The kept window is taken even when other windows hide it; the rest must pass
// browserWindowVisibleEnough().
std::vector<WindowInfo> Controller::browserWindowsToWatch() {
    const std::int32_t own = m_platform.workspace.ownPid();
    const auto covered = sceneCoveredScreens();
    std::vector<WindowInfo> visible;
    // This program's own windows are left out so that they do not count as hiding the browser
    // windows behind them.
    for (const WindowInfo& w : sceneVisibleWindows())
        if (w.pid != own)
            visible.push_back(w);
    std::vector<WindowInfo> chosen;
    for (const WindowInfo& w : sceneSelectableWindows()) {
        if (w.pid == own || w.layer != 0 || w.bounds.width < 300 || w.bounds.height < 170 ||
            !windowTouchesScreens(w, covered) || !isBrowserPID(m_platform.workspace, w.pid))
            continue;
        const bool isKept = lighting.kept && lighting.kept->id == w.id;
        if (isKept || browserWindowVisibleEnough(w, visible))
            chosen.push_back(w);
    }
    return chosen;
}

// Expects the visible list from front to back: the entries before the window are the ones that can
// hide it. With 80% covered the visible share is 0.2 and the window is left out; exactly 0.25 is
// enough.
bool Controller::browserWindowVisibleEnough(const WindowInfo& w, const std::vector<WindowInfo>& visible) {
    const auto at = std::find_if(visible.begin(), visible.end(), [&](const WindowInfo& v) { return v.id == w.id; });
    // A window that is not in the list cannot be measured and is taken as visible.
    if (at == visible.end())
        return true;
    std::vector<WindowRect> inFront;
    // Strips of the same app less than 90 high are not counted as covering the window.
    for (auto it = visible.begin(); it != at; ++it)
        if (it->bounds.intersects(w.bounds) && !(it->pid == w.pid && it->bounds.height < 90))
            inFront.push_back(it->bounds);
    return visibleFraction(inFront, w.bounds) >= 0.25;
}

void Controller::readBrowserNavTitles() {
    if (!blackOverlay().isShown() || !focusExitsLive() || !m_platform.accessibility.isEnabled() ||
        videoState.browserNavReading)
        return;
    const std::vector<WindowInfo> chosen = browserWindowsToWatch();
    // Forgetting the titles makes the next reading of any window a first one, which records
    // without reacting.
    if (chosen.empty()) {
        lighting.browserNavTitles.clear();
        return;
    }
    std::vector<TitleRead> reads;
    // Holds every window asked for, including those whose title comes back empty, so the receiver
    // can tell a failed reading from a window no longer watched.
    std::map<std::uint32_t, std::int32_t> pids;
    for (const WindowInfo& w : chosen) {
        reads.push_back({w.id, w.pid, w.bounds});
        pids[w.id] = w.pid;
    }
    // Set before the work is queued and cleared in browserTitlesRead(), so at most one reading is
    // under way.
    videoState.browserNavReading = true;
    VideoDetection* video = &videoDetection();
    Accessibility* ax = &m_platform.accessibility;
    std::weak_ptr<bool> alive = lifetime();
    RunLoop& runLoop = m_platform.runLoop;
    const int session = blackout.session;
    accessibilityQueue().async([video, ax, reads, pids, alive, session, &runLoop, this] {
        std::map<std::uint32_t, std::string> titles;
        for (const TitleRead& r : reads) {
            // Checked again for each window, as the permission can be withdrawn while the work
            // waits or runs.
            if (!ax->isEnabled())
                continue;
            const std::string title = trimmedTitle(video->windowTitle(r.pid, r.bounds));
            // An empty title is left out, so a failed reading does not look like a change of page.
            if (!title.empty())
                titles[r.window] = title;
        }
        // The titles are handled back on the run loop, and dropped if the controller's lifetime
        // flag has gone or turned false.
        runLoop.post([alive, session, pids, titles, this] {
            const auto live = alive.lock();
            if (live && *live)
                browserTitlesRead(session, pids, titles);
        });
    });
}

void Controller::browserTitlesRead(int session, const std::map<std::uint32_t, std::int32_t>& pids,
                                   const std::map<std::uint32_t, std::string>& titles) {
    // Cleared before the early return; otherwise an answer from an ended session would block every
    // later reading.
    videoState.browserNavReading = false;
    if (!blackOverlay().isShown() || session != blackout.session)
        return;
    auto& known = lighting.browserNavTitles;
    // Goes by the windows asked for, not by the titles received, so a window whose reading failed
    // keeps its known title.
    std::erase_if(known, [&](const auto& entry) { return !pids.count(entry.first); });
    const WallTime now = m_platform.clock.now();
    const auto front = m_platform.workspace.frontmostApp();
    const bool typed = typedRecently(4);
    const bool agentMode = settings::agentMode.read(m_platform.defaults);
    for (const auto& [window, title] : titles) {
        const auto earlier = known.find(window);
        const bool first = earlier == known.end();
        const bool same = !first && earlier->second == title;
        // Stored after the comparison, since earlier points at this same entry, and before any
        // filter, so a change that is ignored below is not looked at again on the next reading.
        known[window] = title;
        if (first || same)
            continue; // a window's first reading only records its title
        const auto pid = pids.count(window) ? pids.at(window) : 0;
        const bool noMedia = !lighting.mediaNow.appPIDs.count(pid);
        const bool keptNoMedia = lighting.kept && lighting.kept->id == window && noMedia;
        const bool isFront = front && front->pid == pid;
        // In agent mode pages can change without the user. A change then counts only for a kept
        // window without media, or after recent typing in the front app when that app is not an
        // agent.
        if (agentMode && !keptNoMedia && (!typed || !isFront || activity().isAgentAppPID(pid)))
            continue;
        const bool nonVideo = namesNonVideoPage(title);
        // A background window going from one ordinary title to another 20 seconds after the last
        // input is ignored; the same window going to "New Tab" is handed on.
        if (keptNoMedia || nonVideo || isFront || secondsSinceInput() < 8)
            sceneTransaction(false, true, false,
                             [&, window = window] { exitVideoNavigation(window, nonVideo, noMedia, now, keptNoMedia); });
    }
}

} // namespace nokto
