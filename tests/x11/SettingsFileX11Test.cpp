// The real program against its own files turned hostile while it runs: a settings file that breaks and is
// mended, a FIFO in the settings file's place and a log locked by another process. The black must still lift
// on pointer motion, and the settings read last must hold. And the user's own hand on the settings file:
// edits saved while the program writes, a file kept behind a link, a file nested too deep to read.
#include "support/x11/ProgramX11Fixture.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <thread>

namespace nokto {
namespace {
namespace settings_file_x11_test {

using test::ProgramRun;
namespace fs = std::filesystem;

constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t black = 0x000000;

class SettingsFileX11Test : public test::ProgramX11Fixture {
protected:
    std::string settingsFile() const { return stateFolder() + "/defaults.json"; }
    std::string logFile() const { return stateFolder() + "/Umbrafold.log"; }
    // Lines of the running copy only: the copies that hand over URLs read the same settings.
    bool logged(const std::string& prefix) const { return ProgramRun::logged(folder.path(), prefix, pid); }

    bool windowShows() { return pixel(250, 220) == red; }
    bool allBlack() { return pixel(250, 220) == black && pixel(20, 780) == black; }
    bool blackOutThroughURL() {
        return ProgramX11Fixture::blackOutThroughURL([&] { return allBlack(); });
    }

