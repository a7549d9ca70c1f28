#pragma once

#include <QLayout>
#include <QRectF>

#include <functional>
#include <vector>

namespace nokto {

// Lays its items out like words in a paragraph: left to right, a new row when the next item does not fit,
// `spacing` between neighbours and between rows, each row's items centred vertically.
class Flow : public QLayout {
public:
    // How one item answers: its ideal size, and its size for a proposed width.
    struct Item {
        QSizeF ideal;
        std::function<QSizeF(double width)> sized; // none: the ideal size, narrowed to the width
        // A separator ("·") stands only between two items of one row: where the next item starts a new row,
        // it takes no room.
        bool separator = false;
    };
    struct Placement {
        std::vector<QRectF> frames;
        QSizeF size;
    };
    // The row computation shared by measuring and placing; `available` may be infinite.
    static Placement arrange(const std::vector<Item>& items, double available, double spacing);

    explicit Flow(double spacing, QWidget* parent = nullptr);
    ~Flow() override;

    // The spacing in logical points; the layout multiplies it by the owner's scale.
    void setLogicalSpacing(double spacing) { m_spacing = spacing; }
    // Adds `widget` as a separator item (see Item).
    void addSeparator(QWidget* widget);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(m_items.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    Placement arrangeItems(double width) const;
    double pixelSpacing() const;

    double m_spacing;
    std::vector<QLayoutItem*> m_items;
    std::vector<const QLayoutItem*> m_separators;
};

} // namespace nokto
