/*
 * Hands out fixed lists of app identifiers, names and prefixes by const reference. Each list is
 * built inside its own function on the first call and shared by later callers, so one list can be
 * made from another, as the browser list is, without depending on the order in which source files
 * set up their globals. The lists stay unchanged while the program runs, so a caller may keep the
 * reference instead of copying. Only the last function works on live data: it joins process ids,
 * the running apps and a map of reasons into text.
 */
#include "common/BuiltInTables.h"

namespace nokto {

// These ids also form the head of builtInBrowserIDs(), so one added here reaches that list as
// well.
const std::vector<std::string>& foreignBrowserIDs() {
    static const std::vector<std::string> ids = {
        "com.apple.Safari",
        "com.apple.SafariTechnologyPreview",
        "com.google.Chrome",
        "com.google.Chrome.beta",
        "com.google.Chrome.canary",
        "com.brave.Browser",
        "company.thebrowser.Browser",
        "com.microsoft.edgemac",
        "com.vivaldi.Vivaldi",
        "org.mozilla.firefox",
        "org.mozilla.firefoxdeveloperedition",
        "org.mozilla.nightly",
        "com.operasoftware.Opera",
        "app.zen-browser.zen",
        "com.kagi.kagimacOS",
    };
    return ids;
}

const std::vector<std::string>& builtInBrowserIDs() {
    // The lambda runs once, under the language's guard for local statics, so two threads that call
    // first at the same moment still get one finished list.
    static const std::vector<std::string> ids = [] {
        // A copy, since the foreign list is shared and must keep its contents. The insert below
        // puts this desktop's names after it and does not look for duplicates, so a new id has to
        // be checked against both parts by hand.
        std::vector<std::string> all = foreignBrowserIDs();
        // The same browsers as this desktop names them: desktop entries, else program names.
        all.insert(all.end(),
                   {"chromium", "chromium-browser", "org.chromium.Chromium", "google-chrome", "google-chrome-stable",
                    "google-chrome-beta", "google-chrome-unstable", "com.google.Chrome.desktop", "brave-browser",
                    "brave-browser-stable", "microsoft-edge", "microsoft-edge-stable", "com.microsoft.Edge", "vivaldi",
                    "vivaldi-stable", "firefox", "firefox-esr", "firefox-developer-edition", "firefox-nightly", "opera",
                    "com.opera.Opera", "zen", "zen-browser", "app.zen_browser.zen", "io.github.zen_browser.zen"});
        return all;
    }();
    return ids;
}

const std::vector<std::string>& defaultMessageApps() {
    static const std::vector<std::string> ids = {
        "net.whatsapp.WhatsApp", "com.apple.MobileSMS", "com.tdesktop.Telegram", "com.hnc.Discord",
        "com.tinyspeck.slackmacgap",
        // The same apps as this desktop's entries name them (packages and Flatpaks).
        "com.github.eneshecan.WhatsAppForLinux", "io.github.mimbrero.WhatsAppDesktop", "org.telegram.desktop",
        "com.discordapp.Discord", "discord", "com.slack.Slack", "slack",
    };
    return ids;
}

const std::vector<std::string>& defaultAgentApps() {
    static const std::vector<std::string> ids = {
        "com.anthropic.claudefordesktop", "com.openai.codex", "com.google.antigravity",
    };
    return ids;
}

// Each inner list is one app: "slack" and "com.slack.Slack" stand together, so either may answer
// for the other. A group of one id has no other name here. No id stands in two groups, and a new
// one must keep to that, or it would belong to two apps at once.
const std::vector<std::vector<std::string>>& appIdentityAliases() {
    static const std::vector<std::vector<std::string>> groups = {
        // With the ids this desktop's packages and Flatpaks give the same apps.
        {"net.whatsapp.WhatsApp", "desktop.WhatsApp", "com.github.eneshecan.WhatsAppForLinux",
         "io.github.mimbrero.WhatsAppDesktop"},
        {"com.tdesktop.Telegram", "ru.keepcoder.Telegram", "org.telegram.desktop", "telegram-desktop"},
        {"com.openai.codex", "com.openai.chat"},
        {"com.hnc.Discord", "com.discordapp.Discord", "discord"},
        {"com.tinyspeck.slackmacgap", "com.slack.Slack", "slack"},
        {"org.whispersystems.signal-desktop"},
        {"com.anthropic.claudefordesktop"},
        {"com.todesktop.230313mzl4w4u92"},
    };
    return groups;
}

// Entries have to be written in lower case, because callers lower-case a name before they compare
// it; one with a capital letter would never match. A look-up in the set compares whole names, not
// parts of them.
const std::set<std::string>& captureStateNames() {
    static const std::set<std::string> names = {
        "capturing", "native desktop capture", "desktop capture", "screen capture", "tab capture",
    };
    return names;
}

// Some programs appear in two spellings, such as "Alacritty" and "alacritty", so that a comparison
// that minds case finds both the desktop entry and the program name.
const std::vector<std::string>& builtInNeverKeptAppIDs() {
    static const std::vector<std::string> ids = {
        "com.openai.codex", "com.anthropic.claudefordesktop", "com.apple.Terminal", "com.google.antigravity",
        // The terminal emulators of this desktop, by desktop entry and by program name.
        "org.gnome.Terminal", "gnome-terminal", "org.gnome.Console", "kgx", "org.kde.konsole", "konsole",
        "xfce4-terminal", "org.xfce.terminal", "xterm", "debian-xterm", "uxterm", "debian-uxterm",
        "Alacritty", "alacritty", "kitty", "org.wezfurlong.wezterm", "wezterm", "foot", "terminator",
        "com.gexperts.Tilix", "tilix", "lxterminal", "mate-terminal", "qterminal", "rxvt-unicode", "urxvt",
    };
    return ids;
}

// The closing dot or hyphen is part of the match: "chrome-" begins "chrome-abc" but not
// "chromium". Some prefixes also begin a browser's own id, as "chromium-" does "chromium-browser";
// both sorts count as browsers.
const std::vector<std::string>& browserWebAppPrefixes() {
    static const std::vector<std::string> prefixes = {
        "com.apple.Safari.WebApp.", "com.google.Chrome.app.", "com.brave.Browser.app.", "com.microsoft.edgemac.app.",
        // Web apps installed by the browsers of this desktop get desktop entries of these names.
        "chrome-", "chromium-", "brave-", "msedge-", "vivaldi-", "org.gnome.Epiphany.WebApp",
    };
    return prefixes;
}

// Calling an empty std::function throws std::bad_function_call, so users have to test it before
// the call.
ResponsiblePIDFunction responsiblePIDFunction() { return {}; }

const std::string& accessibilityPaneName() {
    // The setting has kept this name on this desktop; no renamed pane needs a longer label.
    static const std::string name = "Accessibility";
    return name;
}

const std::string& accessibilityPaneLabel() {
    return accessibilityPaneName();
}

// With 42 running as "Music" for the reason "audio", and 43 having neither app nor reason, the
// result is "Music [audio]" and "43 []". The brackets stay even when there is no reason.
std::vector<std::string> appNames(const std::set<pid_t>& pids, const std::map<pid_t, std::string>& reasons,
                                  const Workspace& workspace) {
    std::vector<std::string> names;
    names.reserve(pids.size());
    for (pid_t pid : pids) {
        std::optional<RunningApp> app = workspace.app(pid);
        // The presence of the app is tested first, because reading the name of an empty optional
        // is undefined.
        std::string name = app && !app->name.empty() ? app->name : std::to_string(pid);
        auto reason = reasons.find(pid);
        names.push_back(name + " [" + (reason == reasons.end() ? std::string() : reason->second) + "]");
    }
    return names;
}

} // namespace nokto
