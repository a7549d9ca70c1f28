#include "app/SettingsMigration.h"

#include "common/BuiltInTables.h"
#include "common/SettingsReaders.h"

namespace nokto {

namespace {

std::string joinedLines(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) {
        if (!out.empty())
            out += "\n";
        out += item;
    }
    return out;
}

} // namespace

void migrateSettings(Defaults& defaults, const Screens& screens) {
    // The single covered screen of older versions becomes the list of the screens left uncovered.
    if (auto monitor = storedText(defaults, "monitor")) {
        if (!monitor->empty()) {
            std::vector<std::string> others;
            for (const ScreenInfo& screen : screens.screens())
                if (screen.name != *monitor)
                    others.push_back(screen.name);
            defaults.set("monitorsOff", Value(joinedLines(others)));
        }
        defaults.remove("monitor");
    }
    for (const char* key : {"keepCallsLit", "showKeptWindowPill"})
        if (defaults.value(key).isMissing())
            defaults.set(key, Value(false));
    if (!storedBool(defaults, "alertAppsMigratedV1")) {
        if (storedText(defaults, "messageApps") == std::optional<std::string>("net.whatsapp.WhatsApp\ncom.apple.MobileSMS"))
            defaults.set("messageApps", Value(joinedLines(defaultMessageApps())));
        const auto agents = storedText(defaults, "agentApps");
        if (agents == std::optional<std::string>("com.anthropic.claudefordesktop\ncom.openai.codex\ncom.google.antigravity") ||
            agents == std::optional<std::string>("com.anthropic.claudefordesktop\ncom.openai.codex\ncom.openai.chat\n"
                                                 "com.google.antigravity\n"
                                                 "com.apple.Safari.WebApp.A082848C-5014-4033-8479-E197F9539155"))
            defaults.set("agentApps", Value(joinedLines(defaultAgentApps())));
        defaults.set("alertAppsMigratedV1", Value(true));
    }
}

} // namespace nokto
