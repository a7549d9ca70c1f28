/*
 * Renders the window picker's view offscreen and checks its rows, map tiles and messages by
 * reading widgets and sampling pixels. Each test starts with a shown picker holding two windows,
 * the editor's and the chat's, where the editor's app has an icon file and the chat's has none.
 * Tests act through the view's own controls or change the picker's model directly, then call
 * render(), which refreshes the view before drawing it. Map positions are worked out with the
 * transform for a single 1000 × 800 screen, so the helpers depend on that desktop size.
 */
#include "ViewTestSupport.h"
#include "modes/FocusFixture.h"

#include "modes/PickerMapTransform.h"
#include "modes/view/WindowPickerMap.h"
#include "modes/view/WindowPickerRow.h"
#include "modes/view/WindowPickerView.h"
#include "settings/ProgramAppWindows.h"
#include "ui/Switch.h"

#include <QLabel>
#include <QLineEdit>

#include <filesystem>
#include <unistd.h>

namespace nokto {
namespace {
namespace window_picker_view_test {

// The window picker's view over the program's picker on the simulated desktop, rendered offscreen: the
// rows, the map's tiles and the footer follow the pins and the search; the images are kept for a person.
class WindowPickerViewTest : public FocusFixture {
protected:
    // Order matters: the application comes before any widget, the icon file is written and its app
    // registered before the picker is shown, and the view is built once the scan has had time to
    // run.
    void SetUp() override {
        viewtest::application();
        FocusFixture::SetUp();
        desk.workspace().setInstalledApps({{"org.example.editor", "Editor", editorIcon()}});
        // The cast is to a reference, so a different implementation behind appWindows() throws
        // std::bad_cast here instead of leaving a null pointer.
        picker = &dynamic_cast<ProgramAppWindows&>(controller->appWindows()).windowPicker();
        controller->showPicker();
        advance(0.1); // the scan of the installed apps finds the editor's icon
        view = std::make_unique<WindowPickerView>(*picker);
        view->resize(view->sizeHint());
        view->show();
        QCoreApplication::processEvents();
    }
    // The view goes first because it shows a picker reached through the base fixture's controller.
    // Removing an icon file that is already gone is not an error.
    void TearDown() override {
        view.reset();
        FocusFixture::TearDown();
        std::filesystem::remove(editorIconPath());
    }
    // Draws the current state and saves it under the given file name. The refresh takes in changes
    // made straight to the model, and the second resize follows a size hint that may have changed
    // with the rows. The image has the view's size, so view coordinates serve as pixel
    // coordinates.
    QImage render(const std::string& name) {
        view->refresh();
        QCoreApplication::processEvents();
        view->resize(view->sizeHint());
        const QImage image = viewtest::renderOver(*view);
        const std::string folder = std::string(NOKTO_TEST_BINARY_DIR) + "/screenshots";
        std::filesystem::create_directories(folder);
        image.save(QString::fromStdString(folder + "/" + name));
        return image;
    }
    // The editor's icon: a plain orange square, which no other part of the picker draws. One file per test
    // process: the tests run side by side, and one must never read the file while another writes it.
    static std::string editorIconPath() {
        return std::string(NOKTO_TEST_BINARY_DIR) + "/fixtures/picker-editor-icon-" + std::to_string(::getpid()) +
               ".png";
    }
    static std::string editorIcon() {
        const std::string path = editorIconPath();
        // QImage::save does not create missing folders.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        QImage icon(48, 48, QImage::Format_ARGB32);
        icon.fill(iconOrange);
        icon.save(QString::fromStdString(path));
        return path;
    }
    static bool isIconOrange(const QColor& c) {
        // At 0.75 over black the orange (255, 140, 0) becomes about (191, 105, 0), which still
        // passes all the limits.
        return c.red() > 150 && c.green() > 70 && c.green() < 170 && c.blue() < 60; // also at the tiles' 0.75
    }
    // The view's list can hold a message label as well as window rows; this keeps the window rows,
    // in list order.
    std::vector<WindowPickerRow*> rows() const {
        std::vector<WindowPickerRow*> out;
        for (QWidget* w : view->rows())
            if (auto* row = dynamic_cast<WindowPickerRow*>(w))
                out.push_back(row);
        return out;
    }
    // The text of the first label in the list, or an empty string when there is none.
    QString listMessage() const {
        for (QWidget* w : view->rows())
            if (auto* label = qobject_cast<QLabel*>(w))
                return label->text();
        return {};
    }
    // Whether the accent colour fills the middle of the window's tile on the map.
    bool tileLit(const QImage& image, const WindowInfo& w) {
        // A window that is not in the model counts as not lit.
        for (const PickerItem& item : picker->model.items)
            if (item.id == w.id) {
                // Despite its name this is the map's top-left corner in view coordinates, to be
                // added to positions within the map.
                const QPoint centre = view->map()->mapTo(view.get(), QPoint(0, 0));
                std::vector<Rect> screens{{0, 0, 1000, 800}};
                const PickerMapTransform t = PickerMapTransform::of(screens, view->map()->width(), view->map()->height());
                const Rect r = t.map(item.frame);
                // Samples 3 pixels in from the tile's left and bottom edges, clear of the app mark
                // in the middle.
                const QColor c = image.pixelColor(centre.x() + int(r.x + 3), centre.y() + int(r.y + r.height - 3));
                // Blue has to be strong and well above red, so white or grey does not pass as the
                // accent colour.
                return c.blue() > 180 && c.blue() > c.red() + 40;
            }
        return false;
    }

