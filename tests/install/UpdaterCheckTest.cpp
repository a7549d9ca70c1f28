// The updater's checks and the refresh before an install, in virtual time on canned answers of the update
// host.
#include "install/UpdateUrlRule.h"
#include "support/install/UpdaterHarness.h"

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace updater_check_test {

using testing::UpdaterHarness;

// Drives the updater through checks and pre-install refreshes with canned answers and a clock that
// moves when a test advances it. A test serves a manifest, starts a check or refresh, advances
// past the answer's delay, then reads the updater's state, log and requests. A refresh needs an
// offer left by an earlier check. This helper builds a manifest on an allowed host with a
// well-formed digest of 64 digits, so acceptance turns on the version and build passed in,
// compared with the installed 1.0.0 build 10.
UpdateManifest release(std::string version, std::int64_t build) {
    return UpdateManifest{std::move(version), build, "https://" + *allowedUpdateHosts().begin() + "/Nokto.tar.gz",
                          std::string(64, 'a'), std::nullopt, std::nullopt};
}

TEST(UpdaterCheck, AUserCheckWhileOneRunsChangesNothing) {
    UpdaterHarness h;
    h.serveManifest(release("2.0.0", 50));
    h.updater->startCheck(false);
    // The clock has not moved, so the first answer is still pending. If this did not hold, the
    // next call would be an ordinary check and the test would prove nothing.
    ASSERT_TRUE(h.updater->state().checking);
    h.updater->startCheck(true);
    // A user's check writes a status text as it starts, so an absent text shows that the second
    // call stopped before that point.
    EXPECT_FALSE(h.updater->state().statusText);
    EXPECT_EQ(h.desk.http().requests().size(), 1u);
}

TEST(UpdaterCheck, AcceptedManifestIsOfferedAndLogged) {
    UpdaterHarness h;
    h.serveManifest(release(" 2.0.0 \n", 50));
    h.updater->startCheck(false);
    h.advance(1);
    ASSERT_TRUE(h.updater->state().available);
    // The version is kept trimmed from here on: names, log lines and the comparison with the new tree.
    EXPECT_EQ(h.updater->state().available->version, "2.0.0");
    EXPECT_EQ(h.updater->state().statusText, "Update available: Nokto 2.0.0");
    EXPECT_TRUE(h.logged("updater: available 2.0.0 (build 50) from 1.0.0 (build 10)"));
    const HttpRequest& request = h.desk.http().requests().front();
    EXPECT_EQ(request.url, manifestURL());
    EXPECT_EQ(request.timeout, 15);
    // The cap for a manifest is 64 KiB, 65,536 bytes; the failure table below sends one byte more
    // to cross it.
    EXPECT_EQ(request.maxBytes, 65'536);
    EXPECT_EQ(request.headers, (std::vector<std::pair<std::string, std::string>>{{"User-Agent", "Nokto/1.0.0"},
                                                                                 {"Accept-Language", "en"}}));
}

TEST(UpdaterCheck, NothingNewerClearsTheOfferAndOnlyAUserCheckSaysSo) {
    UpdaterHarness h;
    h.serveManifest(release("2.0.0", 50));
    h.updater->startCheck(false);
    h.advance(1);
    ASSERT_TRUE(h.updater->state().available);

    // This equals the installed version and build, so it is well formed but not newer. That
    // withdraws the earlier offer without being an error.
    h.serveManifest(release("1.0.0", 10));
    h.updater->startCheck(false);
    h.advance(1);
    EXPECT_FALSE(h.updater->state().available);
    EXPECT_FALSE(h.updater->state().lastError);
    EXPECT_EQ(h.updater->state().statusText, "Update available: Nokto 2.0.0"); // left as it was

    // The same answer is still served; what differs is the argument. A check the user asked for
    // has to end with a visible result, so this one replaces the old text.
    h.updater->startCheck(true);
    h.advance(1);
    EXPECT_EQ(h.updater->state().statusText, "Nokto 1.0.0 is up to date.");
}

TEST(UpdaterCheck, FailedChecksKeepTheOfferAndTellTheReason) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::string logLine;
    };
    // The last row's body is 65,537 bytes, so it is refused for its size, and the log carries the
    // download's own reason. The other two rows log the same reason, so the log line does not tell
    // a 404 from a manifest with a wrong type.
    const std::vector<Case> cases{
        {"build as a string", 200, R"({"version":"2.0","build":"50","url":"https://x","sha256":"a"})",
         "updater: check failed (invalid manifest)"},
        {"status 404", 404, "{}", "updater: check failed (invalid manifest)"},
        {"over the cap", 200, std::string(65'537, ' '),
         "updater: check failed (The download was larger than the expected 65536 bytes. (byte-count-exceeded))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdaterHarness h;
        // The offer has to exist before the failing check, so that finding it afterwards shows it
        // was kept. A failed check says nothing about what is newest, unlike a received manifest
        // that is not newer.
        h.serveManifest(release("2.0.0", 50));
        h.updater->startCheck(false);
        h.advance(1);
        h.serveManifestBody(c.body, c.status);
        h.updater->startCheck(true);
        h.advance(1);
        EXPECT_TRUE(h.logged(c.logLine));
        EXPECT_TRUE(h.updater->state().available);
        EXPECT_EQ(h.updater->state().lastError, "Could not check for updates right now.");
        EXPECT_FALSE(h.updater->state().checking);
    }
}

TEST(UpdaterCheck, OnlyAReceivedManifestIsRecordedAsTheLastCheck) {
    UpdaterHarness h;
    h.updater->startCheck(false); // no answer: cannot connect
    h.advance(1);
    // With no time recorded, the next check that asks whether it is due still runs, instead of
    // being put off for a day by an attempt that learned nothing.
    EXPECT_TRUE(h.desk.defaults().value(Updater::lastCheckKey).isMissing());
    h.serveManifest(release("0.5.0", 5)); // decodes, not newer; answered after 0.2 s
    const WallTime asked = h.desk.runLoop().now();
    h.updater->startCheck(false);
    h.advance(1);
    // The time recorded is that of the answer, 0.2 s after the request, not that of the request. A
    // missing record reads as 0 here and fails the comparison.
    EXPECT_DOUBLE_EQ(h.desk.defaults().value(Updater::lastCheckKey).asDouble().value_or(0), asked + 0.2);
}

TEST(UpdaterCheck, TheHourlyCheckRunsOnlyADayAfterTheLastOne) {
    struct Case {
        const char* name;
        std::optional<double> hoursAgo;
        bool checks;
    };
    // A last check that lies ahead of now, as after the clock was set back, counts as due;
    // otherwise checks would stop until the clock caught up.
    for (const Case& c : {Case{"23 hours", 23.0, false}, Case{"25 hours", 25.0, true}, Case{"absent", std::nullopt, true},
                          Case{"in the future", -2.0, true}}) {
        SCOPED_TRACE(c.name);
        UpdaterHarness h;
        const WallTime now = h.desk.runLoop().now();
        // Hours become seconds before now: 23 gives 82,800 s in the past, and -2 gives 7,200 s in
        // the future. Without a value the key stays unset.
        if (c.hoursAgo)
            h.desk.defaults().set(Updater::lastCheckKey, Value(now - *c.hoursAgo * 3600));
        h.updater->checkIfDue(now);
        // The request is recorded during the call itself, so the clock need not advance.
        EXPECT_EQ(h.desk.http().requests().size(), c.checks ? 1u : 0u);
    }
}

TEST(UpdaterCheck, TextsFollowTheInterfaceLanguage) {
    // The language part decides and not the region: es-MX gets Spanish and en-ES gets English.
    for (const auto& [language, text] : std::vector<std::pair<std::string, std::string>>{
             {"es-MX", "Actualizaci\u00f3n disponible: Nokto 2.0.0"}, {"en-ES", "Update available: Nokto 2.0.0"}}) {
        UpdaterHarness h;
        h.language = language;
        h.serveManifest(release("2.0.0", 50));
        h.updater->startCheck(true);
        // Read before the clock advances, while the answer is pending, so this is the text of a
        // check under way.
        EXPECT_EQ(h.updater->state().statusText, language == "es-MX" ? "Buscando actualizaciones\u2026" : "Checking for updates\u2026");
        h.advance(1);
        EXPECT_EQ(h.updater->state().statusText, text);
    }
}

TEST(UpdaterRefresh, WithNothingOfferedDoesNothing) {
    UpdaterHarness h;
    h.updater->refreshThenInstall();
    EXPECT_FALSE(h.updater->state().busy);
    EXPECT_TRUE(h.desk.http().requests().empty());
}

TEST(UpdaterRefresh, NothingNewerEndsWithTheUpToDateTextAndNoOffer) {
    UpdaterHarness h;
    h.serveManifest(release("2.0.0", 50));
    h.updater->startCheck(false);
    h.advance(1);
    h.serveManifest(release("1.0.0", 10));
    h.updater->refreshThenInstall();
    // The busy mark is set within the call, before the answer, which is what lets it hold off
    // other checks and installs meanwhile.
    EXPECT_TRUE(h.updater->state().busy);
    EXPECT_TRUE(h.logged("updater: refreshing manifest before install (cached 2.0.0 build 50)"));
    h.advance(1);
    EXPECT_FALSE(h.updater->state().busy);
    // The live manifest overrules the cached offer: it names the installed 1.0.0 build 10, so the
    // install ends here and the offer goes.
    EXPECT_FALSE(h.updater->state().available);
    EXPECT_EQ(h.updater->state().statusText, "Nokto 1.0.0 is up to date.");
    EXPECT_TRUE(h.logged("updater: live manifest already satisfied (1.0.0 build 10)"));
}

TEST(UpdaterRefresh, ATimedOutRefreshGoesOnWithTheCachedManifest) {
    UpdaterHarness h;
    const UpdateManifest offered = h.serveRelease();
    h.updater->startCheck(false);
    h.advance(1);
    const Value recorded = h.desk.defaults().value(Updater::lastCheckKey);
    h.serveManifestBody(encodeManifest(offered), 200, 11.0); // slower than the refresh's 10 s
    h.updater->refreshThenInstall();
    // At 10.5 s the 10 s limit has passed but the 11 s answer has not come, so a download asked
    // for by now can rest on nothing but the cached manifest.
    h.advance(10.5);
    // Request 0 was the check, with its 15 s limit; request 1 is the refresh, which waits less
    // because the user is waiting for the install.
    EXPECT_EQ(h.desk.http().requests()[1].timeout, 10);
    EXPECT_EQ(h.desk.http().requests().back().url, h.archiveURL());
    // A failed refresh is not a check.
    EXPECT_EQ(h.desk.defaults().value(Updater::lastCheckKey), recorded);
}

TEST(UpdaterRefresh, ALiveManifestThatDiffersReplacesTheCachedOne) {
    UpdaterHarness h;
    h.serveManifest(release("1.5.0", 20));
    h.updater->startCheck(false);
    h.advance(1);
    // The live release is 2.0.0 build 50 and the cached one 1.5.0 build 20. Both are newer than
    // the installed build 10, so it is the difference between them that causes the replacement.
    h.serveRelease();
    h.updater->refreshThenInstall();
    h.advance(0.3); // the refresh is answered, the download not yet
    EXPECT_TRUE(h.logged("updater: upgraded stale cached 1.5.0 (build 20) to live 2.0.0 (build 50)"));
    EXPECT_EQ(h.updater->state().statusText, "Downloading Nokto 2.0.0\u2026");
    EXPECT_TRUE(h.logged("updater: downloading 2.0.0 (build 50)"));
}

TEST(UpdaterRefresh, WhileInstallingChecksAreIgnoredAndLateResultsDropped) {
    UpdaterHarness h;
    h.serveRelease();
    h.updater->startCheck(false);
    h.advance(1);
    h.updater->refreshThenInstall();
    h.updater->startCheck(true);
    h.updater->refreshThenInstall();
    // The two requests are the first check and the one refresh; the two calls made while busy
    // added none.
    EXPECT_EQ(h.desk.http().requests().size(), 2u);
}

} // namespace
} // anonymous namespace
} // namespace nokto
