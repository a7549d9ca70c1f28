// The modes provider of the program: Custom mode's store, actions and reveals behind the hub's questions.
#include "modes/ProgramModes.h"

#include "common/Log.h"
#include "common/SettingsTable.h"
#include "platform/Platform.h"

#include <cmath>

namespace nokto {

CustomStore::Readers customStoreReaders(const Platform& platform) {
    CustomStore::Readers readers;
    Workspace& workspace = platform.workspace;
    WindowList& windowList = platform.windowList;
    readers.bundleID = [&workspace](const WindowInfo& w) -> std::optional<std::string> {
        const auto app = workspace.app(w.pid);
        if (!app || app->bundleId.empty())
            return std::nullopt;
        return app->bundleId;
    };
    readers.processIdentity = [&workspace](std::int32_t pid) -> std::optional<CustomStore::ProcessToken> {
        if (pid <= 0)
            return std::nullopt;
        const auto app = workspace.app(pid);
        if (!app || !(app->launchDate > 0) || !std::isfinite(app->launchDate))
            return std::nullopt;
        const double whole = std::floor(app->launchDate);
        const auto micro = std::uint64_t(std::llround((app->launchDate - whole) * 1e6));
        return CustomStore::ProcessToken{std::uint64_t(whole), std::min<std::uint64_t>(micro, 999'999)};
    };
    readers.windowTitle = [&windowList](const WindowInfo& w) -> std::optional<std::string> {
        const Value records = windowList.windowRecord(w.id);
        const Value::Array* list = records.asArray();
        if (!list || list->empty())
            return std::nullopt;
        const auto title = list->front()[WindowKeys::name].asString();
        if (!title || title->empty())
            return std::nullopt;
        return title;
    };
    readers.windowPresence = [&windowList](std::uint32_t id) { return Windows::presence(windowList, id); };
    Clock& clock = platform.clock;
    readers.now = [&clock] { return clock.now(); };
    return readers;
}

ProgramModes::ProgramModes(const Platform& platform) : m_platform(platform) {}

ProgramModes::~ProgramModes() = default;

void ProgramModes::connectHub(CustomHub& hub) {
    m_hub = &hub;
    Defaults& defaults = m_platform.defaults;
    m_custom = std::make_unique<CustomMode>(
        hub, [this]() -> CustomStore& { return customStore(); },
        [&defaults] { return settings::customTrigger.read(defaults) == "click"; });
}

CustomStore& ProgramModes::customStore() {
    if (!m_store)
        m_store = std::make_unique<CustomStore>(m_platform.defaults, customStoreReaders(m_platform),
                                                [](const std::string& line) { logLine(line); });
    return *m_store;
}

void ProgramModes::loadCustomStore() { customStore(); }

void ProgramModes::installClickMonitor() {
    if (m_hub)
        m_hub->followLeftButton();
}

void ProgramModes::fillCustomScene(CustomScene& scene) {
    if (m_custom)
        m_custom->fillScene(scene);
}

void ProgramModes::refreshCustomActions() {
    if (m_custom)
        m_custom->refreshActions();
}

void ProgramModes::pruneCustomReveals() {
    if (m_custom)
        m_custom->clearReveals();
}

bool ProgramModes::customRestDark() { return customStore().restDark(); }

std::optional<std::pair<WindowInfo, bool>> ProgramModes::customWindowAt(Point point) {
    return m_custom ? m_custom->windowAt(point) : std::nullopt;
}

std::vector<Rect> ProgramModes::customWindowFrames() {
    std::vector<Rect> out;
    if (!m_custom)
        return out;
    const double H = firstScreenHeight(m_platform.screens.screens());
    for (const WindowInfo& w : m_custom->windows())
        out.push_back(toScreen(w.bounds, H));
    return out;
}

void ProgramModes::revealCustomWindow(WallTime now, bool recentInput) {
    if (m_custom)
        m_custom->maintainReveals(now, recentInput);
}

void ProgramModes::updateCustomRevealDrag(const WindowInfo& window, WallTime now) {
    if (m_custom)
        m_custom->revealVanishedWindow(window, now);
}

bool ProgramModes::customEffectClosing(std::uint32_t windowNumber) {
    return m_custom && m_custom->isClosing(windowNumber);
}

void ProgramModes::finishCustomEffect(std::uint32_t windowNumber) {
    if (m_custom)
        m_custom->finishGoingDark(windowNumber);
}

} // namespace nokto