    // The middle of the app mark at the left of a row.
    QColor rowMark(const QImage& image, const WindowPickerRow& row) const {
        const QPoint at = row.mapTo(view.get(), QPoint(14 + 11, row.height() / 2));
        return image.pixelColor(at);
    }
    // The middle of the window's tile on the map, where its app mark sits.
    QColor tileMiddle(const QImage& image, const WindowInfo& w) const {
        // A window that is not in the model yields an invalid colour with all channels 0, which
        // isIconOrange rejects.
        for (const PickerItem& item : picker->model.items)
            if (item.id == w.id) {
                std::vector<Rect> screens{{0, 0, 1000, 800}};
                const PickerMapTransform t = PickerMapTransform::of(screens, view->map()->width(), view->map()->height());
                const Rect r = t.map(item.frame);
                return image.pixelColor(view->map()->mapTo(view.get(), QPoint(int(r.midX()), int(r.midY()))));
            }
        return {};
    }

    static inline const QColor iconOrange{255, 140, 0};
    // Borrowed through the controller and not owned here, unlike the view.
    WindowPickerWindow* picker = nullptr;
    std::unique_ptr<WindowPickerView> view;
};

TEST_F(WindowPickerViewTest, AnAppWithAnIconShowsItAndAnAppWithoutOneShowsItsInitial) {
    const QImage image = render("window-picker-icons.png");
    const std::vector<WindowPickerRow*> shown = rows();
    ASSERT_EQ(shown.size(), 2u);
    ASSERT_EQ(shown[1]->item().id, editor.id);
    EXPECT_TRUE(isIconOrange(rowMark(image, *shown[1]))) << "the editor's icon in its row";
    // The limit also rules out the icon's orange, whose HSL lightness is only about (255 + 0) / 2
    // = 128.
    EXPECT_GT(rowMark(image, *shown[0]).lightness(), 150) << "the chat's light initial plate";
    EXPECT_FALSE(isIconOrange(rowMark(image, *shown[0])));
    EXPECT_TRUE(isIconOrange(tileMiddle(image, editor))) << "and on its map tile";
    EXPECT_FALSE(isIconOrange(tileMiddle(image, chat)));
}

TEST_F(WindowPickerViewTest, RowsRunFrontFirstAndASwitchPinsItsWindow) {
    // Kept for the comparison at the end, which needs a picture from before the switch is toggled.
    const QImage before = render("window-picker.png");
    const std::vector<WindowPickerRow*> shown = rows();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->item().id, chat.id) << "the frontmost window heads the list";
    EXPECT_EQ(shown[1]->item().id, editor.id);
    EXPECT_EQ(shown[1]->pinSwitch()->accessibleName(), "Keep Editor, Editor, lit");
    EXPECT_FALSE(tileLit(before, editor));

    // Toggles the switch itself, so the check covers the path from the row's control to the
    // picker's pins.
    shown[1]->pinSwitch()->toggle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(picker->isPinned(editor.id));
    const QImage after = render("window-picker-pinned.png");
    EXPECT_TRUE(tileLit(after, editor)) << "the pinned tile in the accent colour";
    EXPECT_FALSE(tileLit(after, chat));
    EXPECT_NE(before, after);
}

TEST_F(WindowPickerViewTest, ASearchWithoutAHitSaysSoAndAnEmptyModelSaysThereAreNoWindows) {
    view->searchField()->setText("xyz");
    QCoreApplication::processEvents();
    render("window-picker-no-match.png");
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(listMessage(), QString::fromUtf8("No window matches \u201cxyz\u201d."));

    // The search text is still in the field, so this also shows that the message for an empty
    // model wins over the one for a search without a hit. The view learns of the change through
    // the refresh in render().
    picker->model.items.clear();
    render("window-picker-empty.png");
    EXPECT_EQ(listMessage(), "No windows on screen.");
}

TEST_F(WindowPickerViewTest, AClickOnAMapTilePinsItsWindow) {
    // Drawn first so that the map has its final size, which the transform below is computed from.
    render("window-picker-map.png");
    WindowPickerMap& map = *view->map();
    std::vector<Rect> screens{{0, 0, 1000, 800}};
    const PickerMapTransform t = PickerMapTransform::of(screens, map.width(), map.height());
    // The model's order differs from the list's: the editor is first here but second among the
    // rows. The item is copied, so the click cannot change it.
    const PickerItem editorItem = picker->model.items.front();
    const Rect r = t.map(editorItem.frame);
    // Four pixels inside the tile's left edge, halfway down, a spot meant to miss the chat's tile.
    // The assertion on itemAt confirms the editor is hit there before the click relies on it.
    const QPointF inEditorOnly(r.x + 4, r.y + r.height / 2);
    ASSERT_EQ(map.itemAt(inEditorOnly)->id, editor.id);
    viewtest::click(map, inEditorOnly);
    EXPECT_TRUE(picker->isPinned(editor.id));
}

} // namespace
} // anonymous namespace
} // namespace nokto
