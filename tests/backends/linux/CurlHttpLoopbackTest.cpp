// The updater's HTTPS transfers against a loopback server with a test authority made for the run.
#include "backends/linux/CurlHttp.h"
#include "install/UpdateBuildSettings.h"
#include "install/UpdateUrlRule.h"
#include "support/install/LoopbackUpdateServer.h"
#include "support/install/UpdateFixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace nokto {
namespace {
namespace curl_http_loopback_test {

// Requests carry the update host's own name and are routed to the loopback server, so the URL rule
// and the certificate check see the name they are meant for.
const std::string host = UpdateBuildSettings::updateHost();

class CurlHttpLoopback : public ::testing::Test {
protected:
    // One server serves the whole suite and is deleted after its last test, so its certificates
    // are made once.
    static void SetUpTestSuite() { server = new testing::LoopbackUpdateServer(host); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        if (!server->running())
            GTEST_SKIP() << "the loopback server did not start (python3 and openssl are needed)";
    }

    static std::string url(const std::string& path) { return "https://" + host + path; }
    // Both the host and its www name lead to the loopback server, so a redirect between them can
    // be followed. The CA file makes the test authority trusted for this transfer.
    static CurlHttp::TestRouting routing() {
        return {{server->routeFor(host), server->routeFor("www." + host)}, server->caFile()};
    }
    static HttpResult get(HttpRequest request, CurlHttp::TestRouting route = routing()) {
        // A request that brings no redirect rule gets the one for update URLs, so each redirect in
        // these tests is judged by it.
        if (!request.allowRedirect)
            request.allowRedirect = [](const std::string& next) { return passesUpdateURLRule(next, allowedUpdateHosts()); };
        const std::atomic<bool> cancel{false};
        return CurlHttp::perform(request, route, NOKTO_TRANSFER_HELPER_PATH, cancel);
    }
    // By default the cap is 65,536 bytes, which the size tests meet exactly and pass by one.
    static HttpRequest request(const std::string& path, std::int64_t maxBytes = 65'536, Seconds timeout = 15) {
        HttpRequest r;
        r.url = url(path);
        r.maxBytes = maxBytes;
        r.timeout = timeout;
        return r;
    }

