/*
 * Checks that a screen's name field and its stored alias agree after saving and resetting, and
 * that the early badge paints a rounded, translucent outline. The name test runs on simulated
 * defaults and reads both the field and the alias map after each step. The badge is drawn into an
 * image and judged by single pixels.
 */
#include "settings/home/ScreenNameEditor.h"
#include "ui/SettingsEarlyBadge.h"

#include "backends/sim/SimDefaults.h"
#include "backends/sim/SimRunLoop.h"
#include "scene/ScreenNames.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace nokto {
namespace {
namespace screen_name_editor_test {

// Qt allows one application object per process, so an existing one is reused. QApplication keeps
// references to argc and argv, which is why they are static.
QApplication& app() {
    static int argc = 1;
    static char name[] = "views";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!instance)
        instance = new QApplication(argc, argv);
    return *instance;
}

TEST(ScreenNameEditorTest, SaveStoresTheCleanedNameAndResetShowsTheSystemName) {
    app();
    SimRunLoop loop;
    SimDefaults defaults(loop);
    ScreenNames names(defaults);
    names.setName("Desk", "displayUUID:A");
    ScreenNameEditor editor({"displayUUID:A", "DELL U2720Q"}, names, "es");
    EXPECT_EQ(editor.field()->placeholderText().toStdString(), "Nombrar esta pantalla");
    EXPECT_EQ(editor.field()->accessibleName().toStdString(), "Nombrar esta pantalla: DELL U2720Q");
    editor.show();
    EXPECT_EQ(editor.field()->text(), QString("Desk"));

    // Outer spaces are trimmed and the tab is dropped, not turned into a space.
    editor.field()->setText(QString::fromUtf8("  Left\tdesk  "));
    editor.save();
    EXPECT_EQ(editor.field()->text(), QString("Leftdesk"));
    EXPECT_EQ(names.aliases().at("displayUUID:A"), "Leftdesk");

    // A blank name removes the alias instead of storing an empty one.
    editor.field()->setText("   ");
    editor.save();
    EXPECT_TRUE(editor.field()->text().isEmpty());
    EXPECT_FALSE(names.aliases().count("displayUUID:A"));

    // The blank save erased the alias, so reset needs a new one to remove.
    names.setName("Desk", "displayUUID:A");
    editor.reset();
    EXPECT_TRUE(editor.field()->text().isEmpty());
    EXPECT_FALSE(names.aliases().count("displayUUID:A"));
}

TEST(SettingsEarlyBadgeTest, DrawsATintedCapsuleSeventeenPointsTall) {
    app();
    SettingsEarlyBadge badge("Early", QColor(255, 160, 0));
    EXPECT_EQ(badge.sizeHint().height(), 17);
    badge.resize(badge.sizeHint());
    QImage image(badge.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialized pixels, which would spoil the corner's alpha check.
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, which could otherwise fill the corner.
    badge.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor edge = image.pixelColor(image.width() / 2, 0);
    EXPECT_GT(edge.alpha(), 0) << "the outline runs along the top";
    EXPECT_LT(edge.alpha(), 200) << "at half opacity";
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0) << "the corner is round";
}

} // namespace
} // anonymous namespace
} // namespace nokto
