#pragma once

#include <functional>
#include <string>

namespace nokto {

// The texts the Alerts page hands the user so that an AI coding tool runs duskcmd after every turn: the shell
// command, the hooks of three tools and a one-time set-up prompt. Each text is copied as it is; nothing here
// runs the tool or writes a configuration file.
struct HookSnippets {
    std::string cliCommand;
    std::string claudeCodeJSON;
    std::string codexTOML;
    std::string cursorJSON;
    std::string setupPrompt;
};

// Where the snippets find duskcmd: beside the running program when an executable is there, else in the
// system's applications folder; a path under `home` starts with "$HOME" so the tool's shell expands it.
std::string hookToolPath(const std::string& executable, const std::string& home,
                         const std::function<bool(const std::string&)>& isExecutableFile);

// The snippets for a tool path. The path is quoted for the shell's double quotes (a leading "$HOME" stays
// expandable) and each command then quoted as a JSON or TOML string, so no character of the path can change
// what the AI tool runs; an ordinary path gives plain texts.
HookSnippets hookSnippets(const std::string& toolPath);

} // namespace nokto