    // Starts the program and waits until its start-up write of the settings (the migrated keys) is done,
    // so that a later edit of the test is not raced by it.
    void startProgram() {
        ProgramX11Fixture::startProgram();
        ASSERT_TRUE(test::waitUntil([&] {
            std::ifstream in(settingsFile());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return text.find("alertAppsMigratedV1") != std::string::npos;
        }));
    }
    std::string readFile(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The settings as they stand on disk; null while the file does not parse.
    nlohmann::json settingsOnDisk() const {
        return nlohmann::json::parse(readFile(settingsFile()), nullptr, /*allow_exceptions=*/false);
    }
    // Saves as an editor does: the whole text to a temporary file, renamed over the settings file.
    void saveAsAnEditor(const nlohmann::json& settings) const {
        const std::string temporary = stateFolder() + "/.defaults.json.swp";
        std::ofstream(temporary, std::ios::trunc) << settings.dump(2);
        fs::rename(temporary, settingsFile());
    }
    // Hands a URL to the running copy over the bus, as a second copy does, without waiting for its answer.
    bool sendURL(const std::string& url) const {
        QDBusMessage call =
            QDBusMessage::createMethodCall("local.umbrafold", "/local/umbrafold", "local.umbrafold", "Open");
        call << QString::fromStdString(url);
        return QDBusConnection::sessionBus().send(call);
    }
    // The names set aside as unreadable in the settings folder.
    std::vector<std::string> setAside() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(stateFolder()))
            if (entry.path().filename().string().rfind("defaults.json.unreadable-", 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    }
    // Moves the pointer until the black lifts; the time from the first motion that could wake it.
    std::optional<double> secondsToLiftByMotion() {
        for (int attempt = 0; attempt < 10; ++attempt) {
            const auto moved = std::chrono::steady_clock::now();
            if (test::run({"xdotool", "mousemove_relative", "--sync", "15", "25"}) != 0)
                return std::nullopt;
            if (test::waitUntil([&] { return windowShows(); }, 1.0))
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - moved).count();
        }
        return std::nullopt;
    }

};

TEST_F(SettingsFileX11Test, ASettingsFileBrokenWhileRunningKeepsItsValuesUntilMended) {
    test::TestClient window(red, {100, 120, 300, 200}, "window");
    ASSERT_TRUE(test::waitUntil([&] { return windowShows(); }));
    startProgram();

    writeDefaults(R"({"allowURLAutomation": true, "onboarded": true, "wakeEffect": "instant",, })");
    ASSERT_TRUE(test::waitUntil([&] { return logged("settings: defaults.json could not be read (not a JSON object); "
                                                    "keeping the last values read"); }))
        << logText();
    // URL automation is still allowed: the values read last hold.
    ASSERT_TRUE(blackOutThroughURL()) << logText();
    EXPECT_FALSE(logged("url automation blocked"));

    // Mended while the black is up, with automation now off: the mended values count.
    writeDefaults(R"({"allowURLAutomation": false, "onboarded": true, "wakeEffect": "instant"})");
    ASSERT_TRUE(test::waitUntil([&] { return logged("settings: defaults.json reads again"); })) << logText();
    ASSERT_TRUE(secondsToLiftByMotion()) << logText();
    EXPECT_EQ(open("nokto://blackout"), 1) << "the running copy refuses it, and the launch says so";
    EXPECT_TRUE(test::waitUntil([&] { return logged("url automation blocked \"blackout\""); })) << logText();
    EXPECT_TRUE(windowShows());
}

TEST_F(SettingsFileX11Test, WithTheBlackUpAFifoInPlaceOfTheSettingsStillLetsMotionLiftIt) {
    test::TestClient window(red, {100, 120, 300, 200}, "window");
    ASSERT_TRUE(test::waitUntil([&] { return windowShows(); }));
    startProgram();
    ASSERT_TRUE(blackOutThroughURL()) << logText();

    const std::string fifo = stateFolder() + "/f";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::rename(fifo, settingsFile());
    ASSERT_TRUE(test::waitUntil([&] { return logged("settings: defaults.json could not be read (a FIFO)"); }))
        << logText();

    const auto seconds = secondsToLiftByMotion();
    ASSERT_TRUE(seconds) << logText();
    EXPECT_LE(*seconds, 1.0);
    EXPECT_TRUE(ProgramRun::stillRuns(pid));
}

TEST_F(SettingsFileX11Test, WithTheBlackUpALockedLogStillLetsMotionLiftItAndKeepsEveryLine) {
    test::TestClient window(red, {100, 120, 300, 200}, "window");
    ASSERT_TRUE(test::waitUntil([&] { return windowShows(); }));
    startProgram();
    ASSERT_TRUE(blackOutThroughURL()) << logText();

    // Another process holds the log's lock for 30 s; it says when it has it.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const std::string script = "import fcntl,os,sys,time\n"
                               "f=open(sys.argv[1],'a')\n"
                               "fcntl.lockf(f,fcntl.LOCK_EX)\n"
                               "os.write(int(sys.argv[2]),b'x')\n"
                               "time.sleep(30)\n";
    const std::string fd = std::to_string(ready[1]);
    const std::string path = logFile();
    char* argv[] = {const_cast<char*>("python3"), const_cast<char*>("-c"), const_cast<char*>(script.c_str()),
                    const_cast<char*>(path.c_str()), const_cast<char*>(fd.c_str()), nullptr};
    pid_t locker = -1;
    ASSERT_EQ(posix_spawnp(&locker, "python3", nullptr, nullptr, argv, environ), 0);
    close(ready[1]);
    char got = 0;
    ASSERT_EQ(read(ready[0], &got, 1), 1);
    close(ready[0]);

    const auto seconds = secondsToLiftByMotion();
    ::kill(locker, SIGKILL);
    waitpid(locker, nullptr, 0);
    ASSERT_TRUE(seconds);
    EXPECT_LE(*seconds, 1.0);

    // Once the lock is free, the lines of the locked period arrive, whole and in order.
    EXPECT_TRUE(test::waitUntil([&] { return logged("dismissed (input"); }, 5)) << logText();
    for (const std::string& line : ProgramRun::logLines(folder.path()))
        EXPECT_EQ(line.rfind("[", 0), 0u) << "a torn line: " << line;
}

// Each edit drops videoOnly and adds a key of its own; the URL right after it puts videoOnly back, so each
// round waits for the program's write and then finds every hand edit made so far.
TEST_F(SettingsFileX11Test, HandEditsSavedJustBeforeTheProgramWritesAllSurvive) {
    startProgram();
    ASSERT_EQ(open("nokto://only-video"), 0);
    ASSERT_TRUE(test::waitUntil([&] { return settingsOnDisk().contains("videoOnly"); })) << logText();

    constexpr int edits = 10;
    for (int edit = 0; edit < edits; ++edit) {
        SCOPED_TRACE(edit);
        nlohmann::json settings = settingsOnDisk();
        ASSERT_TRUE(settings.is_object());
        settings.erase("videoOnly");
        settings["handEdit" + std::to_string(edit)] = edit;
        saveAsAnEditor(settings);
        // 0, 10 or 20 ms later: well before the program would read the edit in.
        std::this_thread::sleep_for(std::chrono::milliseconds(edit % 3 * 10));
        ASSERT_TRUE(sendURL("nokto://only-video"));
        ASSERT_TRUE(test::waitUntil([&] { return settingsOnDisk().contains("videoOnly"); })) << logText();
    }
    const nlohmann::json settings = settingsOnDisk();
    for (int edit = 0; edit < edits; ++edit)
        EXPECT_EQ(settings.value("handEdit" + std::to_string(edit), -1), edit) << settings.dump();
    EXPECT_EQ(settings.value("allowURLAutomation", false), true);
    EXPECT_TRUE(setAside().empty());
}

// Dotfile managers keep the settings elsewhere and put a link in their place.
TEST_F(SettingsFileX11Test, ASettingsFileBehindALinkKeepsItsValuesAndIsWrittenThroughTheLink) {
    const std::string dotfiles = folder.path() + "/dotfiles";
    fs::create_directories(dotfiles);
    const std::string target = dotfiles + "/nokto.json";
    std::ofstream(target) << R"({"allowURLAutomation": true, "onboarded": true, "wakeEffect": "instant",
                                 "idleSeconds": 1234, "someoneElses": [1, {"x": 2.5}]})";
    fs::remove(settingsFile());
    fs::create_symlink(target, settingsFile());

