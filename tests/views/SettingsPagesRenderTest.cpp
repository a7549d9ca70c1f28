#include "app/Composition.h"
#include "app/Controller.h"
#include "backends/sim/SimDesktop.h"
#include "common/Localization.h"
#include "common/SettingsTable.h"
#include "settings/ProgramAppWindows.h"
#include "settings/view/SettingsRootView.h"
#include "ui/KitText.h"
#include "views/SettingsWindowFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <cmath>
#include <memory>

namespace nokto {
namespace {

// The settings window's content as the program shows it, drawn offscreen for a page and a look; the pictures
// are kept under the build folder ("settings-renders").
class SettingsPagesRenderTest : public viewtest::SettingsWindowFixture {
protected:
    struct Look {
        const char* name;
        Page page;
        bool advanced = true;
        bool compact = false;
        bool plain = false;
        bool black = false;
        double zoom = 1.0;
    };

    QImage render(const Look& look) {
        Defaults& d = desk.defaults();
        settings::settingsAdvanced.write(d, look.advanced);
        settings::sidebarCompact.write(d, look.compact);
        settings::settingsZoom.write(d, look.zoom);
        program->controller().appWindows().openSettingsWindow(std::string(rawValue(look.page)));
        desk.runLoop().advanceBy(0.3);
        SettingsModel& model = windows->settingsModel();
        model.publish(model.plain, look.plain);
        model.publish(model.hero, look.black ? HeroState::black : HeroState::ready);
        showRoot(0, look.zoom, 2300);
        root->rebuildNow();
        QCoreApplication::processEvents();
        return keepRender(look.name);
    }

};

TEST_F(SettingsPagesRenderTest, PagesInEachLook) {
    if (QString::fromStdString(uiLanguageCode()).startsWith("es"))
        GTEST_SKIP() << "the Spanish pictures are their own test";
    const QColor inkRaised(12, 13, 16);
    const Look looks[] = {
        {"stub-essentials", Page::home, false},
        {"stub-advanced", Page::work, true},
        {"going-dark-advanced", Page::effects, true},
        {"more-advanced", Page::more, true},
        {"more-compact-sidebar", Page::more, true, true},
        {"going-dark-plain", Page::effects, true, false, true},
        {"going-dark-black-stage", Page::effects, true, false, false, true},
        {"more-zoom-1.3", Page::more, true, false, false, false, 1.3},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        const QImage image = render(look);
        const QColor sidebar = image.pixelColor(int(20 * look.zoom), int(1000 * look.zoom));
        if (!look.advanced) {
            EXPECT_NE(sidebar, inkRaised) << "no sidebar in Essentials";
        } else if (look.black || look.plain) {
            EXPECT_EQ(sidebar, QColor(Qt::black));
        } else {
            EXPECT_EQ(sidebar, inkRaised);
        }
        // At the black stage the title band waits for the pointer near the window's top; it is far away here.
        EXPECT_EQ(root->bandShown(), !look.black);
        if (look.page == Page::effects) {
            EXPECT_TRUE(shows("How the screen goes dark"));
        }
        if (look.page == Page::more) {
            EXPECT_TRUE(shows("More"));
            EXPECT_TRUE(shows("Esc  Esc  Esc · Fixed emergency recovery"));
        }
        if (look.page == Page::work) {
            EXPECT_TRUE(shows("Work Focus"));
        }
    }
}

// Run with LANGUAGE=es (a test entry of its own): the pages in Spanish.
TEST_F(SettingsPagesRenderTest, SpanishPages) {
    if (!QString::fromStdString(uiLanguageCode()).startsWith("es"))
        GTEST_SKIP() << "needs LANGUAGE=es";
    render({"going-dark-spanish", Page::effects, true});
    EXPECT_TRUE(shows("Cómo se oscurece la pantalla"));
    render({"more-spanish", Page::more, true});
    EXPECT_TRUE(shows("Esc  Esc  Esc · Recuperación de emergencia fija"));
}

} // namespace
} // namespace nokto
