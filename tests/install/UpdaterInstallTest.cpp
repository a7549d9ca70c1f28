// The install from the refreshed manifest to the swap and relaunch, with real fixture trees and archives
// in temporary folders; the update host is canned and time is virtual.
#include "install/UpdateUrlRule.h"
#include "support/install/UpdaterHarness.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <sched.h>
#include <filesystem>
#include <sys/mount.h>

namespace nokto {
namespace {
namespace updater_install_test {

namespace fs = std::filesystem;
using testing::ArchiveEntry;
using testing::FixtureRelease;
using testing::UpdaterHarness;

// Runs whole installs on real signed trees and archives: check, refresh, download, digest and
// size, unpacking, signature, swap and relaunch. A test arranges the answers and the harness
// first, because checkAndInstall then carries the flow to its end, and afterwards compares the
// tree, log, status text and leftovers. A failure before the swap must leave the installed tree
// alone, and a new copy that fails at once has the old tree put back. A folder that cannot or must
// not be replaced gets the verified archive instead.
TEST(UpdaterInstall, ReplacesTheTreeRelaunchesAndLeavesNothing) {
    UpdaterHarness h;
    h.serveRelease();
    h.checkAndInstall();
    EXPECT_EQ(h.installedVersion(), "2.0.0");
    EXPECT_TRUE(h.logged("updater: replaced bundle at " + h.installedTree() + " with 2.0.0 (build 50)"));
    EXPECT_TRUE(h.logged("updater: installed 2.0.0 (build 50); relaunching"));
    EXPECT_EQ(h.relaunched, std::vector<std::string>{h.installedTree() + "/bin/nokto"});
    EXPECT_EQ(h.terminations, 1);
    EXPECT_EQ(h.updater->state().statusText, "Updated to Nokto 2.0.0. Relaunching\u2026");
    EXPECT_FALSE(h.updater->state().available);
    EXPECT_FALSE(h.updater->state().busy);
    EXPECT_TRUE(h.nothingLeftBehind());
    EXPECT_EQ(h.trashed, std::vector<std::string>{fs::path(h.installedTree()).parent_path() / "Nokto 1.0.0"})
        << "the replaced tree goes to the Trash, not away, named for its version, from beside the new one";
    // Reading the file back from the trash shows that the old tree itself arrived there, beyond
    // the request that named it.
    EXPECT_NE(testing::readFile(h.trash() + "/1/app-info.json").find("1.0.0"), std::string::npos);
    EXPECT_TRUE(h.logged("updater: the previous version moved to the Trash as \"Nokto 1.0.0\""));
}

// A new copy that ends with a failure right after its start never ran: the previous tree goes back into
// place and this copy keeps running; one that ends later, or not at all, has started.
TEST(UpdaterInstall, ANewCopyThatFailsAtOncePutsThePreviousTreeBack) {
    struct Case {
        const char* name;
        bool exchangeWorks;
        // The delay after the start, then the exit status; an absent value stands for a copy that
        // keeps running.
        std::optional<std::pair<Seconds, int>> exit;
        bool putBack;
    };
    // The status 128 + 11 is the usual form for a process ended by signal 11, so that row expects
    // 139 in the log. Both the delay and the status count: status 0 at once is a good start, and
    // status 1 after 60 s comes too late to undo the install.
    const std::vector<Case> cases{
        {"fails at once", true, std::pair<Seconds, int>{0, 1}, true},
        {"killed at once, after the fallback swap", false, std::pair<Seconds, int>{0, 128 + 11}, true},
        {"ends well at once", true, std::pair<Seconds, int>{0, 0}, false},
        {"fails long after its start", true, std::pair<Seconds, int>{60, 1}, false},
        {"keeps running", true, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdaterHarness h;
        h.relaunchExit = c.exit;
        if (!c.exchangeWorks)
            h.updater->setInstallPlaceForTesting([](InstallPlace& place) {
                // A failing exchange forces the swap by separate renames, so putting the old tree
                // back is also tried from the state which that path leaves.
                place.renames.exchange = [](int, const char*, int, const char*) { return -1; };
            });
        h.serveRelease();
        h.checkAndInstall();
        // The new copy is started once in both outcomes; putting the old tree back does not start
        // anything again.
        EXPECT_EQ(h.relaunched.size(), 1u);
        EXPECT_TRUE(h.nothingLeftBehind());
        if (c.putBack) {
            EXPECT_EQ(h.installedVersion(), "1.0.0");
            EXPECT_EQ(h.terminations, 0) << "this copy keeps running";
            // The rows that put the tree back all carry an exit, so reading the status from the
            // optional holds in this branch.
            EXPECT_TRUE(h.logged("updater: the new copy exited at once with status " +
                                 std::to_string(c.exit->second) + "; put the previous version back"));
            EXPECT_EQ(h.updater->state().statusText, "Could not replace application bundle.");
            EXPECT_EQ(h.updater->state().lastError, h.updater->state().statusText);
            // Neither tree is offered to the Trash here: the old one is in use again, and the new
            // one is removed with the other leftovers.
            EXPECT_TRUE(h.trashed.empty());
        } else {
            EXPECT_EQ(h.installedVersion(), "2.0.0");
            EXPECT_EQ(h.terminations, 1);
            EXPECT_TRUE(h.logged("updater: installed 2.0.0 (build 50); relaunching"));
            // The old tree goes to the Trash once the new copy counts as started; until then it is
            // needed for putting back.
            EXPECT_EQ(h.trashed.size(), 1u);
        }
    }
}

// When the Trash will not take the replaced tree, it stays beside the new one under its version's name, in
// plain view, rather than being deleted or left in a hidden folder.
TEST(UpdaterInstall, AReplacedTreeTheTrashRefusesStaysBesideTheNewOne) {
    UpdaterHarness h;
    h.trashWorks = false;
    h.serveRelease();
    h.checkAndInstall();
    EXPECT_EQ(h.installedVersion(), "2.0.0");
    EXPECT_EQ(h.terminations, 1);
    const std::string previous = fs::path(h.installedTree()).parent_path() / "Nokto 1.0.0";
    // This list records what the Trash was asked to take, so the path appears even though the
    // request was refused and the tree stayed.
    EXPECT_EQ(h.trashed, std::vector<std::string>{previous});
    EXPECT_NE(testing::readFile(previous + "/app-info.json").find("1.0.0"), std::string::npos);
    // The parent folder's whole content is compared, so a stage or backup folder left beside the
    // two trees would fail here.
    EXPECT_EQ(testing::namesIn(fs::path(h.installedTree()).parent_path()),
              (std::vector<std::string>{"Nokto 1.0.0", fs::path(h.installedTree()).filename()}));
    EXPECT_TRUE(h.logged("updater: the previous version stays at " + previous +
                         ": the Trash refused it (the Trash is not a folder)"));
}

TEST(UpdaterInstall, AVersionWithBlanksInstallsUnderItsTrimmedName) {
    UpdaterHarness h;
    UpdateManifest manifest = h.serveRelease();
    // Just the manifest gains blanks; the tree in the archive still says 2.0.0. The comparison of
    // the two has to use the trimmed version, or the install would end as a release mismatch.
    manifest.version = "  2.0.0\n";
    h.serveManifest(manifest);
    h.checkAndInstall();
    EXPECT_EQ(h.installedVersion(), "2.0.0");
    EXPECT_EQ(h.terminations, 1);
}

TEST(UpdaterInstall, ARelaunchThatCannotStartKeepsTheProgramRunning) {
    UpdaterHarness h;
    h.relaunchFailure = "No such file or directory";
    h.serveRelease();
    h.checkAndInstall();
    // The new tree is already in place when the start fails, so the offer is cleared and the text
    // asks for a restart by hand. This copy must not quit, since no other one is running. It
    // differs from a copy that starts and fails at once, where the swap is undone.
    EXPECT_EQ(h.terminations, 0);
    EXPECT_FALSE(h.updater->state().available);
    EXPECT_EQ(h.updater->state().statusText, "Update installed. Quit Nokto, then open it again to finish.");
    EXPECT_EQ(h.updater->state().lastError, h.updater->state().statusText);
    EXPECT_TRUE(h.logged("updater: relaunch open failed: No such file or directory"));
}

// Every failure before the swap: its text, its log line, the installed tree as it was and nothing left.
TEST(UpdaterInstall, FailuresShowTheirTextAndLeaveTheTreeAsItWas) {
    struct Case {
        const char* name;
        std::function<void(UpdaterHarness&)> arrange;
        std::string text;
        std::string logLine;
        // When set, the line is the log line's start and this its end: the part between depends on the archive.
        std::string logLineEnd = {};
    };
    const std::string verification = "Update verification failed (SHA-256 mismatch).";
    const std::string signature = "Update code signature verification failed.";
    const std::vector<Case> cases{
        {"wrong digest",
         [](UpdaterHarness& h) {
             UpdateManifest m = h.serveRelease();
             // Sixty-four hexadecimal digits pass the acceptance test in either case, so the
             // manifest is still offered and the failure comes from comparing the digest with the
             // download.
             m.sha256 = std::string(64, 'F');
             h.serveManifest(m);
         },
         verification, "updater: download SHA-256/size verification failed for 2.0.0"},
        {"one byte short",
         [](UpdaterHarness& h) {
             UpdateManifest m = h.serveRelease();
             // The manifest keeps announcing the full size and digest. A short body stays under
             // the download's limit, so it arrives as a success and is caught by the check that
             // follows.
             h.serveArchive(h.lastArchive.substr(0, h.lastArchive.size() - 1));
         },
         verification, "updater: download SHA-256/size verification failed for 2.0.0"},
        {"one byte more than announced",
         [](UpdaterHarness& h) {
             h.serveRelease();
             // The announced size is also the download's limit, so one byte more stops the
             // download itself. The user sees the same text as for a wrong digest, but the log
             // line is that of a failed download.
             h.serveArchive(h.lastArchive + "x");
         },
         verification, "updater: download failed for 2.0.0: The download was larger than the expected ",
         " bytes. (byte-count-exceeded)"},
        {"redirect to another host",
         [](UpdaterHarness& h) {
             h.serveRelease();
             // The target is not one of the update hosts, so the redirect is not followed and the
             // 302 itself becomes the reason for the failure.
             h.desk.http().answer(h.archiveURL(), {302, "", 0.2, "https://elsewhere.example/Nokto.tar.gz"});
         },
         "Update download failed.", "updater: download failed for 2.0.0: http-302"},
        {"file list tampered after signing",
         [](UpdaterHarness& h) {
             testing::ScratchFolder scratch;
             testing::writeFixtureTree(scratch / "Nokto");
             testing::signTree(scratch / "Nokto", testing::testMakerKeyPath());
             // Changed after signing, so the file no longer matches what the signature covers.
             testing::writeFile(scratch / "Nokto/bin/nokto", "#!/bin/sh\necho changed\n", 0755);
             testing::writeTreeArchive(scratch / "a.tar.gz", scratch / "Nokto");
             const std::string bytes = testing::readFile(scratch / "a.tar.gz");
             h.serveArchive(bytes);
             // Digest and size are taken from the altered archive, so the download check passes
             // and the signature check has to find the change.
             h.serveManifest({"2.0.0", 50, h.archiveURL(), testing::sha256OfText(bytes),
                              static_cast<std::int64_t>(bytes.size()), std::nullopt});
         },
         signature, "updater: verify candidate failed: invalidBundle(\"codesign-failed:1\")"},
        {"a signed chain of links that leaves the tree",
         [](UpdaterHarness& h) {
             testing::ScratchFolder scratch;
             const std::string tree = scratch / "Nokto";
             testing::writeFixtureTree(tree);
             fs::create_directory(tree + "/x");
             // This link leads from x back to the top of the tree, which is harmless alone but
             // changes what the next link means.
             fs::create_symlink("..", tree + "/x/y");
             // Read as text, x/y/../.. comes back to the tree itself. Followed on disk, x/y is
             // already the top of the tree, so the two steps up end two folders above it. A check
             // that just tidies the path would miss this; the links have to be resolved.
             fs::create_symlink("x/y/../..", tree + "/z");
             // Signing comes after the links are made, so the signature covers them and the
             // refusal comes from where z leads.
             testing::signTree(tree, testing::testMakerKeyPath());
             testing::writeTreeArchive(scratch / "a.tar.gz", tree);
             const std::string bytes = testing::readFile(scratch / "a.tar.gz");
             h.serveArchive(bytes);
             h.serveManifest({"2.0.0", 50, h.archiveURL(), testing::sha256OfText(bytes),
                              static_cast<std::int64_t>(bytes.size()), std::nullopt});
         },
         signature, "updater: verify candidate failed: invalidBundle(\"escaping-symlink:z\")"},
        {"signed by a key that is not pinned",
         [](UpdaterHarness& h) { h.serveRelease({}, testing::unpinnedKeyPath()); }, signature,
         "updater: verify candidate failed: invalidBundle(\"adhoc-candidate-rejected\")"},
        {"another build inside",
         [](UpdaterHarness& h) {
             // The tree inside says build 49 and the manifest is set to 50. Digest, size and
             // signature are all in order, so the comparison of the two builds is what refuses it;
             // without that comparison an older signed release could be installed under a newer
             // number.
             UpdateManifest m = h.serveRelease(FixtureRelease{"2.0.0", "49"});
             m.build = 50;
             h.serveManifest(m);
         },
         signature, "updater: verify candidate failed: invalidBundle(\"release-mismatch\")"},
        {"an entry escaping the archive",
         [](UpdaterHarness& h) {
             testing::ScratchFolder scratch;
             // From the unpacking folder, Nokto/.. is that folder again and the second step up
             // leaves it, so evil would land beside it. The manifest below matches these bytes, so
             // the archive gets as far as unpacking.
             testing::writeArchive(scratch / "a.tar.gz", {{ArchiveEntry::Kind::folder, "Nokto", {}, 0755},
                                                          {ArchiveEntry::Kind::file, "Nokto/../../evil", "x", 0644}});
             const std::string bytes = testing::readFile(scratch / "a.tar.gz");
             h.serveArchive(bytes);
             h.serveManifest({"2.0.0", 50, h.archiveURL(), testing::sha256OfText(bytes),
                              static_cast<std::int64_t>(bytes.size()), std::nullopt});
         },
         "Could not unpack the update archive.", "updater: unpacking the archive failed: entry-escapes:Nokto/../../evil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdaterHarness h;
        // Read before the case is arranged and compared byte for byte at the end, because an
        // unchanged version number alone would not show that the tree was left untouched.
        const std::string before = testing::readFile(h.installedTree() + "/signature.json");
        c.arrange(h);
        h.checkAndInstall();
        EXPECT_EQ(h.updater->state().statusText, c.text);
        // An empty end means the whole line must match; otherwise the line's start and end are
        // compared. The message shows the last log line, guarded because back() on an empty vector
        // is undefined.
        EXPECT_TRUE(c.logLineEnd.empty() ? h.logged(c.logLine) : h.loggedAround(c.logLine, c.logLineEnd))
            << (h.logLines.empty() ? "" : h.logLines.back());
        EXPECT_FALSE(h.updater->state().busy);
        EXPECT_EQ(h.terminations, 0);
        EXPECT_EQ(h.installedVersion(), "1.0.0");
        EXPECT_EQ(testing::readFile(h.installedTree() + "/signature.json"), before);
        EXPECT_TRUE(h.nothingLeftBehind());
    }
}

TEST(UpdaterInstall, UnpackCapsRefuseTheArchive) {
    struct Case {
        const char* name;
        UnpackCaps caps;
        std::string reason;
    };
    // The caps are bytes, entries and depth, in that order; 200LL << 20 is 209,715,200 bytes. A
    // row lowers one cap and leaves the other two ample, so the reason must name that one. With
    // depth 2, Nokto/bin/nokto is refused for its three parts.
    const std::vector<Case> cases{
        {"entries", UnpackCaps{200LL << 20, 5, 64}, "too-many-entries"},
        {"bytes", UnpackCaps{100, 20'000, 64}, "unpacked-size-over-cap"},
        {"depth", UnpackCaps{200LL << 20, 20'000, 2}, "too-deep:Nokto/bin/nokto"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdaterHarness h;
        // The hook has to be set before checkAndInstall, and it holds its own copy of the caps, so
        // it does not depend on the loop's variable.
        h.updater->setInstallPlaceForTesting([caps = c.caps](InstallPlace& place) { place.caps = caps; });
        h.serveRelease();
        h.checkAndInstall();
        EXPECT_EQ(h.updater->state().statusText, "Could not unpack the update archive.");
        EXPECT_TRUE(h.logged("updater: unpacking the archive failed: " + c.reason)) << h.logLines.back();
        EXPECT_TRUE(h.nothingLeftBehind());
    }
}

TEST(UpdaterInstall, AFailedExchangeTakesTheBackupPath) {
    UpdaterHarness h;
    h.updater->setInstallPlaceForTesting([](InstallPlace& place) {
        place.renames.exchange = [](int, const char*, int, const char*) {
            // EINVAL is what Linux reports when a file system does not support exchanging two
            // names, so this stands in for such a disk. The swap has to fall back to moving the
            // old tree aside and the new one in, with the same end result.
            errno = EINVAL;
            return -1;
        };
    });
    h.serveRelease();
    h.checkAndInstall();
    EXPECT_EQ(h.installedVersion(), "2.0.0");
    EXPECT_EQ(h.terminations, 1);
    EXPECT_TRUE(h.nothingLeftBehind());
}

TEST(UpdaterInstall, WhenTheStagedTreeCannotMoveInTheBackupIsRestored) {
    UpdaterHarness h;
    h.updater->setInstallPlaceForTesting([](InstallPlace& place) {
        // The exchange has to fail too, since otherwise the separate moves would not be used.
        place.renames.exchange = [](int, const char*, int, const char*) { return -1; };
        // The working move is copied before it is replaced, and the replacement holds that copy.
        // Calling through place instead would lead the replacement back to itself.
        const auto move = place.renames.move;
        place.renames.move = [move](int fromDir, const char* from, int toDir, const char* to) {
            // The test goes by the source name, so moving the installed tree aside and moving it
            // back still work, and the restore can be seen.
            if (std::string(from) == "Nokto") // the staged tree
                return -1;
            return move(fromDir, from, toDir, to);
        };
    });
    h.serveRelease();
    h.checkAndInstall();
    EXPECT_EQ(h.updater->state().statusText, "Could not replace application bundle.");
    // The reason names the second move, which shows that the old tree had already been moved aside
    // when the failure came; finding 1.0.0 in place below is therefore the work of the restore.
    EXPECT_TRUE(h.logged("updater: replace bundle failed: swapFailed(\"move-staged-to-current\")"));
    EXPECT_EQ(h.installedVersion(), "1.0.0");
    EXPECT_TRUE(h.nothingLeftBehind());
}

// A tree that is not dedicated (a shared prefix, a build folder) is never replaced: the verified archive is
// left in a private folder the file manager opens.
TEST(UpdaterInstall, ATreeThatIsNotDedicatedGetsTheVerifiedArchive) {
    UpdaterHarness h;
    fs::remove(h.installedTree() + "/app-info.json");
    fs::remove(h.installedTree() + "/signature.json");
    h.serveRelease();
    h.checkAndInstall();
    EXPECT_EQ(h.updater->state().statusText, "Opened verified Nokto 2.0.0 installer.");
    // Handing over the archive is a planned outcome and not a failure, so no error is recorded.
    EXPECT_FALSE(h.updater->state().lastError);
    EXPECT_TRUE(h.logged("updater: bundle not writable (" + h.installedTree() + "); opened the folder of the verified archive"));
    const auto opened = h.desk.workspace().openedURLs();
    // Stops the test when nothing was opened, because front() on an empty list below would be
    // undefined; the check on the folder names does the same.
    ASSERT_EQ(opened.size(), 1u);
    const std::vector<std::string> left = testing::namesIn(h.temporary());
    ASSERT_EQ(left.size(), 1u);
    // The opened address is that of the folder and not of the archive, so the file manager shows
    // the file instead of unpacking it. That folder is the one thing meant to stay in the
    // temporary folder.
    EXPECT_EQ(opened.front(), "file://" + h.temporary() + "/" + left.front());
    EXPECT_EQ(testing::namesIn(h.temporary() + "/" + left.front()), std::vector<std::string>{"Nokto-2.0.0.tar.gz"});
    // The file removed at the start is still absent, so no new tree was put in this place.
    EXPECT_FALSE(fs::exists(h.installedTree() + "/app-info.json"));
}

// The swap takes the whole folder, so a folder that is not the release's own (a release unpacked flat into
// Downloads beside the user's files, the home folder, a folder holding it) gets the verified archive instead,
// and every file in it stays as it was.
TEST(UpdaterInstall, AFolderThatIsNotTheReleasesOwnIsNeverReplaced) {
    struct Case {
        const char* name;
        std::function<void(UpdaterHarness&)> arrange;
        std::string reason;
    };
    // The reason names the first part of the path that is foreign: for bin/notes/list.txt that is
    // the folder bin/notes, since bin itself belongs to the release.
    const std::vector<Case> cases{
        {"a file of the user's beside the release",
         [](UpdaterHarness& h) { testing::writeFile(h.installedTree() + "/taxes.pdf", "the user's own"); },
         "it also holds \"taxes.pdf\", which is not part of the release"},
        {"a folder of the user's inside",
         [](UpdaterHarness& h) { testing::writeFile(h.installedTree() + "/bin/notes/list.txt", "mine"); },
         "it also holds \"bin/notes\", which is not part of the release"},
        {"the home folder",
         [](UpdaterHarness& h) {
             h.updater->setInstallPlaceForTesting([&h](InstallPlace& place) { place.home = h.installedTree(); });
         },
         "it is the home folder"},
        {"a folder holding the home folder",
         [](UpdaterHarness& h) {
             // The added folder is not part of the release either, yet the expected reason is the
             // home folder, so that rule is decided before the search for foreign files.
             fs::create_directories(h.installedTree() + "/me");
             h.updater->setInstallPlaceForTesting(
                 [&h](InstallPlace& place) { place.home = h.installedTree() + "/me"; });
         },
         "it holds the home folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdaterHarness h;
        c.arrange(h);
        // Taken after the arrangement, so the user's added files are part of what must stay the
        // same.
        const auto before = testing::snapshotOf(h.installedTree());
        h.serveRelease();
        h.checkAndInstall();
        EXPECT_EQ(testing::snapshotOf(h.installedTree()), before);
        EXPECT_EQ(testing::namesIn(fs::path(h.installedTree()).parent_path()),
                  std::vector<std::string>{fs::path(h.installedTree()).filename()})
            << "no stage is left beside it";
        EXPECT_TRUE(h.logged("updater: not replacing " + h.installedTree() + ", which is not a folder of Nokto's own (" +
                             c.reason + "); opened the folder of the verified archive"))
            << (h.logLines.empty() ? "" : h.logLines.back());
        EXPECT_EQ(h.updater->state().statusText, "Opened verified Nokto 2.0.0 installer.");
        // The archive's folder is opened once, so a refusal still leaves the user a way to the new
        // version.
        EXPECT_EQ(h.desk.workspace().openedURLs().size(), 1u);
        EXPECT_EQ(h.terminations, 0);
        EXPECT_TRUE(h.trashed.empty());
    }
}

// Root may write anywhere by the mode bits; a read-only mount stops it as it stops any user.
TEST(UpdaterInstall, ATreeOnAReadOnlyMountGetsTheVerifiedArchive) {
    UpdaterHarness h;
    // The parent is what gets mounted read-only, because the stage and the renames of a swap take
    // place beside the tree. The harness has already written its fixtures there, which would fail
    // afterwards.
    const std::string folder = fs::path(h.installedTree()).parent_path().string();
    // A mount namespace of this process's own, so nothing of the test outlives it.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "a private mount namespace is not permitted here (" << std::strerror(errno) << ")";
    // Binding the folder onto itself makes it a mount of its own, so the next step can change its
    // flags without touching the rest of the file system.
    if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "a bind mount is not permitted here (" << std::strerror(errno) << ")";
    // Linux ignores the read-only flag on the first bind and applies it on a remount, hence the
    // two steps.
    if (mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        // The bind from the step before is undone first, since skipping leaves the test at once.
        umount(folder.c_str());
        GTEST_SKIP() << "a read-only remount is not permitted here";
    }
    h.serveRelease();
    h.checkAndInstall();
    // Released before the results are read, so that clearing away the fixtures afterwards finds a
    // writable folder.
    umount(folder.c_str());
    EXPECT_EQ(h.updater->state().statusText, "Opened verified Nokto 2.0.0 installer.");
    EXPECT_EQ(h.installedVersion(), "1.0.0");
    EXPECT_EQ(h.terminations, 0);
}

} // namespace
} // anonymous namespace
} // namespace nokto
