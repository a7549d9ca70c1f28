#include "support/x11/ProgramRun.h"
#include "support/x11/X11FolderFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace nokto {
namespace {
namespace transfer_helper_x11_test {

using test::ProgramRun;

class TransferHelperX11Test : public test::X11FolderFixture {
protected:
    bool logged(const std::string& prefix) const { return ProgramRun::logged(folder.path(), prefix); }
};

// The program runs each hop of its transfers in the helper beside it. A copy whose helper is missing says so
// in its log as it starts, and its launch check then fails with a reason: it never passes for a check that
// found nothing new.
TEST_F(TransferHelperX11Test, AMissingHelperIsLoggedAtStartAndTheLaunchCheckFails) {
    std::filesystem::create_directories(folder.path() + "/local.umbrafold");
    std::ofstream(folder.path() + "/local.umbrafold/defaults.json") << R"({"onboarded": true})";
    const std::string tree = folder.path() + "/tree";
    ASSERT_TRUE(ProgramRun::installInto(tree));
    const std::string helper = tree + "/libexec/nokto/nokto-transfer";
    std::filesystem::remove(helper);

    const pid_t program = ProgramRun::spawn({}, {}, -1, tree + "/bin/nokto");
    ASSERT_GT(program, 0);
    EXPECT_TRUE(test::waitUntil([&] { return logged("updater: the transfer helper " + helper + " is missing"); }, 10))
        << ProgramRun::logText(folder.path());
    EXPECT_TRUE(test::waitUntil([&] { return logged("updater: check failed (The transfer could not start.)"); }, 30))
        << ProgramRun::logText(folder.path());
    EXPECT_FALSE(logged("updater: available")) << ProgramRun::logText(folder.path());
    ProgramRun::stop(program);
}

} // namespace transfer_helper_x11_test
} // namespace
} // namespace nokto
