// The manifest record, the URL rule, the acceptance test and the version comparison.
#include "install/UpdateManifest.h"
#include "install/UpdateUrlRule.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace update_rules_test {

// Checks the pure decisions behind an update: which URLs may be followed, which JSON decodes into
// a manifest, which manifest is well formed and newer, and how a version string splits into
// numbers. No updater or network takes part; the calls take strings and records, and the tests
// compare what comes back. The host set here is shared by the URL cases and the acceptance cases,
// so both judge a URL against the same two hosts.
const std::set<std::string> hosts{"nokto.example", "www.nokto.example"};

TEST(UpdateUrlRule, FollowsOnlyHttpsToTheUpdateHost) {
    struct Case {
        const char* url;
        bool passes;
    };
    for (const Case& c : std::vector<Case>{
             {"https://nokto.example/a.tar.gz", true},
             {"  https://www.nokto.example/a.tar.gz\n", true},
             {"https://nokto.example:443/a.tar.gz", true},
             {"https://NOKTO.EXAMPLE/a.tar.gz", true},
             {"HTTPS://nokto.example/a", true},
             {"http://nokto.example/a.tar.gz", false},
             {"ftp://nokto.example/a.tar.gz", false},
             {"https://nokto.example:8443/a.tar.gz", false},
             {"https://user@nokto.example/a.tar.gz", false},
             {"https://user:pw@nokto.example/a.tar.gz", false},
             {"https://elsewhere.example/a.tar.gz", false},
             {"https://nokto.example.evil.example/a", false},
             {"", false},
             {"not a url", false},
         }) {
        // The rows share this one assertion, so the URL is added to the message to tell which
        // failed. The accepted rows show that blanks around the URL, letter case in scheme and
        // host, and an explicit port 443 make no difference, while port 8443 or a user name
        // refuses an otherwise good URL.
        EXPECT_EQ(passesUpdateURLRule(c.url, hosts), c.passes) << c.url;
    }
}

