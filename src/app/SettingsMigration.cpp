#include "app/SettingsMigration.h"

#include "common/BuiltInTables.h"
#include "common/SettingsTable.h"

namespace nokto {

namespace {

// A key older versions wrote and no version reads any more: the single covered screen, as its name.
constexpr TextSetting retiredCoveredScreen{"monitor", ""};

} // namespace

void migrateSettings(Defaults& defaults, const Screens& screens) {
    // The single covered screen of older versions becomes the list of the screens left uncovered.
    if (auto monitor = retiredCoveredScreen.stored(defaults)) {
        if (!monitor->empty()) {
            std::vector<std::string> others;
            for (const ScreenInfo& screen : screens.screens())
                if (screen.name != *monitor)
                    others.push_back(screen.name);
            settings::monitorsOff.write(defaults, others);
        }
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