    startProgram();
    ASSERT_EQ(open("nokto://only-video"), 0);
    ASSERT_TRUE(test::waitUntil([&] { return readFile(target).find("videoOnly") != std::string::npos; }))
        << logText();
    EXPECT_FALSE(logContains("could not be read")) << logText();
    EXPECT_FALSE(logContains("url automation blocked")) << logText();
    EXPECT_TRUE(fs::is_symlink(settingsFile()));
    EXPECT_EQ(fs::read_symlink(settingsFile()), target);
    const nlohmann::json settings = nlohmann::json::parse(readFile(target));
    EXPECT_EQ(settings["idleSeconds"], 1234);
    EXPECT_EQ(settings["someoneElses"], nlohmann::json::parse(R"([1, {"x": 2.5}])"));
    EXPECT_EQ(settings["videoOnly"], true);
    EXPECT_TRUE(setAside().empty());
    // Only the file itself was replaced: nothing else stands in the link's folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dotfiles), fs::directory_iterator()), 1);
}

TEST_F(SettingsFileX11Test, ASettingsFileNestedTooDeepIsKeptByteForByteAndLogged) {
    const std::string deep = R"({"allowURLAutomation": true, "onboarded": true, "deep": )" +
                             std::string(100, '[') + "1" + std::string(100, ']') + "}";
    writeDefaults(deep);
    startProgram();
    ASSERT_TRUE(test::waitUntil([&] {
        return logged("settings: defaults.json could not be read (nested deeper than 64 levels); moved aside to ");
    })) << logText();
    const std::vector<std::string> aside = setAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(stateFolder() + "/" + aside.front()), deep);
    EXPECT_FALSE(settingsOnDisk().contains("deep"));
}

} // namespace
} // anonymous namespace
} // namespace nokto
