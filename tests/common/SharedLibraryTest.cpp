#include "common/CryptoLibrary.h"
#include "common/CurlLibrary.h"
#include "common/SharedLibrary.h"
#include "install/ArchiveLibrary.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

namespace nokto {
namespace {
namespace shared_library_test {

TEST(SharedLibraryTest, OpensAndBindsOrSaysWhyNot) {
    using GetPid = pid_t();
    struct Case {
        const char* soname;
        const char* function;
        bool opens;
        bool binds;
        const char* errorMentions;
    };
    const Case cases[] = {
        {"libc.so.6", "getpid", true, true, ""},
        {"libc.so.6", "nokto_no_such_function", true, false, "nokto_no_such_function"},
        {"libnokto-no-such-library.so.1", "getpid", false, false, "libnokto-no-such-library.so.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.soname) + " " + c.function);
        SharedLibrary library(c.soname);
        GetPid* function = nullptr;
        EXPECT_EQ(library.isOpen(), c.opens);
        EXPECT_EQ(library.bind(function, c.function), c.binds);
        EXPECT_EQ(function != nullptr, c.binds);
        if (c.binds) {
            EXPECT_EQ(function(), getpid());
        }
        EXPECT_NE(library.error().find(c.errorMentions), std::string::npos) << library.error();
        EXPECT_EQ(library.error().empty(), c.binds);
    }
}

// Every function the updater reaches through a library opened on first use is found there, so a misspelt
// name shows here rather than as a failed update on a user's machine.
TEST(SharedLibraryTest, TheUpdatersLibrariesOpenWithEveryFunction) {
    const std::shared_ptr<const CurlLibrary> curl = CurlLibrary::open();
    ASSERT_NE(curl, nullptr);
    EXPECT_STREQ(curl->easyStrerror(CURLE_OK), "No error");
    const ArchiveLibrary* archive = ArchiveLibrary::get();
    ASSERT_NE(archive, nullptr);
    const CryptoLibrary* crypto = CryptoLibrary::get();
    ASSERT_NE(crypto, nullptr);
    unsigned char digest[32] = {};
    unsigned int length = 0;
    ASSERT_EQ(crypto->digest("abc", 3, digest, &length, crypto->sha256(), nullptr), 1);
    EXPECT_EQ(length, 32u);
    EXPECT_EQ(digest[0], 0xba); // SHA-256("abc") begins ba7816bf
    EXPECT_EQ(digest[1], 0x78);
}

// The network library stays loaded while a holder keeps it, is shared between holders, and leaves the
// process with the last of them.
TEST(SharedLibraryTest, TheNetworkLibraryLeavesWithItsLastHolder) {
    const auto loaded = [] {
        void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            dlclose(handle);
        return handle != nullptr;
    };
    ASSERT_FALSE(loaded());
    std::shared_ptr<const CurlLibrary> first = CurlLibrary::open();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(loaded());
    std::shared_ptr<const CurlLibrary> second = CurlLibrary::open();
    EXPECT_EQ(second, first);
    first.reset();
    EXPECT_TRUE(loaded());
    EXPECT_STREQ(second->easyStrerror(CURLE_OK), "No error");
    second.reset();
    EXPECT_FALSE(loaded());
    // And it comes back for the next holder.
    EXPECT_NE(CurlLibrary::open(), nullptr);
    EXPECT_FALSE(loaded());
}

} // namespace
} // anonymous namespace
} // namespace nokto
