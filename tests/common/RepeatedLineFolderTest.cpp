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

TEST_F(RepeatedLineFolderTest, RepeatsPastTheFirstFewAreCountedAndTheCountComesWhenTheWindowHasPassed) {
    const std::vector<Verdict> verdicts = {take("x", 0), take("x", 10), take("x", 20), take("x", 30), take("x", 40)};
    EXPECT_EQ(verdicts, (std::vector<Verdict>{Verdict::write, Verdict::write, Verdict::write, Verdict::fold,
                                              Verdict::fold}));
    EXPECT_EQ(take("y", 50), Verdict::write) << "another message is its own";
    EXPECT_TRUE(folder.takeDue(start + milliseconds(999)).empty());
    ASSERT_TRUE(folder.nextDue().has_value());
    EXPECT_EQ(*folder.nextDue(), start + RepeatedLineFolder::window);
    EXPECT_EQ(folder.takeDue(start + milliseconds(1000)), std::vector<std::string>{"x … and 2 more"});
    EXPECT_FALSE(folder.nextDue().has_value());
    EXPECT_TRUE(written.empty());
}

TEST_F(RepeatedLineFolderTest, AFloodThatGoesOnStaysCountedAndAMessageAfterAPauseIsWrittenAgain) {
    for (int at = 0; at < 900; at += 100)
        take("x", at);
    // The next line comes after the window: the count comes first, and the flood goes on being counted.
    EXPECT_EQ(take("x", 1000), Verdict::fold);
    EXPECT_EQ(written, std::vector<std::string>{"x … and 6 more"});
    EXPECT_EQ(folder.takeDue(start + milliseconds(2000)), std::vector<std::string>{"x … and 1 more"});
    // A second later, with nothing in between, the message is news again.
    EXPECT_EQ(take("x", 3500), Verdict::write);
    // The run's end takes every count, due or not.
    for (int at = 3600; at < 3700; at += 10)
        take("x", at);
    EXPECT_EQ(folder.takeDue(start + milliseconds(3700), true), std::vector<std::string>{"x … and 7 more"});
}

TEST_F(RepeatedLineFolderTest, EverNewMessagesAreAllWrittenAndFollowedInBoundedNumber) {
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(take("line " + std::to_string(i), i / 100), Verdict::write);
    EXPECT_FALSE(folder.nextDue().has_value());
}

} // namespace repeated_line_folder_test
} // namespace
} // namespace nokto
