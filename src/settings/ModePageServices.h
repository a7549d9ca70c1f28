#pragma once

#include "films/ModeFilmKind.h"
#include "films/PreviewPlayback.h"
#include "platform/Platform.h"
#include "settings/HookCopyState.h"
#include "settings/InstalledAppCatalog.h"
#include "settings/Page.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace nokto {

class AppNames;
class CustomStore;

// What the mode pages of the settings window read beyond the stored settings and the model: the installed
// apps, the apps' shown names and icons, the films' playback record, the Custom store, the pinned windows,
// and the hook set-up panel's state (open, tab, the "Copied" mark), which outlives a page switch. Everything
// that changes asks the window to draw again through `changed`. Main thread only, but for the names and icons
// the installed-app scan fills from its queue.
class ModePageServices {
public:
    // `playback` is the settings model's one record of plays, which the window's closing and the motion
    // settings reach.
    ModePageServices(const Platform& platform, PreviewPlayback& playback, std::function<void()> changed);
    ~ModePageServices();
    ModePageServices(const ModePageServices&) = delete;
    ModePageServices& operator=(const ModePageServices&) = delete;

    // The page now shown: What stays lit and Alerts ask for a scan of the installed apps (at most once a
    // minute).
    void pageShown(Page page);

    InstalledAppCatalog& catalog() { return *m_catalog; }
    PreviewPlayback& playback() { return m_playback; }
    HookCopyState& hookCopy() { return m_hookCopy; }
    // The film the What stays lit page shows: the last row with a film the pointer went over.
    ModeFilmKind litFilm = ModeFilmKind::videoOnly;
    bool hookSetupOpen = false;
    int hookSetupTab = 1; // 2: "Config & CLI"; any other value: the first tab

    // The shown name of an app: the Name of its desktop entry, or of the entry of another id of the same app
    // (ids that differ in case, same-app groups, a Flatpak id and its package's); else its name through the
    // program's one name cache (the built-in names); else `runningName`, the name the desktop gives the app
    // while it runs (its window class, else its program), as the rest of the program names it; else the id.
    std::string appName(const std::string& id, const std::string& runningName = {});
    void useAppNames(AppNames& names) { m_names = &names; }
    // The icon file of an installed app the last scan found; none for any other.
    std::optional<std::string> iconPath(const std::string& id) const;
    // Whether the last scan found a desktop entry of this id.
    bool installed(const std::string& id) const;

    // The Custom store and the number of pinned windows, once the program has them.
    std::function<CustomStore*()> customStore = [] { return static_cast<CustomStore*>(nullptr); };
    std::function<std::size_t()> pinnedCount = [] { return std::size_t(0); };

    // The tool path the hook snippets name: duskcmd beside the running program, else the installed one.
    std::string hookToolPath() const;

private:
    void noteFound(const InstalledApp& app);
    std::optional<std::string> entryName(const std::string& id) const;

    const Platform& m_platform;
    std::function<void()> m_changed;
    PreviewPlayback& m_playback;
    HookCopyState m_hookCopy;
    AppNames* m_names = nullptr;
    mutable std::mutex m_iconsLock;
    std::map<std::string, std::string> m_icons; // filled by the scan's queue
    std::map<std::string, std::string> m_entryNames; // likewise
    std::unique_ptr<InstalledAppCatalog> m_catalog;
    SubscriptionId m_catalogObserver = 0;
};

} // namespace nokto
