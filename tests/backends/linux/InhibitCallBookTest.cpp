/*
 * Checks the record of inhibit calls and of the locks they become, kept per caller with a call
 * serial or a lock cookie. A call is noted when asked and taken out when its answer comes, and its
 * reason then goes into the granted lock. A call to end a lock carries the cookie in the same way
 * until the lock is dropped. The tests make these steps by direct calls, each on its own book.
 */
#include "backends/linux/InhibitCallBook.h"

#include <gtest/gtest.h>

#include <string>

namespace nokto {
namespace {
namespace inhibit_call_book_test {

TEST(InhibitCallBookTest, AReasonIsCutToItsLimitNeverInsideACharacter) {
    const std::string twoByte = "\xC3\xA9"; // é
    const std::string fourByte = "\xF0\x9F\x8C\x99";
    struct Case {
        const char* label;
        std::string reason;
        std::string kept;
    };
    const std::string full(InhibitCallBook::reasonBytes, 'a');
    // The last row fixes the limit at 256 bytes: 252 + 4 fills it and stays whole. 255 + 2 and 254
    // + 4 would pass it, so the cut falls back to where the character starts.
    const Case cases[] = {
        {"short", "Playing video", "Playing video"},
        {"exactly the limit", full, full},
        {"ASCII over the limit", full + "bcd", full},
        {"a two-byte character across the limit", std::string(255, 'a') + twoByte + "z", std::string(255, 'a')},
        {"a four-byte character across the limit", std::string(254, 'a') + fourByte, std::string(254, 'a')},
        {"a character that ends at the limit", std::string(252, 'a') + fourByte + "z", std::string(252, 'a') + fourByte},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(InhibitCallBook::cutReason(c.reason), c.kept);
    }
}

// An owner that never answers while one caller asks again and again with huge reasons: the book keeps a
// bounded part of it, and nothing once the caller has left.
TEST(InhibitCallBookTest, AFloodingCallerHoldsABoundedShareUntilItLeaves) {
    InhibitCallBook book;
    const std::string huge(100 * 1024, 'r');
    for (std::uint32_t serial = 1; serial <= 1000; ++serial)
        book.inhibitAsked(":1.50", serial, huge);
    book.inhibitAsked(":1.7", 3, "Playing video");
    EXPECT_EQ(book.heldBy(":1.50"), InhibitCallBook::callsPerCaller);
    // Room for the flooding caller's full share plus the other caller's one call, each with a cut
    // reason and 8 bytes over, enough for a name such as :1.50.
    EXPECT_LE(book.textBytes(), (InhibitCallBook::callsPerCaller + 1) * (InhibitCallBook::reasonBytes + 8));
    // The newest calls are the ones kept; the other caller's is untouched.
    EXPECT_TRUE(book.takeInhibit(":1.50", 1000).has_value());
    EXPECT_FALSE(book.takeInhibit(":1.50", 1).has_value());
    EXPECT_EQ(book.takeInhibit(":1.7", 3), "Playing video");

    for (std::uint32_t cookie = 1; cookie <= 100; ++cookie)
        book.lockGranted(":1.50", cookie, 4242, huge);
    EXPECT_TRUE(book.lockGranted(":1.7", 9, 77, "Playing video"));
    EXPECT_EQ(book.locks().size(), InhibitCallBook::locksPerCaller + 1);
    // The other caller's reason has only 13 bytes, so the full length shows that this lock is the
    // flooding caller's and that locks cut their reasons too.
    EXPECT_EQ(book.locks().begin()->second.reason.size(), InhibitCallBook::reasonBytes);

    EXPECT_TRUE(book.callerLeft(":1.50"));
    EXPECT_EQ(book.heldBy(":1.50"), 0u);
    // The result tells whether anything was dropped, so leaving twice reports no second change.
    EXPECT_FALSE(book.callerLeft(":1.50"));
    ASSERT_EQ(book.locks().size(), 1u);
    EXPECT_EQ(book.locks().begin()->first, (InhibitCallBook::Key{":1.7", 9}));
}

TEST(InhibitCallBookTest, AnswersTurnCallsIntoLocksAndEndThem) {
    InhibitCallBook book;
    book.inhibitAsked(":1.7", 3, "Playing video");
    book.inhibitAsked(":1.7", 4, "refused");
    book.callFailed(":1.7", 4);
    EXPECT_FALSE(book.takeInhibit(":1.7", 4).has_value());
    const auto reason = book.takeInhibit(":1.7", 3);
    ASSERT_TRUE(reason.has_value());
    EXPECT_TRUE(book.lockGranted(":1.7", 12, 77, *reason));
    EXPECT_FALSE(book.lockGranted(":1.7", 12, 77, *reason)) << "the same lock again changes nothing";
    book.unInhibitAsked(":1.7", 5, 12);
    // The call is found by its own serial, 5, and yields the cookie it named, 12; serial 6 was
    // never asked.
    EXPECT_FALSE(book.takeUnInhibit(":1.7", 6).has_value());
    const auto cookie = book.takeUnInhibit(":1.7", 5);
    ASSERT_EQ(cookie, 12u);
    EXPECT_TRUE(book.lockEnded(":1.7", *cookie));
    EXPECT_TRUE(book.locks().empty());
    EXPECT_EQ(book.heldBy(":1.7"), 0u);
}

} // namespace inhibit_call_book_test
} // namespace
} // namespace nokto
