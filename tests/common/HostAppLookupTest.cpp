/*
 * Tests how a process is traced to the desktop app that hosts it, using a fake /proc, install
 * trees and desktop entries inside a temporary folder. A test describes processes as plain
 * records, the fixture writes them out as files, and a lookup pointed at those folders reads them
 * back. Files have to be written before the lookup is asked. The tests go from parsing one stat
 * line, through naming a single process, to walking up the chain of parents and falling back to
 * the terminal that owns the session.
 */
#include "common/HostAppLookup.h"
#include "support/x11/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace nokto {
namespace {
namespace host_app_lookup_test {

namespace fs = std::filesystem;

void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so the text is flushed and the file closed by the end of this
    // statement.
    std::ofstream(path) << text;
}

// A process as the fixture's /proc shows it.
struct FixtureProcess {
    pid_t pid;
    std::string name; // as in the stat line, between the parentheses
    pid_t parent;
    std::string executable; // below the fixture folder; empty: no exe link
    // A login session scope, which names no app; a case that wants the cgroup to identify one
    // replaces it.
    std::string cgroup = "0::/user.slice/user-1000.slice/session-2.scope\n";
    std::string sandboxApp; // non-empty: a .flatpak-info naming it
    // No test creates a process 42, so the session fallback finds no leader unless a case sets
    // this field.
    pid_t session = 42;
};

// A /proc-like folder, install trees and desktop entries, all in one temporary folder.
class HostAppFixture {
public:
    void add(const FixtureProcess& process) {
        const fs::path folder = procRoot() / std::to_string(process.pid);
        // After the name come state, parent, process group and session. The name is written
        // unescaped, so one containing parentheses or blanks reaches the parser just as ambiguous
        // as a real stat line.
        writeText(folder / "stat", std::to_string(process.pid) + " (" + process.name + ") S " +
                                       std::to_string(process.parent) + " 42 " + std::to_string(process.session) +
                                       " 0 -1 4194560 100 0 0 0\n");
        writeText(folder / "cgroup", process.cgroup);
        if (!process.executable.empty()) {
            writeText(root() / process.executable, "binary");
            // The link points at a file created just above, so the executable path resolves to
            // something that exists.
            fs::create_symlink(root() / process.executable, folder / "exe");
        }
        if (!process.sandboxApp.empty())
            writeText(folder / "root/.flatpak-info", "[Application]\nname=" + process.sandboxApp + "\nruntime=x\n");
    }
    void addTree(const std::string& folder, const std::string& appInfo) { writeText(root() / folder / "app-info.json", appInfo); }
    void addDesktopEntry(const std::string& file, const std::string& text) { writeText(applications() / file, text); }

    HostAppSources sources() const { return {procRoot().string(), {applications().string()}}; }

private:
    fs::path root() const { return m_folder.path(); }
    fs::path procRoot() const { return root() / "proc"; }
    fs::path applications() const { return root() / "share/applications"; }

