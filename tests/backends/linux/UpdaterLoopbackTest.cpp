// The updater over the real network layer against the loopback update host: each refused release shows
// its text and leaves the installed tree as it was, with no work, stage or backup folder.
#include "backends/linux/CurlHttp.h"
#include "backends/linux/QtRunLoop.h"
#include "install/UpdateBuildSettings.h"
#include "install/Updater.h"
#include "platform/Defaults.h"
#include "platform/Workspace.h"
#include "support/install/LoopbackUpdateServer.h"
#include "support/install/UpdateFixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <poll.h>

namespace nokto {
namespace {
namespace updater_loopback_test {

namespace fs = std::filesystem;
using testing::ArchiveEntry;

// Qt allows one QCoreApplication in a process, so one that already exists is used as it is. The
// one made here lives until the process ends.
void ensureUpdaterCoreApplication() {
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps references to argc and argv for its whole life, so all three are
    // static; locals would dangle once this function returned.
    static int argc = 1;
    static char name[] = "nokto_linux_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

// Settings held in a map for one test. A missing key reads as a default Value, and keys() answers
// an empty list even after set().
class LoopbackRunDefaults final : public Defaults {
public:
    Value value(const std::string& key) const override {
        const auto found = m_values.find(key);
        return found == m_values.end() ? Value() : found->second;
    }
    void set(const std::string& key, const Value& value) override { m_values[key] = value; }
    void remove(const std::string& key) override { m_values.erase(key); }
    std::vector<std::string> keys() const override { return {}; }
    SubscriptionId onChange(std::function<void()>) override { return {}; }
    void unsubscribe(SubscriptionId) override {}

private:
    std::map<std::string, Value> m_values;
};

// A workspace without apps: queries answer empty or unknown. Opening a URL starts nothing; the
// address goes into `opened` and success is reported.
class LoopbackRunWorkspace final : public Workspace {
public:
    std::vector<RunningApp> runningApps() const override { return {}; }
    std::optional<RunningApp> app(pid_t) const override { return std::nullopt; }
    std::optional<RunningApp> frontmostApp() const override { return std::nullopt; }
    pid_t ownPid() const override { return getpid(); }
    std::optional<bool> isSessionLocked() const override { return std::nullopt; }
    SubscriptionId onEvent(std::function<void(WorkspaceEvent, const std::optional<RunningApp>&)>) override { return {}; }
    void unsubscribe(SubscriptionId) override {}
    bool openURL(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    bool activate(pid_t) override { return false; }
    std::vector<InstalledApp> installedApps(const std::string&) const override { return {}; }
    std::vector<std::string> opened;
};

const std::string host = UpdateBuildSettings::updateHost();

class UpdaterLoopback : public ::testing::Test {
public:
    // The server starts once for the suite, so its files folder outlives a single test; serve()
    // overwrites the archive and the manifest there.
    static void SetUpTestSuite() { server = new testing::LoopbackUpdateServer(host); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        if (!server->running())
            GTEST_SKIP() << "the loopback server did not start (python3 and openssl are needed)";
        if (testing::testMakerKeyPath().empty())
            GTEST_SKIP() << "not a test build";
        ensureUpdaterCoreApplication();
        testing::writeFixtureTree(tree(), {"1.0.0", "10"});
        testing::signTree(tree(), testing::testMakerKeyPath());
        fs::create_directories(scratch / "tmp");
        // Both host names are routed to the loopback server and its CA file is passed along, so
        // the manifest can carry ordinary https URLs on the real host name.
        http = std::make_unique<CurlHttp>(
            loop, CurlHttp::TestRouting{{server->routeFor(host), server->routeFor("www." + host)}, server->caFile()});
        http->setHopProgram(NOKTO_TRANSFER_HELPER_PATH);
        // The program counted as installed is bin/nokto inside the fixture tree. Starting the new
        // copy only answers pid 4321, and ending this one only raises a counter, so an install can
        // run to its end inside the test process.
        updater = std::make_unique<Updater>(Updater::Services{
            *http, loop, loop, defaults, workspace, scratch / "tmp", scratch / "home", tree() + "/bin/nokto",
            [this](const std::string& line) { log.push_back(line); }, [] { return std::string("en"); },
            [](const std::string&) -> std::variant<pid_t, std::string> { return pid_t(4321); },
            [this] { ++terminations; }, [](pid_t) -> std::optional<int> { return 0; },
            [this](const std::string& path) {
                fs::create_directories(scratch / "trash");
                // A rename plays the part of the trash. The fixed name `previous` leaves room for
                // one replaced tree per test, since a folder cannot be renamed over one that is
                // not empty.
                return TrashResult{std::rename(path.c_str(), (scratch / "trash/previous").c_str()) == 0, {}};
            }});
    }

    std::string tree() const { return scratch / "apps/Nokto"; }

    // Serves `archive` and its manifest as the update host's.
    void serve(const std::string& archive) {
        // Digest and size are taken from the same bytes that are served, so the download check
        // passes unless a test changes the manifest afterwards.
        const std::string bytes = testing::readFile(archive);
        testing::writeFile(server->filesFolder() + "/Nokto-2.0.0.tar.gz", bytes);
        testing::writeFile(server->filesFolder() + "/version.json",
                           encodeManifest({"2.0.0", 50, "https://" + host + "/files/Nokto-2.0.0.tar.gz",
                                           testing::sha256OfText(bytes), static_cast<std::int64_t>(bytes.size()),
                                           std::nullopt}));
    }
    // Writes, signs, packs and serves, in that order. `afterSigning` may change the tree before it
    // is packed: the signature then no longer fits, while the manifest's digest and size, taken
    // from the finished archive, still do.
    void serveSignedRelease(const std::function<void(const std::string& tree)>& afterSigning = {}) {
        testing::writeFixtureTree(scratch / "release/Nokto");
        testing::signTree(scratch / "release/Nokto", testing::testMakerKeyPath());
        if (afterSigning)
            afterSigning(scratch / "release/Nokto");
        testing::writeTreeArchive(scratch / "release.tar.gz", scratch / "release/Nokto");
        serve(scratch / "release.tar.gz");
    }

    // Handles Qt events and tests the condition on this thread, pausing 5 ms between rounds. After
    // 20 seconds it answers false, so a transfer that never ends fails the test and does not hang
    // the run.
    bool runUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
            if (done())
                return true;
            ::poll(nullptr, 0, 5);
        }
        return false;
    }
    // The check has to finish before `available` is read, and the install is over once `busy` is
    // false. A failed ASSERT_ leaves only this helper; the calling test goes on to its own
    // expectations.
    void checkAndInstall() {
        updater->startCheck(true);
        ASSERT_TRUE(runUntil([&] { return !updater->state().checking; }));
        ASSERT_TRUE(updater->state().available) << (log.empty() ? "" : log.back());
        updater->refreshThenInstall();
        ASSERT_TRUE(runUntil([&] { return !updater->state().busy; }));
    }
    bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
    // The list for apps must match exactly, so a stage or backup folder beside the tree is
    // noticed, as is any entry in the temporary folder.
    bool nothingLeftBehind() const {
        return testing::namesIn(scratch / "apps") == std::vector<std::string>{"Nokto"} &&
               testing::namesIn(scratch / "tmp").empty();
    }

    static testing::LoopbackUpdateServer* server;
    testing::ScratchFolder scratch;
    QtRunLoop loop;
    LoopbackRunDefaults defaults;
    LoopbackRunWorkspace workspace;
    // Declared after the loop and before the updater: members are destroyed in reverse order, so
    // the updater goes before the services it refers to.
    std::unique_ptr<CurlHttp> http;
    std::unique_ptr<Updater> updater;
    std::vector<std::string> log;
    int terminations = 0;
};

testing::LoopbackUpdateServer* UpdaterLoopback::server = nullptr;

TEST_F(UpdaterLoopback, InstallsASignedRelease) {
    serveSignedRelease();
    checkAndInstall();
    // checkAndInstall() returns when `busy` clears, so the end of the old copy is waited for
    // separately.
    EXPECT_TRUE(runUntil([&] { return terminations == 1; })) << "the new copy is seen to start, then this one ends";
    EXPECT_NE(testing::readFile(scratch / "trash/previous/app-info.json").find("\"1.0.0\""), std::string::npos);
    EXPECT_NE(testing::readFile(tree() + "/app-info.json").find("\"2.0.0\""), std::string::npos);
    EXPECT_TRUE(nothingLeftBehind());
}

TEST_F(UpdaterLoopback, ARefusedReleaseShowsItsTextAndLeavesNothing) {
    struct Case {
        const char* name;
        std::function<void(UpdaterLoopback&)> serveIt;
        std::string text;
        std::string logLine;
    };
    const std::vector<Case> cases{
        {"wrong digest",
         [](UpdaterLoopback& t) {
             t.serveSignedRelease();
             auto manifest = *decodeManifest(testing::readFile(server->filesFolder() + "/version.json"));
             // Sixty-four hex digits have the form of a SHA-256 but not this archive's value. The
             // size stays correct, so the digest alone causes the refusal.
             manifest.sha256 = std::string(64, 'e');
             testing::writeFile(server->filesFolder() + "/version.json", encodeManifest(manifest));
         },
         "Update verification failed (SHA-256 mismatch).", "updater: download SHA-256/size verification failed for 2.0.0"},
        {"bad file-list signature",
         [](UpdaterLoopback& t) {
             t.serveSignedRelease([](const std::string& release) {
                 testing::writeFile(release + "/share/applications/nokto.desktop", "[Desktop Entry]\nExec=evil\n");
             });
         },
         "Update code signature verification failed.",
         "updater: verify candidate failed: invalidBundle(\"codesign-failed:1\")"},
        {"escaping archive entry",
         [](UpdaterLoopback& t) {
             // The link lies inside Nokto, so its first .. reaches the unpack folder and the other
             // two climb above it.
             testing::writeArchive(t.scratch / "evil.tar.gz", {{ArchiveEntry::Kind::folder, "Nokto", {}, 0755},
                                                               {ArchiveEntry::Kind::symlink, "Nokto/up", "../../..", 0777}});
             t.serve(t.scratch / "evil.tar.gz");
         },
         "Could not unpack the update archive.", "updater: unpacking the archive failed: link-escapes:Nokto/up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        c.serveIt(*this);
        checkAndInstall();
        EXPECT_EQ(updater->state().statusText, c.text);
        EXPECT_TRUE(logged(c.logLine)) << (log.empty() ? "" : log.back());
        EXPECT_EQ(terminations, 0);
        EXPECT_NE(testing::readFile(tree() + "/app-info.json").find("\"1.0.0\""), std::string::npos);
        EXPECT_TRUE(nothingLeftBehind());
        // The next case builds its release in the same folder, so the altered one is removed
        // first.
        fs::remove_all(scratch / "release");
    }
}

TEST_F(UpdaterLoopback, ArchivesPastEachUnpackCapAreRefused) {
    struct Case {
        const char* name;
        UnpackCaps caps;
        std::string reason;
    };
    serveSignedRelease();
    // The caps are bytes, entries and depth, in that order, and each case lowers one of them: 4
    // entries, 64 bytes or 2 levels. Nokto/bin/nokto has three levels, so the depth refusal names
    // it.
    for (const Case& c : std::vector<Case>{{"entries", {200LL << 20, 4, 64}, "too-many-entries"},
                                           {"bytes", {64, 20'000, 64}, "unpacked-size-over-cap"},
                                           {"depth", {200LL << 20, 20'000, 2}, "too-deep:Nokto/bin/nokto"}}) {
        SCOPED_TRACE(c.name);
        updater->setInstallPlaceForTesting([caps = c.caps](InstallPlace& place) { place.caps = caps; });
        checkAndInstall();
        EXPECT_EQ(updater->state().statusText, "Could not unpack the update archive.");
        EXPECT_TRUE(logged("updater: unpacking the archive failed: " + c.reason)) << (log.empty() ? "" : log.back());
        EXPECT_TRUE(nothingLeftBehind());
    }
}

} // namespace
} // anonymous namespace
} // namespace nokto
