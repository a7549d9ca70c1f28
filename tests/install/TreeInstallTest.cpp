// The pieces of the install stage on fixture trees: download verification, unpacking, tree validation
// and the swap.
#include "install/ArchiveExtraction.h"
#include "install/DownloadVerification.h"
#include "install/TreeSwap.h"
#include "install/TreeValidation.h"
#include "install/UpdaterError.h"
#include "support/install/UpdateFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace nokto {
namespace {
namespace tree_install_test {

namespace fs = std::filesystem;
using testing::ArchiveEntry;
using testing::ScratchFolder;

// Turns a thrown UpdaterError into a value, so tables can compare it with an expected error or
// with nullopt for success. Any other exception passes through and fails the test, so a stray
// filesystem error can't look like a refusal.
std::optional<UpdaterError> errorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const UpdaterError& error) {
        return error;
    }
    return std::nullopt;
}

// The text has 13 bytes, the size used in the cases. A nullopt size stands for a manifest that
// declares none.
TEST(DownloadVerificationTable, SizeAndDigestOrTheFileGoes) {
    const std::string bytes = "release bytes";
    const std::string digest = testing::sha256OfText(bytes);
    struct Case {
        const char* name;
        std::string content;
        std::string sha256;
        std::optional<std::int64_t> bytes;
        std::optional<UpdaterError> error;
    };
    // The short file has 12 bytes and a wrong digest as well, but the expected error is the size,
    // so size is checked before digest. A digest is accepted in upper case and with a leading
    // space, while "abc" or a declared size of 0 makes the manifest itself invalid.
    const std::vector<Case> cases{
        {"matching", bytes, digest, 13, std::nullopt},
        {"upper-case digest", bytes, " " + [&] { std::string d = digest; for (char& c : d) c = static_cast<char>(std::toupper(c)); return d; }(), std::nullopt, std::nullopt},
        {"one byte short", bytes.substr(1), digest, 13, UpdaterError::byteCount(13, 12)},
        {"empty", "", digest, std::nullopt, UpdaterError::byteCount(52'428'800, 0)},
        {"other digest", bytes, std::string(64, '0'), std::nullopt, UpdaterError::sha256(std::string(64, '0'), digest)},
        {"malformed digest", bytes, "abc", std::nullopt, UpdaterError::invalidManifest()},
        {"malformed size", bytes, digest, 0, UpdaterError::invalidManifest()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        testing::writeFile(scratch / "a.tar.gz", c.content);
        const UpdateManifest m{"2.0", 2, "https://x", c.sha256, c.bytes, std::nullopt};
        EXPECT_EQ(errorOf([&] { verifyDownload(scratch / "a.tar.gz", m); }), c.error);
        // The download survives exactly when there is no error. That includes the malformed
        // manifests, where the file's own bytes were never at fault.
        EXPECT_EQ(fs::exists(scratch / "a.tar.gz"), !c.error);
    }
    ScratchFolder scratch;
    // A file that isn't there must also end in an UpdaterError, not in an exception of another
    // type.
    EXPECT_EQ(errorOf([&] { verifyDownload(scratch / "missing", {"2.0", 2, "", digest, {}, {}}); }),
              UpdaterError::invalidBundle("unreadable-archive"));
}

TEST(ArchiveUnpacking, RefusesWhatCouldLeaveOrHideInTheFolder) {
    using K = ArchiveEntry::Kind;
    struct Case {
        const char* name;
        ArchiveEntry entry;
        std::optional<std::string> reason;
    };
    // A link is judged from its own folder: "../a" in Nokto/bin leads to Nokto/a and is accepted,
    // while "../../etc" in Nokto climbs past the unpacking folder. "Nokto/../x" would still land
    // inside that folder, yet it is refused as escaping. In the modes, 04000 is the setuid bit and
    // 02000 the setgid bit.
    const std::vector<Case> cases{
        {"file", {K::file, "Nokto/a", "x", 0644}, std::nullopt},
        {"link inside", {K::symlink, "Nokto/bin/n", "../a", 0777}, std::nullopt},
        {"dot dot", {K::file, "Nokto/../x", "x", 0644}, "entry-escapes:Nokto/../x"},
        {"absolute", {K::file, "/tmp/x", "x", 0644}, "entry-escapes:/tmp/x"},
        {"link out", {K::symlink, "Nokto/l", "../../etc", 0777}, "link-escapes:Nokto/l"},
        {"absolute link", {K::symlink, "Nokto/l", "/etc/passwd", 0777}, "link-escapes:Nokto/l"},
        {"hard link", {K::hardlink, "Nokto/h", "Nokto/a", 0644}, "hard-link:Nokto/h"},
        {"fifo", {K::fifo, "Nokto/f", "", 0644}, "special-file:Nokto/f"},
        {"setuid", {K::file, "Nokto/s", "x", 04755}, "setuid-or-setgid:Nokto/s"},
        {"setgid", {K::file, "Nokto/g", "x", 02755}, "setuid-or-setgid:Nokto/g"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        // The first three entries are harmless and give the links something to point at, so a
        // refusal can come from the case's entry alone. The "file" case names Nokto/a a second
        // time, which shows that a repeated file is accepted.
        testing::writeArchive(scratch / "a.tar.gz", {{K::folder, "Nokto", {}, 0755}, {K::file, "Nokto/a", "x", 0644},
                                                     {K::folder, "Nokto/bin", {}, 0755}, c.entry});
        fs::create_directory(scratch / "mount");
        EXPECT_EQ(unpackArchive(scratch / "a.tar.gz", scratch / "mount"), c.reason);
        // Looks one level above the unpacking folder: nothing may appear beside it, whether the
        // archive was accepted or refused.
        EXPECT_EQ(testing::namesIn(scratch.path()), (std::vector<std::string>{"a.tar.gz", "mount"}));
    }
}

TEST(ArchiveUnpacking, DeclaredSizePastTheCapIsRefusedBeforeWriting) {
    ScratchFolder scratch;
    // The entry declares 4096 bytes and carries no content, so the refusal has to rest on the
    // declared size.
    ArchiveEntry big{ArchiveEntry::Kind::file, "Nokto/big", {}, 0644, 4096};
    testing::writeArchive(scratch / "a.tar.gz", {big});
    fs::create_directory(scratch / "mount");
    // The cap is 4095, one byte less than declared, which tests the limit at its edge.
    EXPECT_EQ(unpackArchive(scratch / "a.tar.gz", scratch / "mount", UnpackCaps{4095, 10, 8}), "unpacked-size-over-cap");
    EXPECT_FALSE(fs::exists(scratch / "mount/Nokto/big"));
}

TEST(TreeValidationTable, CodesOfTheFirstFailure) {
    struct Case {
        const char* name;
        std::function<void(const std::string& tree)> spoil;
        std::string code;
    };
    // Most of these changes also break the signature, since they are made after signing. Codes
    // other than codesign-failed therefore show that the layout and link checks come first. The
    // last case signs the tree again, so its signature matches the contents and what is refused is
    // the key. The code texts are compared literally, so renaming one in the validator fails here.
    const std::vector<Case> cases{
        {"a link instead of the tree", [](const std::string& t) { fs::rename(t, t + "-real"); fs::create_directory_symlink(t + "-real", t); }, "not-directory-or-symlink"},
        {"no app-info.json", [](const std::string& t) { fs::remove(t + "/app-info.json"); }, "missing-info-plist"},
        {"app-info.json without id", [](const std::string& t) { testing::writeFile(t + "/app-info.json", R"({"version":"2.0.0"})"); }, "missing-info-plist"},
        {"other identifier", [](const std::string& t) { testing::writeFile(t + "/app-info.json", R"({"id":"org.other","version":"2.0.0","build":"50"})"); }, "unexpected-bundle-id:org.other"},
        {"executable name with a slash", [](const std::string& t) { testing::writeFile(t + "/app-info.json", R"({"id":"local.umbrafold","version":"2.0.0","build":"50","executable":"../x"})"); }, "invalid-executable-name"},
        {"bin is a link", [](const std::string& t) { fs::rename(t + "/bin", t + "/b"); fs::create_directory_symlink("b", t + "/bin"); }, "macos-not-directory"},
        {"program not executable", [](const std::string& t) { chmod((t + "/bin/nokto").c_str(), 0644); }, "missing-executable"},
        {"link climbing out", [](const std::string& t) { fs::create_symlink("../../../../etc", t + "/share/x"); }, "escaping-symlink:x"},
        {"absolute link", [](const std::string& t) { fs::create_symlink("/etc/passwd", t + "/share/y"); }, "escaping-symlink:y"},
        // Each link looks harmless read as text; resolved as the kernel does, z lands above the tree.
        {"chained links climbing out",
         [](const std::string& t) {
             fs::create_directory(t + "/x");
             fs::create_symlink("..", t + "/x/y");
             // Followed step by step, x/y leads to the tree itself, the first ".." to the scratch
             // folder and the second to that folder's parent. Read as text, the two ".." would
             // merely cancel y and x and end at the tree.
             fs::create_symlink("x/y/../..", t + "/z");
         },
         "escaping-symlink:z"},
        {"a link that loops", [](const std::string& t) { fs::create_symlink("a", t + "/share/a"); }, "escaping-symlink:a"},
        {"unsigned", [](const std::string& t) { fs::remove(t + "/signature.json"); }, "codesign-failed:1"},
        {"file added after signing", [](const std::string& t) { testing::writeFile(t + "/share/extra", "x"); }, "codesign-failed:1"},
        {"mode changed after signing", [](const std::string& t) { chmod((t + "/share/applications/nokto.desktop").c_str(), 0600); }, "codesign-failed:1"},
        {"signed by another key", [](const std::string& t) { testing::signTree(t, testing::unpinnedKeyPath()); }, "adhoc-candidate-rejected"},
    };
    // Version and build have to agree with what writeFixtureTree writes by default, or the
    // unspoiled tree would already be refused.
    const UpdateManifest manifest{"2.0.0", 50, "https://x", std::string(64, 'a'), std::nullopt, std::nullopt};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        const std::string tree = scratch / "Nokto";
        testing::writeFixtureTree(tree);
        // The installed copy serves as the reference for the signer. It is older but signed with
        // the same key as the candidate, so an update between them is allowed.
        testing::writeFixtureTree(scratch / "installed", {"1.0.0", "10"});
        testing::signTree(scratch / "installed", testing::testMakerKeyPath());
        fs::create_directory_symlink("../bin", tree + "/share/inside"); // stays inside: allowed
        fs::create_directory(tree + "/in");                              // a chain that stays inside too
        fs::create_symlink("..", tree + "/in/up");
        // The chain goes in/up to the tree, then share, back up to the tree, and into bin. It
        // passes through several links and a "..", and still ends inside.
        fs::create_symlink("in/up/share/../bin", tree + "/short");
        // Signing comes after the links are made, because anything added later counts as a change
        // and gives codesign-failed.
        testing::signTree(tree, testing::testMakerKeyPath());
        // The tree must pass before it is spoiled; otherwise the error checked below might have
        // been there from the start.
        EXPECT_EQ(errorOf([&] { validateTree(tree, "local.umbrafold", &manifest, true, scratch / "installed"); }), std::nullopt);
        c.spoil(tree);
        EXPECT_EQ(errorOf([&] { validateTree(tree, "local.umbrafold", &manifest, true, scratch / "installed"); }),
                  UpdaterError::invalidBundle(c.code));
    }
}

TEST(TreeValidationTable, ReleaseMismatchAndTheReferenceSigner) {
    ScratchFolder scratch;
    const std::string tree = scratch / "Nokto";
    // The version equals the manifest's and the build is 49 instead of 50, so a difference in the
    // build alone is enough for a mismatch.
    testing::writeFixtureTree(tree, {"2.0.0", "49"});
    testing::signTree(tree, testing::testMakerKeyPath());
    const UpdateManifest manifest{"2.0.0", 50, "https://x", std::string(64, 'a'), std::nullopt, std::nullopt};
    EXPECT_EQ(errorOf([&] { validateTree(tree, std::nullopt, &manifest, false, std::nullopt); }),
              UpdaterError::invalidBundle("release-mismatch"));

    testing::writeFixtureTree(scratch / "unsigned", {"1.0.0", "10"});
    // The candidate is properly signed in this check and the next; the reference is what fails. An
    // unsigned reference and one signed with another key have separate codes, and the latter also
    // differs from the code for a candidate with the wrong key.
    EXPECT_EQ(errorOf([&] { verifyTreeSigner(tree, scratch / "unsigned"); }),
              UpdaterError::invalidBundle("reference-signature-missing"));
    testing::writeFixtureTree(scratch / "adhoc", {"1.0.0", "10"});
    testing::signTree(scratch / "adhoc", testing::unpinnedKeyPath());
    EXPECT_EQ(errorOf([&] { verifyTreeSigner(tree, scratch / "adhoc"); }),
              UpdaterError::invalidBundle("adhoc-reference-rejected"));
}

TEST(TreeSwapping, PutsTheStagedTreeInPlace) {
    struct Case {
        const char* name;
        bool installedExists;
        bool exchangeWorks;
    };
    // The three ways a swap can go: both trees trade places in one step, the old tree is set aside
    // first because the exchange fails, or there is no old tree at all.
    for (const Case& c : {Case{"exchange", true, true}, Case{"backup path", true, false}, Case{"nothing installed", false, true}}) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        if (c.installedExists)
            testing::writeFixtureTree(scratch / "app/Nokto", {"1.0.0", "10"});
        else
            fs::create_directory(scratch / "app");
        fs::create_directory(scratch / "app/.stage");
        // The stage must be closed to the group, as the next test shows, so the mode is set here
        // whatever the umask is.
        chmod((scratch / "app/.stage").c_str(), 0700);
        testing::writeFixtureTree(scratch / "app/.stage/Nokto");
        SwapRenames renames = SwapRenames::system();
        // Fails as a system call would, with -1, to force the backup path even on a filesystem
        // that supports the exchange. The other renames stay real.
        if (!c.exchangeWorks)
            renames.exchange = [](int, const char*, int, const char*) { return -1; };
        const UpdateManifest m{"2.0.0", 50, "", "", std::nullopt, std::nullopt};
        std::string previous;
        EXPECT_EQ(errorOf([&] {
                      previous = swapInStagedTree(scratch / "app/Nokto", scratch / "app/.stage/Nokto",
                                                  scratch / "app/.stage", m, [](const std::string&) {}, renames);
                  }),
                  std::nullopt);
        EXPECT_EQ(testing::readFile(scratch / "app/Nokto/app-info.json").find("2.0.0") != std::string::npos, true);
        // The previous tree is kept in the stage, never deleted by the swap.
        if (c.installedExists) {
            // After an exchange the old tree sits where the staged one was, at .stage/Nokto. On
            // the backup path it was renamed to Nokto-prev before the staged tree moved out.
            // Callers must use the returned path and not assume either name.
            EXPECT_EQ(previous, scratch / (c.exchangeWorks ? "app/.stage/Nokto" : "app/.stage/Nokto-prev"));
            EXPECT_NE(testing::readFile(previous + "/app-info.json").find("1.0.0"), std::string::npos);
            EXPECT_EQ(testing::namesIn(scratch / "app/.stage").size(), 1u);
        } else {
            // An empty path tells the caller that there is nothing to keep or restore. The stage
            // is empty because its one tree has moved into place.
            EXPECT_EQ(previous, "");
            EXPECT_TRUE(testing::namesIn(scratch / "app/.stage").empty());
        }
    }
}

