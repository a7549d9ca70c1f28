#include "ui/FileChooserSidebar.h"

#include <QAbstractItemDelegate>
#include <QFileDialog>
#include <QListView>
#include <QPointer>

#include <algorithm>

namespace nokto::FileChooserSidebar {

namespace {

// Qt's sidebar sizes each row to its whole name and scrolls sideways past the rest. This delegate keeps the
// sidebar's own drawing and asks no wider a row than the view shows, so the style elides the name.
class RowsWithinView final : public QAbstractItemDelegate {
public:
    RowsWithinView(QListView& view, QAbstractItemDelegate* drawing) : QAbstractItemDelegate(&view), m_view(&view),
                                                                      m_drawing(drawing) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (m_drawing)
            m_drawing->paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = m_drawing ? m_drawing->sizeHint(option, index) : QSize();
        const int shown = m_view->viewport()->width() - 2 * m_view->spacing();
        if (shown > 0) // before the first layout the view has no width yet
            size.setWidth(std::min(size.width(), shown));
        return size;
    }
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        return m_drawing ? m_drawing->helpEvent(event, view, option, index)
                         : QAbstractItemDelegate::helpEvent(event, view, option, index);
    }
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        return m_drawing && m_drawing->editorEvent(event, model, option, index);
    }

private:
    QListView* m_view;
    QPointer<QAbstractItemDelegate> m_drawing;
};

// The widest the sidebar is made to show its names whole; a longer name is cut short.
constexpr int widestForNames = 200;

// Qt's sidebar starts narrower than "Computer": it is made wide enough for its names where that is not too wide.
// The user may still drag it wider.
void widenForNames(QListView& sidebar) {
    const int names = sidebar.sizeHintForColumn(0) + 2 * (sidebar.frameWidth() + sidebar.spacing());
    sidebar.setMinimumWidth(std::max(sidebar.minimumWidth(), std::min(names, widestForNames)));
}

} // namespace

void fitNames(QFileDialog& chooser) {
    auto* sidebar = chooser.findChild<QListView*>(QStringLiteral("sidebar"));
    if (!sidebar)
        return; // a chooser of the desktop's own has no sidebar of Qt's
    widenForNames(*sidebar);
    sidebar->setItemDelegate(new RowsWithinView(*sidebar, sidebar->itemDelegate()));
    sidebar->setTextElideMode(Qt::ElideMiddle);
    sidebar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows are laid out again as the sidebar is widened or narrowed.
    sidebar->setResizeMode(QListView::Adjust);
}

} // namespace nokto::FileChooserSidebar