TEST(UpdateManifestRecord, DecodesTheRequiredKeysAndOnlyTheirTypes) {
    const auto full = decodeManifest(
        R"({"version":"2.0","build":7,"url":"https://nokto.example/a","sha256":"ab","bytes":null,"notes":"n","x":1})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->build, 7);
    // An explicit null decodes as an absent size rather than failing the record, and the unknown
    // key x does not disturb it.
    EXPECT_FALSE(full->bytes);
    EXPECT_EQ(full->notes, "n");
    // The round trip has bytes absent and notes present, so the encoder's way of writing a missing
    // optional must be one the decoder reads as missing.
    EXPECT_EQ(decodeManifest(encodeManifest(*full)), full);
    // A build in quotes is refused, not converted to a number. The refusals below likewise give an
    // empty result for a missing build, a top-level array and truncated text.
    EXPECT_FALSE(decodeManifest(R"({"version":"2.0","build":"7","url":"u","sha256":"s"})"));
    EXPECT_FALSE(decodeManifest(R"({"version":"2.0","url":"u","sha256":"s"})"));
    EXPECT_FALSE(decodeManifest(R"([1,2])"));
    EXPECT_FALSE(decodeManifest("{"));
}

TEST(UpdateAcceptance, TableOfWellFormedAndNewer) {
    const std::string digest(64, 'a');
    // Build 11 is one above the installed 10 used below, so this record is accepted on its build
    // alone. A row that leaves the build as it is therefore tests just the field it changes.
    const UpdateManifest base{"2.0", 11, "https://nokto.example/a.tar.gz", digest, std::nullopt, std::nullopt};
    struct Case {
        const char* name;
        std::function<void(UpdateManifest&)> change;
        bool accepted;
    };
    const std::vector<Case> cases{
        {"plain", [](UpdateManifest&) {}, true},
        {"version with blanks", [](UpdateManifest& m) { m.version = " 2.0 \n"; }, true},
        {"slash", [](UpdateManifest& m) { m.version = "2.0/1"; }, false},
        {"backslash", [](UpdateManifest& m) { m.version = "2.0\\1"; }, false},
        {"two dots", [](UpdateManifest& m) { m.version = "1..2"; }, false},
        {"control character", [](UpdateManifest& m) { m.version = "2.0\x1b[2J"; }, false},
        {"empty", [](UpdateManifest& m) { m.version = "  "; }, false},
        {"build 0", [](UpdateManifest& m) { m.build = 0; }, false},
        {"bytes 0", [](UpdateManifest& m) { m.bytes = 0; }, false},
        {"bytes at the cap", [](UpdateManifest& m) { m.bytes = 52'428'800; }, true},
        {"bytes past the cap", [](UpdateManifest& m) { m.bytes = 52'428'801; }, false},
        {"upper-case digest", [](UpdateManifest& m) { m.sha256 = std::string(64, 'F'); }, true},
        {"63 digits", [](UpdateManifest& m) { m.sha256 = std::string(63, 'a'); }, false},
        {"65 digits", [](UpdateManifest& m) { m.sha256 = std::string(65, 'a'); }, false},
        {"not hexadecimal", [](UpdateManifest& m) { m.sha256 = std::string(64, 'g'); }, false},
        {"url on another host", [](UpdateManifest& m) { m.url = "https://evil.example/a"; }, false},
        {"same build, higher version", [](UpdateManifest& m) { m.build = 10; m.version = "1.3"; }, true},
        {"lower build, higher version", [](UpdateManifest& m) { m.build = 9; m.version = "9.0"; }, false},
        {"same build, 1.2 against 1.2.0", [](UpdateManifest& m) { m.build = 10; m.version = "1.2"; }, false},
    };
    for (const Case& c : cases) {
        UpdateManifest m = base;
        c.change(m);
        // The build decides first: 9 against 10 is refused even with version 9.0. On equal builds
        // the version decides: 1.3 beats 1.2.0, but 1.2 does not, because the missing third
        // component counts as zero and equal is not newer.
        EXPECT_EQ(isAcceptableUpdate(m, "1.2.0", 10, hosts), c.accepted) << c.name;
    }
    // Components compare as numbers: {1, 10} beats {1, 9} because 10 is above 9, where a
    // comparison as text would put 1.10 below 1.9.
    const UpdateManifest equalBuild{"1.10", 10, base.url, digest, std::nullopt, std::nullopt};
    EXPECT_TRUE(isAcceptableUpdate(equalBuild, "1.9", 10, hosts));
    EXPECT_TRUE(isAcceptableUpdate({"1.2.1", 10, base.url, digest, std::nullopt, std::nullopt}, "1.2", 10, hosts));
}

TEST(UpdateAcceptance, VersionComponentsKeepTheDigitsOfEachPiece) {
    EXPECT_EQ(versionComponents("2.10"), (std::vector<std::int64_t>{2, 10}));
    // Characters other than digits drop out of a piece and the digits left are joined, so
    // "3-beta4" reads as 34.
    EXPECT_EQ(versionComponents("1.2.3-beta4"), (std::vector<std::int64_t>{1, 2, 34}));
    EXPECT_EQ(versionComponents("rc3"), (std::vector<std::int64_t>{3}));
    // The last piece exceeds the largest signed 64-bit number, 9223372036854775807, yet neither
    // throws nor leaves a huge component. The dots make four pieces but three numbers come back,
    // so one piece is left out rather than counted as 0.
    EXPECT_EQ(versionComponents(" 1..x.99999999999999999999 "), (std::vector<std::int64_t>{1, 0, 0}));
}

TEST(UpdateAcceptance, TheAcceptedFormKeepsTheVersionTrimmed) {
    const UpdateManifest m{"\t3.1 \r\n", 12, "https://nokto.example/a", std::string(64, 'a'), std::nullopt, std::nullopt};
    // Acceptance tolerates blanks around the version, so this step is what removes them: tab,
    // space, carriage return and newline.
    EXPECT_EQ(acceptedForm(m).version, "3.1");
}

} // namespace
} // anonymous namespace
} // namespace nokto
