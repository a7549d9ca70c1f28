#include "common/RepeatedLineFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nokto {
namespace {
namespace repeated_line_folder_test {

using Clock = RepeatedLineFolder::Clock;
using Verdict = RepeatedLineFolder::Verdict;
using std::chrono::milliseconds;

class RepeatedLineFolderTest : public ::testing::Test {
protected:
    // Takes the message `at` milliseconds in; the counts written before it are kept in `written`.
    Verdict take(const std::string& message, int at) {
        return folder.take(message, start + milliseconds(at), written);
    }

    RepeatedLineFolder folder;
    const Clock::time_point start = Clock::now();
    std::vector<std::string> written;
};

constexpr int firstFew = static_cast<int>(RepeatedLineFolder::writtenPerWindow);

TEST_F(RepeatedLineFolderTest, RepeatsPastTheFirstFewAreCountedAndTheCountComesWhenTheWindowHasPassed) {
    for (int i = 0; i < firstFew; ++i)
        ASSERT_EQ(take("x", 10 * i), Verdict::write);
    EXPECT_EQ(take("x", 500), Verdict::fold);
    EXPECT_EQ(take("x", 600), Verdict::fold);
    EXPECT_EQ(take("y", 700), Verdict::write) << "another message is its own";
    EXPECT_TRUE(folder.takeDue(start + milliseconds(999)).empty());
    ASSERT_TRUE(folder.nextDue().has_value());
    EXPECT_EQ(*folder.nextDue(), start + RepeatedLineFolder::window);
    EXPECT_EQ(folder.takeDue(start + milliseconds(1000)), std::vector<std::string>{"x … and 2 more"});
    EXPECT_FALSE(folder.nextDue().has_value());
    EXPECT_TRUE(written.empty());
}

TEST_F(RepeatedLineFolderTest, AFloodThatGoesOnStaysCountedAndAMessageAfterAPauseIsWrittenAgain) {
    for (int i = 0; i < firstFew + 6; ++i)
        take("x", 10 * i);
    // The next line comes after the window: the count comes first, and the flood goes on being counted.
    EXPECT_EQ(take("x", 1000), Verdict::fold);
    EXPECT_EQ(written, std::vector<std::string>{"x … and 6 more"});
    EXPECT_EQ(folder.takeDue(start + milliseconds(2000)), std::vector<std::string>{"x … and 1 more"});
    // A second later, with nothing in between, the message is news again.
    EXPECT_EQ(take("x", 3500), Verdict::write);
    // The run's end takes every count, due or not.
    for (int i = 1; i < firstFew + 8; ++i)
        take("x", 3500 + i);
    EXPECT_EQ(folder.takeDue(start + milliseconds(3600), true), std::vector<std::string>{"x … and 8 more"});
}

TEST_F(RepeatedLineFolderTest, EverNewMessagesAreAllWrittenAndFollowedInBoundedNumber) {
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(take("line " + std::to_string(i), i / 100), Verdict::write);
    EXPECT_FALSE(folder.nextDue().has_value());
}

} // namespace repeated_line_folder_test
} // namespace
} // namespace nokto
