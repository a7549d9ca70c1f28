/*
 * Checks when the catalogue of installed apps scans, what it publishes and what happens if it is
 * destroyed during a scan. A refresh starts a scan on the simulated loop; its result, the naming
 * of the apps and the change callback arrive only once advanceBy runs that loop.
 */
#include "backends/sim/SimRunLoop.h"
#include "backends/sim/SimWorkspace.h"
#include "settings/InstalledAppCatalog.h"

#include <gtest/gtest.h>

#include <memory>

namespace nokto {
namespace {
namespace installed_app_catalog_test {

class InstalledAppCatalogTest : public ::testing::Test {
protected:
    SimRunLoop loop;
    SimWorkspace workspace{loop};
    std::vector<std::string> named;
    int published = 0;
    // One loop fills both loop slots, so a single advanceBy carries a scan from start to
    // publication. The catalogue is declared last and so destroyed first, before the loop and
    // workspace it uses.
    std::unique_ptr<InstalledAppCatalog> catalog = std::make_unique<InstalledAppCatalog>(InstalledAppCatalog::Services{
        workspace, loop, loop, [] { return std::string("es"); },
        [this](const InstalledApp& app) { named.push_back(app.name); }});

    void SetUp() override {
        // The repeated firefox-esr shows that the catalogue keeps order and duplicates as found.
        workspace.setInstalledApps({{"firefox-esr", "Firefox ESR", ""}, {"org.gnome.gedit", "Editor de textos", ""},
                                    {"firefox-esr", "Firefox ESR", ""}});
        catalog->onChange([this] { ++published; });
    }
};

TEST_F(InstalledAppCatalogTest, TheFirstRefreshScansAndLaterOnesWaitAMinuteFromTheScansEnd) {
    EXPECT_TRUE(catalog->installedIDs().empty());
    catalog->refresh(false);
    EXPECT_TRUE(catalog->scanning());
    catalog->refresh(true); // a forced refresh during a scan does nothing
    loop.advanceBy(0.1);
    EXPECT_FALSE(catalog->scanning());
    EXPECT_EQ(workspace.installedAppScans(), 1);
    EXPECT_EQ(catalog->installedIDs(), (std::vector<std::string>{"firefox-esr", "org.gnome.gedit", "firefox-esr"}));
    EXPECT_EQ(named.size(), 3u) << "every found app's name is worked out during the scan";
    EXPECT_EQ(published, 1);

    struct Step {
        Seconds after;
        bool force;
        int scans;
    };
    // The first scan ends by 0.1 s. The refreshes come at about 30.1, 59.2, 61.3 and 62.4 s: two
    // within the minute, one past it, and one forced early.
    for (const Step& s : {Step{30, false, 1}, Step{29, false, 1}, Step{2, false, 2}, Step{1, true, 3}}) {
        loop.advanceBy(s.after);
        catalog->refresh(s.force);
        loop.advanceBy(0.1);
        EXPECT_EQ(workspace.installedAppScans(), s.scans) << s.after << "s later";
    }
}

TEST_F(InstalledAppCatalogTest, AScanThatEndsAfterTheCatalogueIsGonePublishesNothing) {
    catalog->refresh(false);
    // The scan is still pending here, so its end must cope with the missing catalogue.
    catalog.reset();
    loop.advanceBy(1.0);
    EXPECT_EQ(published, 0);
}

} // namespace
} // anonymous namespace
} // namespace nokto