TEST(TreeSwapping, AStageShowingGroupBitsIsRefused) {
    ScratchFolder scratch;
    testing::writeFixtureTree(scratch / "app/Nokto", {"1.0.0", "10"});
    testing::writeFixtureTree(scratch / "app/.stage/Nokto");
    // 0750 gives the group read and search permission but no write permission, and even that is
    // refused.
    chmod((scratch / "app/.stage").c_str(), 0750);
    const UpdateManifest m{"2.0.0", 50, "", "", std::nullopt, std::nullopt};
    EXPECT_EQ(errorOf([&] {
                  swapInStagedTree(scratch / "app/Nokto", scratch / "app/.stage/Nokto", scratch / "app/.stage", m,
                                   [](const std::string&) {});
              }),
              UpdaterError::swapFailed("unsafe-stage-parent"));
    // The installed tree still has its old version, so the stage's mode is checked before anything
    // is renamed.
    EXPECT_NE(testing::readFile(scratch / "app/Nokto/app-info.json").find("1.0.0"), std::string::npos);
}

TEST(TreeSwapping, CleanUpKeepsTheStageWhenItHoldsTheOnlyPreviousTree) {
    ScratchFolder scratch;
    // Creates the state after a swap that stopped halfway: the old tree is set aside and nothing
    // stands at app/Nokto. Removing the stage now would destroy the last copy, so clean-up has to
    // leave it alone.
    fs::create_directories(scratch / "app/.stage/Nokto-prev");
    cleanUpStage(scratch / "app/Nokto", scratch / "app/.stage/Nokto-prev", scratch / "app/.stage");
    EXPECT_TRUE(fs::exists(scratch / "app/.stage/Nokto-prev"));
}

} // namespace
} // anonymous namespace
} // namespace nokto
