#include "backends/linux/ProgramLayout.h"

#include "support/CommandOutput.h"
#include "support/install/UpdateFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>

namespace nokto {
namespace {
namespace program_layout_test {

namespace fs = std::filesystem;

// What a command printed on its standard output, and its exit status.
std::pair<std::string, int> output(const std::string& command) {
    const test::CommandOutput result = test::runCommand(command);
    return {result.text, result.status};
}

// The front finds the program in an installed prefix and in a build folder, and the program names its front
// back; a lone executable, or a program whose front is missing, stands for itself.
TEST(ProgramLayoutTest, TheFrontAndTheProgramFindEachOtherInAPrefixAndInABuildFolder) {
    const testing::ScratchFolder scratch;
    const auto executable = [&](const std::string& path) { testing::writeFile(scratch / path, "#!/bin/sh\n", 0755); };
    executable("prefix/bin/nokto");
    executable("prefix/libexec/nokto/nokto");
    executable("build/nokto");
    executable("build/libexec/nokto/nokto");
    executable("bin/libexec/nokto/nokto"); // a build folder named "bin"
    executable("bin/nokto");
    executable("alone/libexec/nokto/nokto");
    executable("lone/bin/nokto");
    testing::writeFile(scratch / "plain/libexec/nokto/nokto", "not executable", 0644);
    executable("plain/bin/nokto");

    struct Case {
        std::string front;
        std::optional<std::string> program;
    };
    for (const Case& c : std::vector<Case>{{"prefix/bin/nokto", "prefix/libexec/nokto/nokto"},
                                           {"build/nokto", "build/libexec/nokto/nokto"},
                                           {"bin/nokto", "bin/libexec/nokto/nokto"},
                                           {"lone/bin/nokto", std::nullopt},
                                           {"plain/bin/nokto", std::nullopt}}) {
        const std::optional<std::string> program = ProgramLayout::programOf(scratch / c.front);
        EXPECT_EQ(program, c.program ? std::optional(scratch / *c.program) : std::nullopt) << c.front;
        if (program) {
            EXPECT_EQ(ProgramLayout::frontOf(*program), scratch / c.front) << c.front;
        }
    }
    for (const char* itself : {"alone/libexec/nokto/nokto", "build/nokto", "prefix/bin/nokto", "lone/bin/other"})
        EXPECT_EQ(ProgramLayout::frontOf(scratch / itself), scratch / itself) << itself;
    EXPECT_EQ(ProgramLayout::frontOf(""), "");
}

// The built front loads neither Qt nor X, nor libdbus before it knows a copy is there to hand over to, and
// runs the program with the arguments it was given.
TEST(ProgramLayoutTest, TheBuiltFrontLinksNoToolkitAndRunsTheProgramWithItsArguments) {
    const auto [needed, readStatus] = output("readelf -d '" NOKTO_FRONT_PATH "'");
    ASSERT_EQ(readStatus, 0) << needed;
    for (const char* toolkit : {"libQt", "libxcb", "libX11", "libGL", "libEGL", "libpulse", "libdbus"})
        EXPECT_EQ(needed.find(toolkit), std::string::npos) << toolkit << "\n" << needed;

    EXPECT_EQ(ProgramLayout::programOf(NOKTO_FRONT_PATH), fs::path(NOKTO_PROGRAM_PATH).string());
    const auto [version, versionStatus] = output("'" NOKTO_FRONT_PATH "' --version");
    EXPECT_EQ(versionStatus, 0);
    EXPECT_EQ(version.rfind("nokto ", 0), 0u) << version;
}

// The program loads at start only what it needs while it runs: the libraries of occasional work (the drawing
// of the effects on the CPU, the transfers, the unpacking of updates, their signatures, the Trash) are opened
// when that work first comes.
TEST(ProgramLayoutTest, TheProgramLinksNoLibraryOfOccasionalWork) {
    const auto [needed, readStatus] = output("readelf -d '" NOKTO_PROGRAM_PATH "'");
    ASSERT_EQ(readStatus, 0) << needed;
    EXPECT_NE(needed.find("libQt6Widgets"), std::string::npos) << needed;
    for (const char* library : {"libcairo", "libcurl", "libarchive", "libcrypto", "libssl", "libgio"})
        EXPECT_EQ(needed.find(library), std::string::npos) << library << "\n" << needed;
}

// The transfer helper the program runs for each hop lies beside it, loads no desktop library (libcurl is
// opened when a hop runs), and started without the hop's flag does nothing but say what it is for.
TEST(ProgramLayoutTest, TheTransferHelperLiesBesideTheProgramAndLinksNoDesktopLibrary) {
    EXPECT_EQ(ProgramLayout::transferHelperOf(NOKTO_PROGRAM_PATH), fs::path(NOKTO_TRANSFER_HELPER_PATH).string());
    EXPECT_EQ(ProgramLayout::transferHelperOf("/usr/libexec/nokto/nokto"), "/usr/libexec/nokto/nokto-transfer");

    const auto [needed, readStatus] = output("readelf -d '" NOKTO_TRANSFER_HELPER_PATH "'");
    ASSERT_EQ(readStatus, 0) << needed;
    for (const char* library : {"libQt", "libxcb", "libX11", "libGL", "libEGL", "libpulse", "libdbus", "libcairo"})
        EXPECT_EQ(needed.find(library), std::string::npos) << library << "\n" << needed;

    const auto [byHand, byHandStatus] = output("'" NOKTO_TRANSFER_HELPER_PATH "' </dev/null 2>&1");
    EXPECT_EQ(byHandStatus, 2) << byHand;
    EXPECT_NE(byHand.find("not run by hand"), std::string::npos) << byHand;
}

} // namespace
} // anonymous namespace
} // namespace nokto
