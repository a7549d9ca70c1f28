/*
 * Checks how the path of the duskcmd tool becomes shell, JSON and TOML snippets for hooks, and how
 * long a "copied" mark lasts. A path goes from hookToolPath into hookSnippets, first compared as
 * plain text, then with real files: the snippets are parsed, run as child processes, and the
 * arguments the tool wrote down are compared. The copied mark is tested apart from that, in the
 * virtual time of a SimRunLoop, where nothing expires until advanceBy moves the clock.
 */
#include "backends/sim/SimRunLoop.h"
#include "settings/HookCopyState.h"
#include "settings/HookSnippets.h"
#include "support/ReadFile.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace nokto {
namespace {
namespace hook_snippets_test {

namespace fs = std::filesystem;

// The tool is looked for in the executable's own folder, with /opt/Nokto/bin/duskcmd as the
// fallback. A leading home folder is then swapped for the literal text $HOME: with home /home/al,
// /home/al/Applications/Nokto/bin/duskcmd becomes $HOME/Applications/Nokto/bin/duskcmd. An empty
// home shortens nothing.
TEST(HookSnippetsTest, TheToolPathPrefersTheToolBesideTheProgramAndNamesHomeForTheShell) {
    struct Case {
        const char* executable;
        const char* home;
        bool toolBeside;
        const char* path;
    };
    const std::vector<Case> cases{
        {"/home/al/Applications/Nokto/bin/nokto", "/home/al", true, "$HOME/Applications/Nokto/bin/duskcmd"},
        {"/home/al/build/nokto", "/home/al", false, "/opt/Nokto/bin/duskcmd"},
        {"/opt/Nokto/bin/nokto", "/home/al", true, "/opt/Nokto/bin/duskcmd"},
        // A folder that only starts with the home folder's letters is not in it.
        {"/home/alice/bin/nokto", "/home/al", true, "/home/alice/bin/duskcmd"},
        {"/home/al/bin/nokto", "", true, "/home/al/bin/duskcmd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable);
        std::string asked;
        const std::string path = hookToolPath(c.executable, c.home, [&](const std::string& candidate) {
            asked = candidate;
            return c.toolBeside;
        });
        EXPECT_EQ(path, c.path);
        // The lookup gets the real path, since a file check would not expand $HOME; the shortening
        // shows only in the result.
        EXPECT_EQ(asked, fs::path(c.executable).parent_path().string() + "/duskcmd");
    }
}

TEST(HookSnippetsTest, AnOrdinaryPathGivesThePlainTexts) {
    const HookSnippets s = hookSnippets("$HOME/Applications/Nokto/bin/duskcmd");
    // Double quotes let the shell expand $HOME while keeping a path with spaces as one word.
    EXPECT_EQ(s.cliCommand, R"("$HOME/Applications/Nokto/bin/duskcmd" news "Task finished")");
    // The shell's own quotes sit inside a JSON string here, so each is written as \" and comes
    // back as a plain quote once the JSON is parsed.
    EXPECT_EQ(s.claudeCodeJSON,
              R"({"hooks":{"Stop":[{"hooks":[{"type":"command","command":"\"$HOME/Applications/Nokto/bin/duskcmd\" claude stop"}]}]}})");
    EXPECT_EQ(s.codexTOML,
              R"(notify = ["bash", "-lc", "\"$HOME/Applications/Nokto/bin/duskcmd\" news \"Task finished\""])");
    EXPECT_EQ(s.cursorJSON,
              R"({"version":1,"hooks":{"stop":[{"command":"\"$HOME/Applications/Nokto/bin/duskcmd\" news \"Task finished\""}]}})");
    EXPECT_EQ(s.setupPrompt,
              "One-time setup: add a native zero-token local lifecycle hook (Claude Code ~/.claude/settings.json Stop, "
              "Codex ~/.codex/config.toml notify, or Cursor ~/.cursor/hooks.json stop) to run "
              "\"$HOME/Applications/Nokto/bin/duskcmd\" news \"Task finished\" locally after a turn ends. Do not add "
              "a per-turn system rule or call this from the model.");
}

// Runs a program with these arguments and HOME, without a shell of ours in between; its exit status.
int run(const std::vector<std::string>& argv, const std::string& home) {
    // The pointers lead into the strings of argv, which outlive the spawn call; the list must end
    // with a null pointer.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The child gets just these two variables, so $HOME in a snippet expands to the test's folder
    // and not to the real home. The strings must be complete before pointers to them are taken, as
    // a growing vector could move them.
    std::vector<std::string> envText{"HOME=" + home, "PATH=/usr/bin:/bin"};
    std::vector<char*> env;
    for (std::string& e : envText)
        env.push_back(e.data());
    env.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), env.data()) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and counts as -1, like one that could not be
    // started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The command of the Codex line, as TOML reads it (Python's own reader).
std::vector<std::string> codexArguments(const std::string& toml, const fs::path& folder) {
    const fs::path in = folder / "config.toml", out = folder / "notify.json";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // Python opens the file.
    std::ofstream(in) << toml << "\n";
    const std::string script = "import json,sys,tomllib\n"
                               "data = tomllib.load(open(sys.argv[1], 'rb'))\n"
                               "json.dump(data['notify'], open(sys.argv[2], 'w'))\n";
    // A failed parse gives an empty list, which the caller's check for three arguments turns into
    // a test failure.
    if (run({"python3", "-c", script, in.string(), out.string()}, folder.string()) != 0)
        return {};
    return nlohmann::json::parse(test::readFile(out.string())).get<std::vector<std::string>>();
}

