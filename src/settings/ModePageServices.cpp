/*
 * Gathers what the mode pages read about apps: names, icon paths, whether an id is installed, and
 * the hook tool's path. Showing the lit or alerts page asks the catalogue to refresh, and each app
 * found passes through noteFound into two maps. The lookups read those maps from the main thread,
 * so m_iconsLock guards both sides. Catalogue and hook-copy changes both end in m_changed, which
 * must stay callable as long as this object lives.
 */
#include "settings/ModePageServices.h"

#include "common/Localization.h"
#include "news/AppNames.h"
#include "settings/AppLists.h"
#include "settings/HookSnippets.h"

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace nokto {

namespace {

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    // The regular-file test is needed because directories usually carry the execute bit too; stat
    // follows symbolic links, so a link to a program passes.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

ModePageServices::ModePageServices(const Platform& platform, PreviewPlayback& playback, std::function<void()> changed)
    : m_platform(platform), m_changed(std::move(changed)), m_playback(playback),
      m_hookCopy(platform.runLoop, [this] { m_changed(); }) {
    InstalledAppCatalog::Services services{platform.workspace, platform.runLoop, platform.clock,
                                           [] { return uiLanguageCode(); },
                                           [this](const InstalledApp& app) { noteFound(app); }};
    m_catalog = std::make_unique<InstalledAppCatalog>(std::move(services));
    m_catalogObserver = m_catalog->onChange([this] { m_changed(); });
}

ModePageServices::~ModePageServices() { m_catalog->removeObserver(m_catalogObserver); }

void ModePageServices::pageShown(Page page) {
    if (page == Page::lit || page == Page::alerts)
        m_catalog->refresh(false);
}

// Called on the scan's queue: the shown name goes into the name cache there, so sorting a menu later costs
// the main thread nothing.
void ModePageServices::noteFound(const InstalledApp& app) {
    if (m_names)
        m_names->displayName(app.id);
    // Taken only after the name lookup above, so a slow lookup never holds up a reader. An empty
    // name or path leaves any earlier value in place.
    std::lock_guard<std::mutex> hold(m_iconsLock);
    if (!app.name.empty())
        m_entryNames[app.id] = app.name;
    if (!app.iconPath.empty())
        m_icons[app.id] = app.iconPath;
}

std::optional<std::string> ModePageServices::entryName(const std::string& id) const {
    // The names of the entries the last scan read.
    std::lock_guard<std::mutex> hold(m_iconsLock);
    if (const auto it = m_entryNames.find(id); it != m_entryNames.end())
        return it->second;
    // No exact id matched, so the first entry in id order that counts as the same app gives the
    // name.
    for (const auto& [entry, name] : m_entryNames)
        if (appLists::sameApp(id, entry))
            return name;
    return std::nullopt;
}

std::string ModePageServices::appName(const std::string& id, const std::string& runningName) {
    if (std::optional<std::string> name = entryName(id))
        return *name;
    const std::string named = m_names ? m_names->displayName(id) : knownAppName(id).value_or(id);
    // A name equal to the id counts as no name found: id "foo" with running name "Foo" gives
    // "Foo", and with an empty running name gives "foo".
    return named == id && !runningName.empty() ? runningName : named;
}

bool ModePageServices::installed(const std::string& id) const {
    const std::vector<std::string>& ids = m_catalog->installedIDs();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::optional<std::string> ModePageServices::iconPath(const std::string& id) const {
    std::lock_guard<std::mutex> hold(m_iconsLock);
    const auto it = m_icons.find(id);
    if (it == m_icons.end())
        return std::nullopt;
    return it->second;
}

std::string ModePageServices::hookToolPath() const {
    // The nokto:: qualifier is needed, since the member of the same name hides the free function.
    return nokto::hookToolPath(m_platform.paths.executable(), m_platform.paths.home(), isExecutableFile);
}

} // namespace nokto
