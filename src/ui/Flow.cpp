/*
 * Lays items out in rows from the leading edge, wrapping when the width runs out and centring each
 * item vertically in its row. The static arrange does the geometry on plain sizes; arrangeItems
 * feeds it the non-empty layout items, and the size hint, the height for a width and setGeometry
 * all go through it, so measuring and placing agree. Separators are dropped where a row begins or
 * breaks.
 */
#include "ui/Flow.h"

#include "ui/ViewEnvironment.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace nokto {

Flow::Placement Flow::arrange(const std::vector<Item>& items, double available, double s) {
    Placement out;
    double x = 0, y = 0, h = 0, w = 0;
    std::size_t rowStart = 0;
    // Centring has to wait until the row is complete, as its height is the tallest item's.
    auto closeRow = [&](std::size_t end) {
        for (std::size_t i = rowStart; i < end; ++i)
            out.frames[i].translate(0, (h - out.frames[i].height()) / 2);
    };
    const double room = std::max(available, 0.0);
    auto measure = [&](const Item& item) {
        // An item wider than the whole row is offered the row's width and may grow taller instead;
        // with unlimited width each keeps its ideal.
        const double proposal = std::isfinite(available) && room < item.ideal.width() ? room : item.ideal.width();
        return item.sized ? item.sized(proposal) : QSizeF(std::min(proposal, item.ideal.width()), item.ideal.height());
    };
    // Set when a separator gave way to a new row: the item after it starts that row.
    bool breakBefore = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        QSizeF size = measure(item);
        if (item.separator) {
            // A separator stays just if the item after it fits too. With 100 available and spacing
            // 10, items of 40 and 50 around a separator of 5 need 50 + 5 + 60 = 115, so the
            // separator goes and the second item starts a new row.
            const double next = i + 1 < items.size() ? measure(items[i + 1]).width() + s : 0;
            if (x == 0 || x + size.width() + next > available) {
                // The dropped separator still gets an empty frame, which keeps one frame per item
                // at the same index.
                out.frames.emplace_back(QPointF(x, y), QSizeF(0, 0));
                breakBefore = x > 0;
                continue;
            }
        }
        // An item at the start of a row is placed even if it is too wide, so no empty row arises.
        if (x > 0 && (breakBefore || x + size.width() > available)) {
            closeRow(i);
            y += h + s;
            x = 0;
            h = 0;
            rowStart = i;
        }
        breakBefore = false;
        out.frames.emplace_back(QPointF(x, y), size);
        h = std::max(h, size.height());
        w = std::max(w, x + size.width());
        x += size.width() + s;
    }
    closeRow(items.size());
    out.size = items.empty() ? QSizeF(0, 0) : QSizeF(w, y + h);
    return out;
}

Flow::Flow(double spacing, QWidget* parent) : QLayout(parent), m_spacing(spacing) { setContentsMargins(0, 0, 0, 0); }

Flow::~Flow() {
    for (QLayoutItem* item : m_items)
        delete item;
}

void Flow::addItem(QLayoutItem* item) { m_items.push_back(item); }

void Flow::addSeparator(QWidget* widget) {
    addWidget(widget);
    // addWidget has just appended its item through addItem, so the last one is the separator's.
    m_separators.push_back(m_items.back());
}

QLayoutItem* Flow::itemAt(int index) const {
    return index >= 0 && index < count() ? m_items[std::size_t(index)] : nullptr;
}

QLayoutItem* Flow::takeAt(int index) {
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = m_items[std::size_t(index)];
    m_items.erase(m_items.begin() + index);
    // The caller now owns the item, so its pointer must not linger among the separators.
    std::erase(m_separators, item);
    return item;
}

double Flow::pixelSpacing() const {
    const QWidget* owner = parentWidget();
    return m_spacing * (owner ? ViewEnvironment::resolve(owner).scale : 1);
}

Flow::Placement Flow::arrangeItems(double width) const {
    std::vector<Item> items;
    for (QLayoutItem* li : m_items) {
        if (li->isEmpty())
            continue;
        Item item{QSizeF(li->sizeHint()), {},
                  std::find(m_separators.begin(), m_separators.end(), li) != m_separators.end()};
        // Such an item takes the full width it is offered and answers with the height it needs
        // there.
        if (li->hasHeightForWidth())
            item.sized = [li](double w) { return QSizeF(w, li->heightForWidth(int(w))); };
        items.push_back(std::move(item));
    }
    return arrange(items, width, pixelSpacing());
}

QSize Flow::sizeHint() const {
    // Unlimited width puts everything in one row; rounding up keeps fractions from cutting it
    // short.
    const QSizeF s = arrangeItems(std::numeric_limits<double>::infinity()).size;
    return {int(std::ceil(s.width())), int(std::ceil(s.height()))};
}

QSize Flow::minimumSize() const {
    QSize widest;
    for (QLayoutItem* li : m_items)
        widest = widest.expandedTo(QSize(std::min(li->minimumSize().width(), 1), li->minimumSize().height()));
    return widest;
}

int Flow::heightForWidth(int width) const { return int(std::ceil(arrangeItems(width).size.height())); }

void Flow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const Placement placed = arrangeItems(rect.width());
    // Not every layout above asks the rows' height for the width it gives: the owner keeps the height its rows
    // need at the width it got, so a wrapped row is never cut off at its bottom.
    if (QWidget* owner = parentWidget(); owner && owner->layout() == this) {
        const QMargins margins = contentsMargins();
        const int needed = int(std::ceil(placed.size.height())) + margins.top() + margins.bottom();
        // Set just on a change, so that a settled height does not cause another round of layout.
        if (owner->minimumHeight() != needed)
            owner->setMinimumHeight(needed);
    }
    // Counts non-empty items alone, since arrangeItems skips the empty ones and makes no frame for
    // them.
    std::size_t i = 0;
    for (QLayoutItem* li : m_items) {
        if (li->isEmpty())
            continue;
        const QRectF f = placed.frames[i++].translated(rect.topLeft());
        li->setGeometry(f.toRect());
    }
}

} // namespace nokto