// A path that quotes, backslashes, command substitutions or a line break could turn into another command: every
// snippet still parses as JSON or TOML and runs exactly the tool at that path with the expected arguments.
TEST(HookSnippetsTest, AHostileToolPathRunsOnlyThatToolWithItsArguments) {
    const fs::path root = fs::temp_directory_path() / ("hook-snippets-" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path home = root / "home";
    // The name mixes characters special to the shell, JSON or TOML. Its $HOME is part of the
    // folder name and must stay literal, unlike the $HOME/ that hookToolPath may put in front.
    const std::string hostile = "a\"b\\c$(touch PWNED)d`touch PWNED2`e$HOME\nf'g";
    // One folder lies under home and one outside, so both the shortened and the full form of the
    // path are run.
    for (const fs::path& folder : {home / hostile, root / "outside" / hostile}) {
        SCOPED_TRACE(folder.string());
        fs::create_directories(folder);
        // The fake tool writes its arguments one per line to the record file, so a wrongly split
        // "Task finished" would show as two lines.
        const fs::path tool = folder / "duskcmd", record = root / "arguments";
        std::ofstream(tool) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record.string()
                            << "'\n";
        fs::permissions(tool, fs::perms::owner_all);
        // No nokto file is created: only its folder matters, and the predicate finds the real
        // duskcmd there.
        const std::string path = hookToolPath((folder / "nokto").string(), home.string(),
                                              [](const std::string& p) { return fs::exists(p); });
        // rfind(text, 0) == 0 means "starts with", so $HOME/ must appear exactly when the folder
        // is under home.
        EXPECT_EQ(path.rfind("$HOME/", 0) == 0, folder.string().rfind(home.string(), 0) == 0);
        const HookSnippets s = hookSnippets(path);

        struct Command {
            const char* name;
            std::vector<std::string> argv;
            const char* expected;
        };
        // Three of the snippets hold one command line, which needs a shell to undo its quoting;
        // the Codex line names its own program and arguments.
        const auto shell = [](const std::string& command) { return std::vector<std::string>{"sh", "-c", command}; };
        const std::vector<Command> commands{
            {"CLI", shell(s.cliCommand), "news\nTask finished\n"},
            {"Claude Code",
             shell(nlohmann::json::parse(s.claudeCodeJSON)["hooks"]["Stop"][0]["hooks"][0]["command"]),
             "claude\nstop\n"},
            {"Cursor", shell(nlohmann::json::parse(s.cursorJSON)["hooks"]["stop"][0]["command"]),
             "news\nTask finished\n"},
            {"Codex", codexArguments(s.codexTOML, root), "news\nTask finished\n"},
        };
        for (const Command& c : commands) {
            SCOPED_TRACE(c.name);
            // Both forms have three parts, a shell, its option and the command. Stopping here also
            // keeps an empty list away from run, which uses args[0].
            ASSERT_EQ(c.argv.size(), 3u);
            // Without this, a command that never reached the tool could pass on the record left by
            // the one before.
            fs::remove(record);
            EXPECT_EQ(run(c.argv, home.string()), 0);
            EXPECT_EQ(test::readFile(record.string()), c.expected);
        }
        EXPECT_NE(s.setupPrompt.find(s.cliCommand), std::string::npos);
        for (const char* marker : {"PWNED", "PWNED2"}) {
            EXPECT_FALSE(fs::exists(root / marker));
            EXPECT_FALSE(fs::exists(home / marker));
        }
    }
    fs::remove_all(root);
}

TEST(HookCopyStateTest, TheCopiedMarkLastsTwoSecondsFromItsOwnCopy) {
    SimRunLoop loop;
    int changes = 0;
    HookCopyState state(loop, [&] { ++changes; });

    // Two kinds within 2 s: the first reset finds the second kind and leaves it.
    state.noteCopied(HookCopyKind::codex);
    loop.advanceBy(1.0);
    state.noteCopied(HookCopyKind::cursor);
    EXPECT_EQ(state.copied(), HookCopyKind::cursor);
    // Now at 2.5 s: the codex reset came due at 2.0 s, the cursor one is due at 3.0 s.
    loop.advanceBy(1.5);
    EXPECT_EQ(state.copied(), HookCopyKind::cursor);
    loop.advanceBy(0.6);
    EXPECT_EQ(state.copied(), HookCopyKind::none);
    // Two copies and one clearing; the codex reset that left the mark alone reports no change.
    EXPECT_EQ(changes, 3);

    // One kind twice, 1 s apart: the mark ends 2 s after the first copy.
    state.noteCopied(HookCopyKind::claudeCode);
    loop.advanceBy(1.0);
    state.noteCopied(HookCopyKind::claudeCode);
    // A reset compares only the kind, so the first copy's reset at 2.0 s clears the mark though
    // the second copy is just 1.05 s old.
    loop.advanceBy(1.05);
    EXPECT_EQ(state.copied(), HookCopyKind::none);
}

TEST(HookCopyStateTest, AResetAfterTheStateIsGoneDoesNothing) {
    SimRunLoop loop;
    {
        // An empty change callback is allowed. The loop is declared outside the block, so the
        // pending reset outlives the state.
        HookCopyState state(loop, {});
        state.noteCopied(HookCopyKind::cliCommand);
    }
    loop.advanceBy(3.0); // must not touch the destroyed state
}

} // namespace
} // anonymous namespace
} // namespace nokto
