#include "settings/HookSnippets.h"

#include "common/ProductInfo.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace nokto {

namespace {

constexpr const char* homeVariable = "$HOME";

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// The system's applications folder holds the install tree "<name>" with its programs in bin/.
std::string installedToolPath() {
    return std::string("/opt/") + ProductInfo::productName + "/bin/" + ProductInfo::toolName;
}

// The characters that keep a meaning inside the shell's double quotes lose it behind a backslash.
std::string quotedForShell(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\' || c == '$' || c == '`')
            out += '\\';
        out += c;
    }
    return out;
}

// The path as the shell reads it between double quotes; the "$HOME" that `hookToolPath` put first expands.
std::string shellPath(const std::string& toolPath) {
    const std::string home = homeVariable;
    if (toolPath.compare(0, home.size() + 1, home + "/") == 0)
        return home + quotedForShell(toolPath.substr(home.size()));
    return quotedForShell(toolPath);
}

// The contents of a JSON string (without its quotes).
std::string jsonString(const std::string& text) {
    const std::string quoted = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return quoted.substr(1, quoted.size() - 2);
}

// The contents of a TOML basic string (without its quotes).
std::string tomlString(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

} // namespace

std::string hookToolPath(const std::string& executable, const std::string& home,
                         const std::function<bool(const std::string&)>& isExecutableFile) {
    std::string path = folderOf(executable) + "/" + ProductInfo::toolName;
    if (!isExecutableFile(path))
        path = installedToolPath();
    if (!home.empty() && home != "/" && path.compare(0, home.size() + 1, home + "/") == 0)
        path = homeVariable + path.substr(home.size());
    return path;
}

HookSnippets hookSnippets(const std::string& toolPath) {
    const std::string tool = "\"" + shellPath(toolPath) + "\"";
    const std::string news = tool + " news \"Task finished\"";
    HookSnippets s;
    s.cliCommand = news;
    s.claudeCodeJSON =
        R"({"hooks":{"Stop":[{"hooks":[{"type":"command","command":")" + jsonString(tool + " claude stop") + R"("}]}]}})";
    s.codexTOML = R"(notify = ["bash", "-lc", ")" + tomlString(news) + R"("])";
    s.cursorJSON = R"({"version":1,"hooks":{"stop":[{"command":")" + jsonString(news) + R"("}]}})";
    s.setupPrompt = "One-time setup: add a native zero-token local lifecycle hook (Claude Code ~/.claude/settings.json "
                    "Stop, Codex ~/.codex/config.toml notify, or Cursor ~/.cursor/hooks.json stop) to run " +
                    news +
                    " locally after a turn ends. Do not add a per-turn system rule or call this from the model.";
    return s;
}

} // namespace nokto