    static testing::LoopbackUpdateServer* server;
};

testing::LoopbackUpdateServer* CurlHttpLoopback::server = nullptr;

TEST_F(CurlHttpLoopback, BodiesUpToTheCapArriveWholeAndLargerOnesStop) {
    struct Case {
        const char* path;
        bool exceeds;
        // Compared only when the cap holds; the rows that exceed it leave it at 0.
        std::int64_t size;
    };
    // The cap is inclusive: 65,536 bytes arrive whole and 65,537 stop the transfer. The unsized
    // rows show that the bytes are counted as they come when no length is announced.
    for (const Case& c : std::vector<Case>{{"/exact?n=65536", false, 65'536},
                                           {"/exact?n=10", false, 10},
                                           {"/unsized?n=65536", false, 65'536},
                                           {"/exact?n=65537", true, 0},
                                           {"/unsized?n=65537", true, 0}}) {
        SCOPED_TRACE(c.path);
        const HttpResult result = get(request(c.path));
        EXPECT_EQ(result.exceededCap, c.exceeds);
        if (!c.exceeds) {
            EXPECT_EQ(result.status, 200);
            EXPECT_FALSE(result.error);
            EXPECT_EQ(static_cast<std::int64_t>(result.body.size()), c.size);
        }
    }
}

// The declared length alone ends it: the body, one byte a second, is never waited for.
TEST_F(CurlHttpLoopback, ADeclaredLengthPastTheCapCancelsBeforeTheBody) {
    const HttpResult result = get(request("/declared?n=65537"));
    EXPECT_TRUE(result.exceededCap);
    // Zero bytes prove that the announced length of 65,537 was enough to decide.
    EXPECT_EQ(result.bytesReceived, 0);
}

TEST_F(CurlHttpLoopback, SendsTheHeadersAndNoCookieAcrossARedirect) {
    // The headers checked below are those of the second request, so they have to be sent again
    // after the redirect.
    HttpRequest r = request("/redirect?to=" + url("/headers"));
    r.headers = {{"User-Agent", "Nokto/1.0.0"}, {"Accept-Language", "en"}};
    const HttpResult result = get(r);
    ASSERT_EQ(result.status, 200);
    const nlohmann::json headers = nlohmann::json::parse(result.body);
    EXPECT_EQ(headers.value("user-agent", ""), "Nokto/1.0.0");
    EXPECT_EQ(headers.value("accept-language", ""), "en");
    EXPECT_FALSE(headers.contains("cookie"));
}

TEST_F(CurlHttpLoopback, RedirectsAreFollowedOnlyWhenTheRuleAllowsThem) {
    // An explicit port 443 is the default port of HTTPS, so the rule lets it pass. The body for
    // n=3 is three letters.
    const HttpResult followed = get(request("/redirect?to=https://www." + host + ":443/exact?n=3"));
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "aaa");
    // One reason for refusal each: plain HTTP, another port, a user name in the address, and a
    // host that is not allowed.
    for (const std::string& refused : {"http://" + host + "/exact?n=3", "https://" + host + ":8443/exact?n=3",
                                       "https://user@" + host + "/exact?n=3", std::string("https://elsewhere.example/x")}) {
        SCOPED_TRACE(refused);
        const HttpResult result = get(request("/redirect?to=" + refused));
        // A refused redirect is no error: the caller gets the 302 itself and has to look at the
        // status.
        EXPECT_EQ(result.status, 302);
        EXPECT_FALSE(result.error);
    }
}

TEST_F(CurlHttpLoopback, AStalledTransferEndsAtTheTimeOut) {
    const HttpResult result = get(request("/stall", 65'536, 0.3));
    EXPECT_EQ(result.error, "The request timed out.");
    // A status of -1 means that no answer came.
    EXPECT_EQ(result.status, -1);
}

// Each hop runs in a child, the transfer helper: a cancel stops the child, and a child that cannot start or
// answers nothing fails the transfer (no download file stays) rather than passing for an answer.
TEST_F(CurlHttpLoopback, TheHopsChildIsStoppedOnACancelAndItsFailuresAreReported) {
    testing::ScratchFolder scratch;
    struct Case {
        const char* program;
        bool cancelled;
        const char* error;
    };
    // In order: a cancel already set when the transfer begins, a program that does not exist, one
    // that ends without writing an answer, and no program at all. The first could otherwise wait
    // 60 s on the stalled path.
    for (const Case& c : std::vector<Case>{
             {NOKTO_TRANSFER_HELPER_PATH, true, "The transfer was cancelled."},
             {"/nonexistent/nokto-transfer", false, "The transfer could not start."},
             {"/bin/true", false, "The transfer ended unexpectedly."},
             {"", false, "The network library could not start."},
         }) {
        SCOPED_TRACE(c.program);
        HttpRequest r = request("/stall", 65'536, 60);
        // The transfers are told to save to a file, so each failure also has to leave none behind.
        r.saveTo = scratch / "download.part";
        const std::atomic<bool> cancel{c.cancelled};
        const HttpResult result = CurlHttp::perform(r, routing(), c.program, cancel);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.status, -1);
        EXPECT_FALSE(std::filesystem::exists(scratch / "download.part"));
    }
}

// The program blocks its quit signals for a watcher thread; a hop's child must still end on them.
TEST_F(CurlHttpLoopback, TheHopsChildStartsWithNoSignalBlocked) {
    testing::ScratchFolder scratch;
    // A stand-in for the program that answers with its own blocked-signal mask as the hop's error.
    const std::string program = scratch / "report-mask";
    {
        // The stream lives in its own block so that the file is closed before it is run; Linux
        // refuses to execute a file that is still open for writing.
        std::ofstream script(program);
        script << "#!/bin/sh\n"
                  "mask=$(sed -n 's/^SigBlk:[[:space:]]*//p' /proc/self/status)\n"
                  "printf '{\"status\":-1,\"location\":\"\",\"exceededCap\":false,\"received\":0,"
                  "\"error\":\"%s\"}' \"$mask\"\n";
    }
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    sigset_t quit, previous;
    sigemptyset(&quit);
    sigaddset(&quit, SIGTERM);
    // A child inherits the signal mask of the thread that starts it. Without a reset the script
    // would report SIGTERM, signal 15, as bit 14: 0000000000004000.
    pthread_sigmask(SIG_BLOCK, &quit, &previous);
    const std::atomic<bool> cancel{false};
    const HttpResult result = CurlHttp::perform(request("/exact?n=1"), routing(), program, cancel);
    // Put back before the check, so the tests that follow run with the mask they expect.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    EXPECT_EQ(result.error, "0000000000000000");
}

TEST_F(CurlHttpLoopback, AnUntrustedAuthorityOrAnotherHostNameIsRefused) {
    // With no CA file given, the test authority is unknown and the connection fails although the
    // host name fits.
    EXPECT_TRUE(get(request("/exact?n=1"), {{server->routeFor(host)}, ""}).error);
    HttpRequest other = request("/exact?n=1");
    other.url = "https://other.example/exact?n=1";
    // Here the authority is trusted, but the certificate does not cover this name.
    EXPECT_TRUE(get(other, {{server->routeFor("other.example")}, server->caFile()}).error);
    // The same request with the usual routing succeeds, which ties the refusals above to the
    // authority and the name.
    EXPECT_EQ(get(request("/exact?n=1")).status, 200);
}

// 60 MB against the 50 MiB cap of a download: stopped at the announced length, or once the written count
// passes the cap; the partial file never stays.
TEST_F(CurlHttpLoopback, ASixtyMegabyteDownloadStopsAtTheCapAndLeavesNoFile) {
    testing::ScratchFolder scratch;
    for (const char* path : {"/exact?n=60000000", "/unsized?n=60000000"}) {
        SCOPED_TRACE(path);
        // 52,428,800 is 50 × 1024 × 1024, so 60,000,000 bytes are well past it.
        HttpRequest r = request(path, 52'428'800, 60);
        r.saveTo = scratch / "download.part";
        const HttpResult result = get(r);
        EXPECT_TRUE(result.exceededCap);
        EXPECT_LE(result.bytesReceived, 52'428'800);
        EXPECT_FALSE(std::filesystem::exists(scratch / "download.part"));
    }
    // A download within the cap keeps its file at full size, so the missing files above are due to
    // the cap and not to saving as such.
    HttpRequest fits = request("/exact?n=1000000", 52'428'800, 60);
    fits.saveTo = scratch / "download.part";
    EXPECT_EQ(get(fits).status, 200);
    EXPECT_EQ(std::filesystem::file_size(scratch / "download.part"), 1'000'000u);
}

} // namespace
} // anonymous namespace
} // namespace nokto
