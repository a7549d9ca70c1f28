#include "hub/SettingsMigration.h"

#include "common/BuiltInTables.h"
#include "common/Log.h"
#include "common/SettingsTable.h"

#include <algorithm>

namespace nokto {

namespace {

// A key older versions wrote and no version reads any more: the single covered screen, as its name.
constexpr TextSetting retiredCoveredScreen{"monitor", ""};

std::string joinedNames(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names)
        out += (out.empty() ? "" : ", ") + name;
    return out.empty() ? "none" : out;
}

// The other screens are left uncovered. A name that matches no screen here would leave every screen
// uncovered and make every black-out do nothing, so then every screen stays covered.
void carryCoveredScreenOver(Defaults& defaults, const std::string& monitor, const std::vector<ScreenInfo>& screens) {
    std::vector<std::string> names;
    for (const ScreenInfo& screen : screens)
        names.push_back(screen.name);
    if (std::find(names.begin(), names.end(), monitor) == names.end()) {
        logLine("settings: the old covered screen \"" + monitor + "\" names no screen here (screens: " +
                joinedNames(names) + "); every screen stays covered");
        return;
    }
    std::vector<std::string> others;
    for (const std::string& name : names)
        if (name != monitor)
            others.push_back(name);
    settings::monitorsOff.write(defaults, others);
    logLine("settings: the old covered screen \"" + monitor + "\" stays the one covered; left uncovered: " +
            joinedNames(others));
}

} // namespace

void migrateSettings(Defaults& defaults, const Screens& screens) {
    // The single covered screen of older versions becomes the list of the screens left uncovered.
    if (auto monitor = retiredCoveredScreen.stored(defaults)) {
        if (!monitor->empty())
            carryCoveredScreenOver(defaults, *monitor, screens.screens());
        retiredCoveredScreen.remove(defaults);
    }
    for (const BoolSetting* setting : {&settings::keepCallsLit, &settings::showKeptWindowPill})
        if (!setting->isStored(defaults))
            setting->write(defaults, false);
    if (!settings::alertAppsMigratedV1.read(defaults)) {
        if (settings::messageApps.storedText(defaults) ==
            std::optional<std::string>("net.whatsapp.WhatsApp\ncom.apple.MobileSMS"))
            settings::messageApps.write(defaults, defaultMessageApps());
        const auto agents = settings::agentApps.storedText(defaults);
        if (agents == std::optional<std::string>("com.anthropic.claudefordesktop\ncom.openai.codex\ncom.google.antigravity") ||
            agents == std::optional<std::string>("com.anthropic.claudefordesktop\ncom.openai.codex\ncom.openai.chat\n"
                                                 "com.google.antigravity\n"
                                                 "com.apple.Safari.WebApp.A082848C-5014-4033-8479-E197F9539155"))
            settings::agentApps.write(defaults, defaultAgentApps());
        settings::alertAppsMigratedV1.write(defaults, true);
    }
}

} // namespace nokto
