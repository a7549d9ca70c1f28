/*
 * Checks writeJSONFile on real files: the text it produces, the mode and inode of the result, and
 * what survives a refusal or a failed write. The fixture supplies the folder and the target; the
 * tests plant a state there, write, then read back the target or the folder listing. The listing
 * matters as much as the content, since it exposes temporary files left behind. The failed write
 * runs in a forked child.
 */
#include "common/JsonFile.h"
#include "common/Log.h"
#include "backends/sim/SimPaths.h"
#include "support/ReadFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nokto {
namespace {
namespace json_file_test {

namespace fs = std::filesystem;

using test::readFile;

// Every name in the folder, hidden ones included.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    // directory_iterator leaves out only "." and "..", so a hidden leftover is seen. Its order is
    // unspecified, hence the sort.
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class JsonFileTest : public ::testing::Test {
protected:
    // Members initialize in declaration order: folder needs paths, and target needs folder.
    SimPaths paths;
    std::string folder = paths.logs();
    std::string target = folder + "/Nokto-state.json";
};

TEST_F(JsonFileTest, WritesSortedPrettyJSONReplacingTheOldFile) {
    // The temporary stream closes at the semicolon, so the text is in the file before chmod. 0644
    // differs from the 0600 expected later, so the final mode can't simply be the old file's.
    std::ofstream(target) << "old";
    ::chmod(target.c_str(), 0644);
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);

    nlohmann::json value = {{"version", "0.1.0"}, {"alwaysLit", nlohmann::json::array()},
                            {"config", {{"mode", "Away"}, {"frameRate", 60}, {"agentMode", false}}},
                            {"idle", 1.5}};
    ASSERT_TRUE(writeJSONFile(value, target));
    EXPECT_EQ(readFile(target), "{\n"
                                "  \"alwaysLit\": [],\n"
                                "  \"config\": {\n"
                                "    \"agentMode\": false,\n"
                                "    \"frameRate\": 60,\n"
                                "    \"mode\": \"Away\"\n"
                                "  },\n"
                                "  \"idle\": 1.5,\n"
                                "  \"version\": \"0.1.0\"\n"
                                "}");
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 0777, 0600u);
    // The old and new files exist side by side until the rename, so they can't share an inode
    // number.
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced by rename, not rewritten in place";
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"Nokto-state.json"});
}

TEST_F(JsonFileTest, CreatesAMissingFolder) {
    fs::remove_all(folder);
    EXPECT_TRUE(writeJSONFile({{"pid", 1}}, target));
    EXPECT_EQ(nlohmann::json::parse(readFile(target))["pid"], 1);
}

TEST_F(JsonFileTest, RefusesWithoutTouchingAnything) {
    enum class Trap { TargetIsLink, FolderIsLink, TargetIsFolder, NonFiniteNumber };
    for (Trap trap : {Trap::TargetIsLink, Trap::FolderIsLink, Trap::TargetIsFolder, Trap::NonFiniteNumber}) {
        SimPaths local;
        const std::string dir = local.logs();
        const std::string file = dir + "/Nokto-state.json";
        const std::string outside = local.temporary() + "/outside";
        std::ofstream(outside) << "untouched";
        nlohmann::json value = {{"pid", 1}};
        std::string watched = dir;
        switch (trap) {
        case Trap::TargetIsLink:
            fs::create_symlink(outside, file);
            break;
        case Trap::FolderIsLink:
            // The listing must follow the real folder, since a link takes over the name dir. dir
            // is removed first because a symlink can't be created over an existing name.
            watched = local.temporary() + "/real";
            fs::create_directory(watched);
            fs::remove_all(dir);
            fs::create_directory_symlink(watched, dir);
            break;
        case Trap::TargetIsFolder:
            fs::create_directory(file);
            break;
        case Trap::NonFiniteNumber:
            std::ofstream(file) << "previous";
            // JSON has no infinity and nlohmann would dump it as null, so the writer must refuse
            // rather than store a changed value.
            value["seconds"] = std::numeric_limits<double>::infinity();
            break;
        }
        // Taken after the trap is planted, so the link or folder itself counts as expected. The
        // log goes to a separate folder and doesn't disturb this listing.
        const std::vector<std::string> namesBefore = namesIn(watched);
        const std::string logFolder = local.temporary() + "/log";
        LogFile::configure(logFolder);
        EXPECT_FALSE(writeJSONFile(value, file)) << static_cast<int>(trap);
        LogFile::configure("");
        // A file not stored for a link in its way says so in the log.
        if (trap == Trap::TargetIsLink) {
            EXPECT_NE(readFile(logFolder + "/Umbrafold.log").find("files: " + file + " is a symbolic link; not stored"),
                      std::string::npos);
        }
        EXPECT_EQ(readFile(outside), "untouched");
        EXPECT_EQ(namesIn(watched), namesBefore) << "no temporary file left, trap " << static_cast<int>(trap);
        if (trap == Trap::NonFiniteNumber) {
            EXPECT_EQ(readFile(file), "previous");
        }
    }
}

// A write that fails midway (here the file size limit stops it) keeps the previous file whole.
TEST_F(JsonFileTest, FailedWriteLeavesThePreviousFileWhole) {
    ASSERT_TRUE(writeJSONFile({{"previous", true}}, target));
    const std::string previous = readFile(target);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ kills the process; when it is ignored, the write fails with EFBIG
        // instead, which is the path under test.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit binds the whole process, so it is set in the child. 2000 strings of 37
        // characters need over 74,000 bytes against 4096.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        nlohmann::json big = nlohmann::json::array();
        for (int i = 0; i < 2000; ++i)
            big.push_back("a long line of text that does not fit");
        ::_exit(writeJSONFile(big, target) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only after a normal exit. The child's code is inverted: 0 says
    // that writeJSONFile returned false.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write must report failure";
    EXPECT_EQ(readFile(target), previous);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"Nokto-state.json"});
}

} // namespace
} // anonymous namespace
} // namespace nokto
