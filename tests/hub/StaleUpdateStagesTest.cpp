/*
 * Lays out update stages, links and ordinary folders in a scratch tree, runs the clean-up on one
 * folder of it and checks what is gone and what is left.
 */
#include "hub/StaleUpdateStages.h"

#include "backends/sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace nokto {
namespace {
namespace stale_update_stages_test {

namespace fs = std::filesystem;

TEST(StaleUpdateStagesTest, RemovesOnlyStagesBesideTheProgramAndNeverFollowsLinks) {
    SimDesktop desk;
    const fs::path root = desk.paths().temporary();
    const fs::path folder = root / "bin";
    const fs::path outside = root / "outside";
    fs::create_directories(folder / ".nokto-update-stage-1" / "deep");
    std::ofstream(folder / ".nokto-update-stage-1" / "deep" / "file") << "x";
    fs::create_directories(outside / "keep");
    std::ofstream(outside / "keep" / "precious") << "x";
    // A stage that is a link to a folder elsewhere, and a stage holding such a link.
    fs::create_directory_symlink(outside / "keep", folder / ".nokto-update-stage-link");
    fs::create_directories(folder / ".nokto-update-stage-2");
    fs::create_directory_symlink(outside / "keep", folder / ".nokto-update-stage-2" / "inner");
    fs::create_directories(folder / "other");
    // Carries a stage's name but lies in a sibling folder, so it would go only if the clean-up
    // looked past the folder it was given.
    fs::create_directories(outside / ".nokto-update-stage-far");

    removeStaleUpdateStages(folder.string());

    // symlink_status looks at the entry itself. A plain exists() follows links, so a link left
    // behind with its target deleted would wrongly count as gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / ".nokto-update-stage-1")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / ".nokto-update-stage-link")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / ".nokto-update-stage-2")));
    EXPECT_TRUE(fs::exists(folder / "other"));
    // Two links lead to this file's folder, one being a stage and one inside a stage, so deleting
    // through either would lose it.
    EXPECT_TRUE(fs::exists(outside / "keep" / "precious"));
    EXPECT_TRUE(fs::exists(outside / ".nokto-update-stage-far"));
    removeStaleUpdateStages((root / "missing").string()); // nothing to list: nothing happens
}

} // namespace
} // anonymous namespace
} // namespace nokto
