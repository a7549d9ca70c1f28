// The window picker's map: screens, window tiles and screen names drawn from the map transform.
#include "modes/view/WindowPickerMap.h"

#include "modes/PickerMapTransform.h"
#include "modes/WindowPickerWindow.h"
#include "modes/view/PickerAppMark.h"
#include "ui/NightFont.h"
#include "ui/NightPalette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

namespace nokto {

namespace {

// The least side of a drawn tile, so that small windows can still be seen and clicked: one mapped
// to 2 by 30 becomes 4 by 30.
constexpr double leastTile = 4;

// Fits all the screens' frames into the given size. Painting and hit testing both build it from
// the same model and widget size, so a tile is hit where it is drawn.
PickerMapTransform transformFor(const PickerModel& model, const QSizeF& size) {
    std::vector<Rect> frames;
    for (const PickerScreen& s : model.screens)
        frames.push_back(s.frame);
    return PickerMapTransform::of(frames, size.width(), size.height());
}

QRectF toQt(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

QString helpText(const PickerItem& item) {
    return QString::fromStdString(item.title.empty() ? item.app : item.app + " · " + item.title);
}

} // namespace

WindowPickerMap::WindowPickerMap(WindowPickerWindow& picker, QWidget* parent) : QWidget(parent), m_picker(picker) {
    // Without tracking, Qt sends move events only while a button is held, and hovering would not
    // work.
    setMouseTracking(true);
    setFixedHeight(180);
}

void WindowPickerMap::refresh() { update(); }

QRectF WindowPickerMap::tileRect(const PickerItem& item) const {
    const Rect mapped = transformFor(m_picker.model, size()).map(item.frame);
    // A window without area on the map gets an empty rectangle, which painting and hit testing
    // both skip.
    if (mapped.width <= 0 || mapped.height <= 0)
        return {};
    return {mapped.x, mapped.y, std::max(mapped.width, leastTile), std::max(mapped.height, leastTile)};
}

std::optional<PickerItem> WindowPickerMap::itemAt(QPointF at) const {
    const std::vector<PickerItem> items = m_picker.filteredItems();
    // The last item is painted on top, so the search runs from the end and the topmost tile under
    // the pointer wins. Items hidden by the search cannot be hit.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (const QRectF tile = tileRect(*it); !tile.isEmpty() && tile.contains(at))
            return *it;
    return std::nullopt;
}

void WindowPickerMap::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(rect());
    const bool plain = m_picker.plain();
    const PickerMapTransform transform = transformFor(m_picker.model, size());
    for (const PickerScreen& screen : m_picker.model.screens) {
        QRectF r = toQt(transform.map(screen.frame));
        r.setSize(r.size().expandedTo({1, 1}));
        QPainterPath path;
        // The half-pixel inset keeps the 1-wide outline inside the screen's rectangle.
        path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p.fillPath(path, Qt::black);
        p.strokePath(path, QPen(NightPalette::white(plain ? 0.85 : 0.22), 1));
    }
    for (const PickerItem& item : m_picker.filteredItems()) {
        const QRectF tile = tileRect(item);
        if (tile.isEmpty())
            continue;
        const bool pinned = m_picker.isPinned(item.id);
        QPainterPath path;
        path.addRoundedRect(tile, 3, 3);
        if (pinned && !plain) {
            // Rings are stroked from wide and faint to narrow and stronger: widths 15, 10 and 5
            // with opacities of about 0.13, 0.17 and 0.25. The fill painted afterwards covers the
            // part inside the tile.
            for (int ring = 3; ring >= 1; --ring) // a soft accent glow around a pinned tile
                p.strokePath(path, QPen(NightPalette::withOpacity(NightPalette::accent(), 0.5 / (ring + 1)), ring * 5));
        }
        if (pinned) {
            QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
            fill.setColorAt(0, NightPalette::accentPale());
            fill.setColorAt(1, NightPalette::accent());
            p.fillPath(path, fill);
            p.strokePath(path, QPen(NightPalette::accent(), 2));
        } else {
            p.fillPath(path, QColor::fromRgbF(0.13, 0.13, 0.13));
            p.strokePath(path, QPen(NightPalette::white(0.16), 1));
        }
        // Smaller tiles have no room for a mark. The mark takes half the tile's height, at most
        // 18: a tile 30 high gets 15, one 60 high gets 18.
        if (tile.width() > 22 && tile.height() > 18) {
            const double side = std::min(tile.height() / 2, 18.0);
            const QRectF icon(tile.center().x() - side / 2, tile.center().y() - side / 2, side, side);
            p.setOpacity(pinned ? 1 : 0.75);
            drawPickerAppMark(p, icon, item, side / 4);
            // The painter is shared by the tiles and names that follow, so the fading must not
            // carry over.
            p.setOpacity(1);
        }
    }
    p.setFont(nightFont(10.5, QFont::Medium));
    const QFontMetricsF metrics(p.font());
    // A second pass over the screens, after the tiles, keeps the names on top of them.
    for (const PickerScreen& screen : m_picker.model.screens) {
        const QRectF r = toQt(transform.map(screen.frame));
        const QString name = QString::fromStdString(screen.name);
        // The name sits 22 above the screen's bottom edge but never less than 4 below its top. A
        // screen at y 10 and 100 high puts it at 88; one only 20 high puts it at 14.
        const QRectF capsule(r.x() + 5, std::max(r.y() + 4, r.bottom() - 22), metrics.horizontalAdvance(name) + 12,
                             metrics.height() + 4);
        QPainterPath path;
        path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        p.fillPath(path, QColor::fromRgbF(0, 0, 0, 0.76));
        p.setPen(NightPalette::textSecondary());
        p.drawText(capsule, Qt::AlignCenter, name);
    }
}

void WindowPickerMap::hoverAt(QPointF at) {
    const std::optional<PickerItem> item = itemAt(at);
    const std::optional<std::uint32_t> id = item ? std::optional(item->id) : std::nullopt;
    // Moves within the same tile, or across empty map, stop here, so the outline and tooltip are
    // touched only when the hovered window changes.
    if (id == m_hovered)
        return;
    // The new hover starts before the old one ends. The outline then passes straight to the new
    // window, and hoverEnded leaves it there because the owner has changed.
    if (item)
        m_picker.hoverStarted(*item);
    if (m_hovered)
        m_picker.hoverEnded(*m_hovered);
    m_hovered = id;
    setToolTip(item ? helpText(*item) : QString());
}

void WindowPickerMap::mouseMoveEvent(QMouseEvent* event) { hoverAt(event->position()); }

void WindowPickerMap::mousePressEvent(QMouseEvent* event) {
    // The event stays accepted even when no tile is hit, so a press on the map does not reach the
    // window behind and start a drag.
    if (event->button() != Qt::LeftButton)
        return;
    if (const std::optional<PickerItem> item = itemAt(event->position()))
        m_picker.togglePin(item->id);
}

void WindowPickerMap::leaveEvent(QEvent*) {
    // No move event follows once the pointer is outside, so the hover has to end here. Clearing
    // the id lets the same tile start a new hover on return.
    if (m_hovered)
        m_picker.hoverEnded(*m_hovered);
    m_hovered.reset();
}

} // namespace nokto
