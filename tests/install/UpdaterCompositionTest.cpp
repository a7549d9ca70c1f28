// The updater as the program composes it: the launch's check reaches the update host, and in a test
// build that asks for it, goes on to install, relaunch and quit the normal way.
#include "program/Composition.h"
#include "hub/Controller.h"
#include "hub/ProgramHost.h"
#include "backends/sim/SimDesktop.h"
#include "install/InstalledTree.h"
#include "install/MadeFolders.h"
#include "install/UpdateManifest.h"
#include "install/UpdateUrlRule.h"
#include "support/install/UpdateFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace nokto {
namespace {
namespace updater_composition_test {

namespace fs = std::filesystem;

// The process as main gives it: the install folder of the dedicated tree, and the exit it is asked for.
class UpdaterCompositionHost final : public ProgramHost {
public:
    explicit UpdaterCompositionHost(std::string executable) : m_executable(std::move(executable)) {}
    void exitProcess(int status) override { exits.push_back(status); }
    std::optional<std::string> installFolder() override { return installFolderOf(m_executable); }
    std::vector<int> exits;

private:
    std::string m_executable;
};

// A dedicated install tree of version 1.0.0 on the simulated desktop, and an update host that offers 2.0.0.
class UpdaterComposition : public ::testing::Test {
protected:
    void SetUp() override {
        desk.addScreen({0, 0, 1920, 1080});
        testing::writeFixtureTree(tree, {"1.0.0", "10"});
        testing::signTree(tree, testing::testMakerKeyPath());
        fs::create_directories(desk.paths().temporary());
        desk.programCopies().setTrashFolder(trash);

        testing::writeFixtureTree(scratch / "Nokto");
        testing::signTree(scratch / "Nokto", testing::testMakerKeyPath());
        testing::writeTreeArchive(scratch / "release.tar.gz", scratch / "Nokto");
        const std::string archive = testing::readFile(scratch / "release.tar.gz");
        desk.http().answer(archiveURL, {200, archive, 0.5, {}});
        desk.http().answer(manifestURL(), {200,
                                           encodeManifest({"2.0.0", 50, archiveURL, testing::sha256OfText(archive),
                                                           static_cast<std::int64_t>(archive.size()), std::nullopt}),
                                           0.2,
                                           {}});
        program = composeProgram(desk.platform(), {.host = &host});
    }

    SimDesktop desk;
    const std::string tree = treeOfExecutable(desk.paths().executable());
    const std::string trash = desk.paths().home() + "/.local/share/Trash/files";
    const std::string archiveURL = "https://" + *allowedUpdateHosts().begin() + "/Nokto-2.0.0.tar.gz";
    testing::ScratchFolder scratch;
    UpdaterCompositionHost host{desk.paths().executable()};
    std::unique_ptr<Program> program;
};

TEST_F(UpdaterComposition, TheLaunchCheckInstallsInPlaceAndQuits) {
    // A stage an earlier run of the program made and left empty.
    const std::string staleStage = fs::path(tree).parent_path() / ".nokto-update-stage-OLD";
    const MadeFolders made(desk.paths().logs());
    const std::string token = made.record(staleStage);
    fs::create_directories(staleStage + "/Nokto");
    made.mark(staleStage, token);
    setenv("NOKTO_TEST_UPDATE_INSTALL_AT_ONCE", "1", 1);
    program->launch();
    EXPECT_FALSE(fs::exists(staleStage));
    desk.runLoop().advanceBy(4.9);
    EXPECT_TRUE(desk.http().requests().empty()); // the launch's check comes after 5 s
    desk.runLoop().advanceBy(30);
    unsetenv("NOKTO_TEST_UPDATE_INSTALL_AT_ONCE");

    ASSERT_GE(desk.http().requests().size(), 3u);
    EXPECT_EQ(desk.http().requests()[0].url, manifestURL());
    EXPECT_EQ(desk.http().requests()[2].url, archiveURL);
    EXPECT_EQ(readAppInfo(tree)->version, "2.0.0");
    EXPECT_EQ(host.exits, std::vector<int>{0});
    EXPECT_EQ(testing::namesIn(fs::path(tree).parent_path()), std::vector<std::string>{"nokto"});
    EXPECT_TRUE(testing::namesIn(desk.paths().temporary()).empty());
    EXPECT_TRUE(made.records().empty()) << "the work folder's and the stage's records go with them";
    EXPECT_NE(testing::readFile(trash + "/Nokto 1.0.0/app-info.json").find("1.0.0"), std::string::npos)
        << "the replaced tree is in the Trash, under a name that says which version it is";
}

// The offer found by the launch's check shows in the status menu; its item installs in place and quits.
TEST_F(UpdaterComposition, TheStatusMenusUpdateItemInstallsTheOfferedUpdate) {
    program->launch();
    auto updateItem = [&]() -> std::optional<MenuItem> {
        for (const MenuItem& item : program->controller().menuNeedsUpdate())
            if (item.title.rfind("Update to Nokto ", 0) == 0)
                return item;
        return std::nullopt;
    };
    EXPECT_FALSE(updateItem().has_value()) << "nothing offered before the check";
    desk.runLoop().advanceBy(10);
    const std::optional<MenuItem> item = updateItem();
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->title, "Update to Nokto 2.0.0 and relaunch");
    ASSERT_TRUE(item->enabled());
    EXPECT_EQ(readAppInfo(tree)->version, "1.0.0") << "an offer waits for the user";

    item->action();
    desk.runLoop().advanceBy(30);
    EXPECT_EQ(readAppInfo(tree)->version, "2.0.0");
    EXPECT_EQ(host.exits, std::vector<int>{0});
}

} // namespace
} // anonymous namespace
} // namespace nokto