    test::TemporaryFolder m_folder;
};

TEST(HostAppLookupTest, ParentPidIsTheSecondFieldAfterTheLastParenthesis) {
    struct Case {
        std::string stat;
        std::optional<pid_t> parent;
    };
    // In the second case the name itself contains ") S 7 8", so only the last closing parenthesis
    // marks its end. What follows is "R 201", giving parent 201. A line without a closing
    // parenthesis, or with nothing after the state, has no parent.
    const std::vector<Case> cases = {
        {"300 (bash) S 200 300 300 0", 200},
        {"300 (my ) tool (x) S 7 8) R 201 300 300 0", 201},
        {"300 (a b) S 202", 202},
        {"300 (no close S 200", std::nullopt},
        {"300 (cut) S", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parentPidFromStat(c.stat), c.parent) << c.stat;
}

TEST(HostAppLookupTest, FindsTheAppOfEachKindOfProcess) {
    HostAppFixture fixture;
    fixture.addTree("opt/Outer", R"({"id": "org.example.Outer", "version": "1"})");
    fixture.addTree("opt/Outer/lib/Inner", R"({"id": "org.example.Inner"})");
    fixture.addTree("opt/NoId", R"({"version": "1"})");
    // Folders that only bear the names of the files the lookup reads.
    fixture.addTree("srv/app-info.json", R"({"id": "org.example.Folder"})");
    fixture.addDesktopEntry("folder.desktop/x", "");
    fixture.addDesktopEntry("org.example.Editor.desktop",
                            "[Desktop Entry]\nName=Editor\nExec=/usr/bin/exedit %F\n[Desktop Action new]\nExec=other\n");
    fixture.addDesktopEntry("kitty.desktop", "[Desktop Entry]\nName=kitty\nExec=kitty\n");

    struct Case {
        FixtureProcess process;
        std::optional<std::string> app;
    };
    // Each source of an app id is covered. In the unit names the app- prefix, the launcher part
    // gnome- and the trailing -4242 or @a1b2 are cut off, and \x2d is decoded to a hyphen. Process
    // 12 has two candidates, and the sandbox file wins over the unit name. Process 13 lies in two
    // nested trees, and the outer one gives the id. Process 15 shows that Kitty still finds the
    // entry for kitty.
    const std::vector<Case> cases = {
        {{10, "gnome-terminal-", 1, "usr/bin/gnome-terminal-server",
          "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.gnome.Terminal-4242.scope\n"},
         "org.gnome.Terminal"},
        {{11, "code", 1, "usr/bin/code",
          "0::/user.slice/user@1000.service/app.slice/app-org.example.my\\x2dcode@a1b2.service\n"},
         "org.example.my-code"},
        {{12, "sandboxed", 1, "app/bin/sandboxed", "0::/user.slice/app-flatpak-org.example.Box-77.scope\n",
          "org.example.Sandboxed"},
         "org.example.Sandboxed"},
        {{13, "inner tool", 1, "opt/Outer/lib/Inner/bin/tool"}, "org.example.Outer"},
        {{14, "exedit", 1, "usr/bin/exedit"}, "org.example.Editor"},
        {{15, "kitty", 1, "home/u/bin/Kitty"}, "kitty"},
        {{16, "noid", 1, "opt/NoId/bin/noid"}, std::nullopt},
        {{17, "bash", 1, "usr/bin/bash"}, std::nullopt},
        {{19, "folder", 1, "srv/bin/folder"}, std::nullopt},
        {{18, "kworker", 1, ""}, std::nullopt},
    };
    for (const Case& c : cases)
        fixture.add(c.process);
    HostAppLookup lookup(fixture.sources());
    for (const Case& c : cases)
        EXPECT_EQ(lookup.appIDOf(c.process.pid), c.app) << c.process.name;
}

TEST(HostAppLookupTest, WalksUpPastTheProductsOwnIdsWithinSixteenProcesses) {
    const std::string terminalUnit = "0::/user.slice/app.slice/app-org.example.Term-9.scope\n";
    struct Case {
        std::string what;
        std::vector<FixtureProcess> chain; // from the first parent upwards
        std::optional<std::string> host;
    };
    // Process 1 carries a unit that would yield org.example.Term, so an empty result shows that it
    // was not consulted. The process that is its own parent checks that the walk ends instead of
    // looping.
    const std::vector<Case> cases = {
        {"a parent named with a parenthesis and blanks",
         {{300, "agent ) S 999 (x", 301, "usr/bin/agent"}, {301, "term", 1, "usr/bin/term", terminalUnit}},
         "org.example.Term"},
        {"own ids are passed over",
         {{300, "nokto", 301, "opt/Nokto/bin/nokto"},
          {301, "helper", 302, "opt/Tamsel/bin/helper"},
          {302, "term", 1, "usr/bin/term", terminalUnit}},
         "org.example.Term"},
        {"process 1 is never examined", {{300, "sh", 1, "usr/bin/sh"}, {1, "init", 0, "usr/bin/term", terminalUnit}}, std::nullopt},
        {"a first parent below 2", {{1, "init", 0, "usr/bin/term", terminalUnit}}, std::nullopt},
        {"a parent that is itself", {{300, "odd", 300, "usr/bin/odd"}}, std::nullopt},
        {"an unreadable parent", {{300, "sh", 555, "usr/bin/sh"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        // The cases reuse the same pids, so each needs its own folder; leftovers would add parents
        // that the case does not describe.
        HostAppFixture fixture;
        // These two ids are the ones the walk has to skip. The trees exist in every case but
        // matter only where an executable lies inside them.
        fixture.addTree("opt/Nokto", R"({"id": "local.umbrafold"})");
        fixture.addTree("opt/Tamsel", R"({"id": "com.tamsel.umbrafold"})");
        for (const FixtureProcess& process : c.chain)
            fixture.add(process);
        EXPECT_EQ(HostAppLookup(fixture.sources()).hostAppID(c.chain.front().pid), c.host) << c.what;
    }
}

// Without an app found on the way up, the terminal the command was typed in names it: the program that
// started the shell leading the command's session.
TEST(HostAppLookupTest, WithoutAnAppTheTerminalOfTheSessionNamesIt) {
    struct Case {
        std::string what;
        std::vector<FixtureProcess> processes; // the first is the command's parent
        std::optional<std::string> host;
    };
    // In the first case process 300 belongs to session 200. Its leader, bash with pid 200, was
    // started by 100, so that program's file name, xterm, is the answer. The empty braces replace
    // the default cgroup with empty text and leave out the sandbox file, so neither can name an
    // app first. The other cases break one link each: the leader's parent is process 1, the leader
    // is not in the chain, or the terminal's executable is a memory file with no usable name.
    const std::vector<Case> cases = {
        {"an agent in a shell in xterm",
         {{300, "node", 200, "usr/bin/node", {}, {}, 200},
          {200, "bash", 100, "usr/bin/bash", {}, {}, 200},
          {100, "xterm", 1, "usr/bin/xterm", {}, {}, 100}},
         "xterm"},
        {"a session led from process 1", {{300, "sh", 200, "usr/bin/sh", {}, {}, 200}, {200, "sh", 1, "usr/bin/sh", {}, {}, 200}},
         std::nullopt},
        {"a session leader the walk never reached", {{300, "sh", 1, "usr/bin/sh", {}, {}, 250}}, std::nullopt},
        {"a terminal run from an anonymous memory file",
         {{300, "bash", 100, "usr/bin/bash", {}, {}, 300}, {100, "runner", 1, "memfd:sealed-1 (deleted)", {}, {}, 100}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        HostAppFixture fixture;
        for (const FixtureProcess& process : c.processes)
            fixture.add(process);
        EXPECT_EQ(HostAppLookup(fixture.sources()).hostAppID(c.processes.front().pid), c.host) << c.what;
    }
    // The session is the fourth field after the last parenthesis: state S, parent 200, group 300,
    // session 301. The next line ends after the group, so it has none.
    EXPECT_EQ(sessionFromStat("300 (a) b) S 200 300 301 0"), 301);
    EXPECT_EQ(sessionFromStat("300 (a) S 200 300"), std::nullopt);
}

TEST(HostAppLookupTest, GivesUpAfterSixteenProcesses) {
    // With 15 plain processes, pids 100 to 114, the terminal is 115 and the sixteenth examined,
    // which is still within the limit. With 16 it is the seventeenth and is not reached.
    for (const int plainProcesses : {15, 16}) {
        HostAppFixture fixture;
        // Each process names the next pid as its parent, so the last one leads to the terminal
        // added after the loop.
        for (int i = 0; i < plainProcesses; ++i)
            fixture.add({pid_t(100 + i), "sh", pid_t(101 + i), "usr/bin/sh"});
        fixture.add({pid_t(100 + plainProcesses), "term", 1, "usr/bin/term",
                     "0::/user.slice/app.slice/app-org.example.Term-9.scope\n"});
        const auto host = HostAppLookup(fixture.sources()).hostAppID(100);
        EXPECT_EQ(host, plainProcesses < HostAppLookup::maxExamined ? std::optional<std::string>("org.example.Term")
                                                                    : std::nullopt)
            << plainProcesses;
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
