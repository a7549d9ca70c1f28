// The watch for a file to appear, on temporary folders: it wakes its owner for the file and for the folders
// on the way, and for nothing else.
#include "backends/linux/FileAppearanceWatch.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>

namespace nokto {
namespace {
namespace file_appearance_watch_test {

namespace fs = std::filesystem;

class FileAppearanceWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/nokto-appearance-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(root, error);
    }

    static void make(const fs::path& file) { std::ofstream(file) << "x"; }

    static bool readable(const FileAppearanceWatch& watch) {
        pollfd watched{watch.descriptor(), POLLIN, 0};
        return ::poll(&watched, 1, 0) == 1;
    }

    fs::path root;
};

TEST_F(FileAppearanceWatchTest, TheFileMadeInItsFolderIsToldAndOtherEntriesAreNot) {
    FileAppearanceWatch watch((root / "native").string());
    ASSERT_TRUE(watch.watching());
    EXPECT_FALSE(readable(watch));

    make(root / "pid");
    ASSERT_TRUE(readable(watch));
    EXPECT_FALSE(watch.take()) << "another entry only empties the descriptor";
    EXPECT_FALSE(readable(watch));

    make(root / "native");
    ASSERT_TRUE(readable(watch));
    EXPECT_TRUE(watch.take());

    // A server that starts again makes its socket anew.
    fs::remove(root / "native");
    EXPECT_FALSE(watch.take()) << "the file going is not its coming";
    make(root / "native");
    EXPECT_TRUE(watch.take());
}

TEST_F(FileAppearanceWatchTest, FoldersMissingOnTheWayAreWaitedForOneAfterTheOther) {
    const fs::path file = root / "run" / "pulse" / "native";
    FileAppearanceWatch watch(file.string());
    ASSERT_TRUE(watch.watching());

    fs::create_directory(root / "other");
    EXPECT_FALSE(watch.take());
    fs::create_directory(root / "run");
    EXPECT_FALSE(watch.take()) << "the folder on the way came, the file not yet";
    fs::create_directory(root / "run" / "pulse");
    EXPECT_FALSE(watch.take());
    make(file);
    EXPECT_TRUE(watch.take());

    // The file's folder goes and comes back with the file: the watch climbs back up and down again.
    fs::remove_all(root / "run");
    EXPECT_FALSE(watch.take());
    fs::create_directories(root / "run" / "pulse");
    EXPECT_FALSE(watch.take());
    make(file);
    EXPECT_TRUE(watch.take());
}

TEST_F(FileAppearanceWatchTest, AFolderMadeWithTheFileAlreadyInItIsTheFileComing) {
    const fs::path file = root / "pulse" / "native";
    FileAppearanceWatch watch(file.string());
    // Made elsewhere and moved in whole, as an installer or a rename would.
    fs::create_directories(root / "staging");
    make(root / "staging" / "native");
    EXPECT_FALSE(watch.take());
    fs::rename(root / "staging", root / "pulse");
    EXPECT_TRUE(watch.take());
}

TEST_F(FileAppearanceWatchTest, ARelativeOrEmptyPathIsNotWatched) {
    for (const char* path : {"", "pulse/native"}) {
        FileAppearanceWatch watch(path);
        EXPECT_FALSE(watch.watching()) << path;
        EXPECT_EQ(watch.descriptor(), -1) << path;
        EXPECT_FALSE(watch.take()) << path;
    }
}

} // namespace file_appearance_watch_test
} // namespace
} // namespace nokto
