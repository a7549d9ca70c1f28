// The real program and an editor that saves in place (the file cut to nothing, then written in two pieces
// a millisecond apart) right as the program writes its settings, on a plain file and through a link into
// a dotfiles folder: every edit survives, nothing is moved aside, the link stays the same link.
#include "support/x11/ProgramX11Fixture.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nokto {
namespace {
namespace save_in_place_x11_test {

using test::ProgramRun;
namespace fs = std::filesystem;

class SaveInPlaceX11Test : public test::ProgramX11Fixture {
protected:
    std::string settingsFile() const { return stateFolder() + "/defaults.json"; }

    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The settings as they stand on disk; null while the file does not parse.
    nlohmann::json settingsOnDisk() const {
        return nlohmann::json::parse(readFile(settingsFile()), nullptr, /*allow_exceptions=*/false);
    }
    // Starts the program and waits for its start-up write, so that the rounds begin from a known file.
    void startProgram() {
        ProgramX11Fixture::startProgram();
        ASSERT_TRUE(test::waitUntil([&] { return settingsOnDisk().contains("alertAppsMigratedV1"); })) << logText();
    }
    // Hands a URL to the running copy over the bus, as a second copy does, without waiting for its answer.
    static bool sendURL(const std::string& url) {
        QDBusMessage call =
            QDBusMessage::createMethodCall("local.umbrafold", "/local/umbrafold", "local.umbrafold", "Open");
        call << QString::fromStdString(url);
        return QDBusConnection::sessionBus().send(call);
    }
    // Saves as many editors do: in place, through a link when there is one, in two pieces.
    void saveInPlace(const std::string& text) const {
        const int fd = ::open(settingsFile().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const std::size_t half = text.size() / 2;
        ASSERT_EQ(::write(fd, text.data(), half), static_cast<ssize_t>(half));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(::write(fd, text.data() + half, text.size() - half), static_cast<ssize_t>(text.size() - half));
        ::close(fd);
    }
    bool anythingSetAside(const std::string& folderPath) const {
        for (const auto& entry : fs::directory_iterator(folderPath))
            if (entry.path().filename().string().find(".unreadable-") != std::string::npos)
                return true;
        return false;
    }

    // Each round the program writes ("only-video" sets videoOnly), and 0-5 ms later the editor saves the file
    // as it read it before, without videoOnly and with an edit of its own.
    void editWhileTheProgramWrites() {
        constexpr int rounds = 30;
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE(round);
            nlohmann::json settings;
            ASSERT_TRUE(test::waitUntil([&] {
                settings = settingsOnDisk();
                return round == 0 || settings.contains("handEdit" + std::to_string(round - 1));
            })) << "an edit was lost: " << readFile(settingsFile()) << logText();
            settings.erase("videoOnly");
            settings["handEdit" + std::to_string(round)] = round;
            ASSERT_TRUE(sendURL("nokto://only-video"));
            std::this_thread::sleep_for(std::chrono::milliseconds(round % 6));
            saveInPlace(settings.dump(2));
        }
        // One more write after the last save: it merges into every edit.
        ASSERT_TRUE(sendURL("nokto://only-video"));
        ASSERT_TRUE(test::waitUntil([&] { return settingsOnDisk().value("videoOnly", false); })) << logText();
        const nlohmann::json settings = settingsOnDisk();
        for (int round = 0; round < rounds; ++round)
            EXPECT_EQ(settings.value("handEdit" + std::to_string(round), -1), round) << settings.dump();
        EXPECT_EQ(settings.value("allowURLAutomation", false), true);
        EXPECT_TRUE(ProgramRun::stillRuns(pid));
        EXPECT_FALSE(anythingSetAside(stateFolder()));
        EXPECT_FALSE(logContains("moved aside")) << logText();
    }
};

TEST_F(SaveInPlaceX11Test, EditsSavedInPlaceWhileTheProgramWritesAllSurvive) {
    startProgram();
    editWhileTheProgramWrites();
    EXPECT_FALSE(fs::is_symlink(settingsFile()));
}

TEST_F(SaveInPlaceX11Test, EditsSavedInPlaceThroughALinkAllSurviveAndTheLinkStays) {
    const std::string dotfiles = folder.path() + "/dotfiles";
    fs::create_directories(dotfiles);
    const std::string target = dotfiles + "/nokto.json";
    fs::rename(settingsFile(), target);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    fs::create_symlink(target, settingsFile());

    startProgram();
    editWhileTheProgramWrites();
    EXPECT_TRUE(fs::is_symlink(settingsFile()));
    EXPECT_EQ(fs::read_symlink(settingsFile()), target);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_FALSE(anythingSetAside(dotfiles));
    // Only the file itself: no temporary file left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dotfiles), fs::directory_iterator()), 1);
}

} // namespace save_in_place_x11_test
} // namespace
} // namespace nokto
