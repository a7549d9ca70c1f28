/*
 * Builds the news parts, wires them to each other and passes outside calls on to them. A poll asks
 * the watcher for news and hands each report to the lighting, provided a hub is attached; an app
 * that came forward is looked up by process id before the watcher hears of it. Lighting and peek
 * share the state, watcher, pill and names through one parts struct.
 */
#include "news/News.h"

#include "common/Localization.h"

namespace nokto {

// The members are built in the order the class declares them. The pill's callback reads m_parts,
// which is built after the pill, so it must not run before construction ends. The entry folders
// are read once here, the language at each lookup.
News::News(const Platform& platform, std::function<bool()> micInUse)
    : m_platform(platform),
      m_names([folders = platform.paths.desktopEntryFolders()](const std::string& id) {
          return desktopEntryName(id, folders, uiLanguageCode());
      }),
      m_watcher(NewsWatcher::Services{m_platform.badges, m_platform.workspace, m_platform.defaults,
                                      m_platform.runLoop, m_names, [clock = &m_platform.clock] {
                                          return clock->uptime();
                                      }}),
      m_pill(AgentReviewPill::Services{m_platform.panels, m_platform.runLoop,
                                       [this] { return m_parts.hub && m_parts.hub->prefersPlainSurfaces(); },
                                       [] { return uiLanguageCode(); },
                                       [](const std::string& text) { return localized(text, uiLanguageCode()); }}),
      m_parts{m_platform, m_state, m_watcher, m_pill, m_names, std::move(micInUse)} {}

void News::poll() {
    // The callback holds only a weak reference, so a report delivered after this object is gone
    // finds the flag expired and touches no member.
    std::weak_ptr<bool> alive = m_alive;
    m_watcher.poll([this, alive](const std::string& text, const std::string& appKey) {
        if (auto a = alive.lock(); a && *a && m_parts.hub)
            m_lighting.newsWake(text, appKey, false);
    });
}

void News::clear() {
    m_state.newsPulses.states.clear();
    m_state.newsVisited.clear();
    m_state.newsAt.clear();
    m_state.newsSticky.clear();
}

void News::appCameForward(std::int32_t pid) {
    if (const auto app = m_platform.workspace.app(pid))
        m_watcher.appCameForward(*app);
}

} // namespace nokto
