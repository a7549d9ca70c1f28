#include "backends/sim/SimPaths.h"
#include "common/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace nokto {
namespace {
namespace sim_paths_test {

// A simulated desktop's folder goes whole at its end, even while the log still points into it: a line logged
// afterwards must not make the folder again. A log pointed elsewhere is left as it is.
TEST(SimPathsTest, TheFolderIsGoneForGoodEvenWhileTheLogPointsIntoIt) {
    SimPaths outer;
    std::string root;
    {
        SimPaths inner;
        root = inner.root();
        LogFile::configure(inner.logs());
        logLine("sim paths test: while the folder is there");
    }
    logLine("sim paths test: after it went");
    EXPECT_FALSE(std::filesystem::exists(root));

    LogFile::configure(outer.logs());
    { SimPaths other; }
    EXPECT_EQ(LogFile::folder(), outer.logs());
    LogFile::configure("");
}

} // namespace
} // anonymous namespace
} // namespace nokto
