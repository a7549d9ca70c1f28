/*
 * Shows a status icon in the system tray and passes what the user does with it to handlers the
 * program supplies. Activations go through activated(), which turns them into a button plus held
 * modifiers for the click handler. The menu is emptied and refilled from the menu source whenever
 * it is about to show, whether the tray or popUpMenu() opens it. Either handler may be unset:
 * clicks are then dropped and the menu stays empty.
 */
#include "status/view/TrayStatusItem.h"

#include "platform/Input.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace nokto {

namespace {

// Adds the entries of a menu model to a Qt menu.
void fill(QMenu& target, const Menu& menu) {
    for (const MenuItem& entry : menu) {
        if (entry.separator) {
            target.addSeparator();
            continue;
        }
        const QString title = QString::fromStdString(entry.title);
        // An entry with a submenu takes just its title; its own enabled state, check mark,
        // shortcut and action are not read.
        if (!entry.submenu.empty()) {
            QMenu* sub = target.addMenu(title);
            fill(*sub, entry.submenu);
            continue;
        }
        QAction* action = target.addAction(title);
        action->setEnabled(entry.enabled());
        if (entry.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (!entry.keyEquivalent.empty())
            action->setShortcut(QKeySequence(QString::fromStdString("Ctrl+" + entry.keyEquivalent)));
        // The lambda holds its own copy of the action, because the menu model is a temporary that
        // is gone once rebuildMenu() returns.
        if (entry.action)
            QObject::connect(action, &QAction::triggered, action, [run = entry.action] { run(); });
    }
}

// Every measure is a fraction of the side, so one drawing serves all sizes: at 16 pixels the ring
// starts at 1.92, is 12.16 wide and has a 1.44 pen. The painter comes in without a brush, which
// keeps the ring hollow.
void drawFace(QPainter& p, StatusIconFace face, double side) {
    const QRectF ring(side * 0.12, side * 0.12, side * 0.76, side * 0.76);
    QPen pen(Qt::white, side * 0.09);
    switch (face) {
    case StatusIconFace::active:
        p.setPen(pen);
        p.drawEllipse(ring);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(ring.adjusted(side * 0.16, side * 0.16, -side * 0.16, -side * 0.16));
        break;
    case StatusIconFace::paused:
        // Dash lengths count in pen widths, so the pattern grows with the icon.
        pen.setDashPattern({1.6, 1.4});
        p.setPen(pen);
        p.drawEllipse(ring);
        break;
    case StatusIconFace::needsAccess:
        p.setPen(pen);
        p.drawEllipse(ring);
        // The round cap also turns the single point below into a round dot.
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(side / 2, side * 0.3), QPointF(side / 2, side * 0.56));
        p.drawPoint(QPointF(side / 2, side * 0.7));
        break;
    }
}

} // namespace

TrayStatusItem::TrayStatusItem() {
    m_tray.setContextMenu(&m_menu);
    connect(&m_menu, &QMenu::aboutToShow, this, [this] { rebuildMenu(); });
    connect(&m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        activated(reason);
    });
    // Qt warns when a tray icon is shown without an image, so one is set before the first
    // setWanted(true).
    m_tray.setIcon(iconFor(StatusIconFace::active));
}

TrayStatusItem::~TrayStatusItem() { m_tray.hide(); }

void TrayStatusItem::setWanted(bool wanted) {
    m_wanted = wanted;
    m_tray.setVisible(wanted);
}

// The wish is kept apart from the tray's presence: a wanted icon without a tray to hold it counts
// as not visible.
bool TrayStatusItem::isVisible() const { return m_wanted && QSystemTrayIcon::isSystemTrayAvailable(); }

void TrayStatusItem::setImage(StatusIconFace face, const std::string& description) {
    m_description = description;
    m_tray.setIcon(iconFor(face));
}

void TrayStatusItem::setToolTip(const std::string& text) { m_tray.setToolTip(QString::fromStdString(text)); }

void TrayStatusItem::popUpMenu() {
    // Opening it again would rebuild the menu under the user's pointer.
    if (m_menu.isVisible())
        return;
    const QRect icon = m_tray.geometry();
    m_menu.popup(icon.isValid() ? icon.bottomLeft() : QCursor::pos());
}

std::optional<Rect> TrayStatusItem::rectangle() const {
    const QRect icon = m_tray.geometry();
    const QScreen* first = QGuiApplication::primaryScreen();
    if (!icon.isValid() || icon.isEmpty() || !first)
        return std::nullopt;
    // Screen coordinates grow upwards from the first screen's bottom edge.
    const QRect screen = first->geometry();
    // The y value is the icon's lower edge: with a first screen 1080 high at the origin, an icon
    // at y 0 and 24 high gives 1080 - 24 = 1056.
    return Rect{double(icon.x()), double(screen.y() + screen.height() - (icon.y() + icon.height())),
                double(icon.width()), double(icon.height())};
}

QIcon TrayStatusItem::iconFor(StatusIconFace face) {
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        drawFace(p, face, side);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void TrayStatusItem::activated(QSystemTrayIcon::ActivationReason reason) {
    if (!m_onClick)
        return;
    if (reason == QSystemTrayIcon::Context) {
        // The tray opened the menu itself; the program still hears the click (the quick panel closes).
        m_onClick(StatusItemClick{StatusClickButton::right, modifierNone});
        return;
    }
    if (reason != QSystemTrayIcon::Trigger)
        return;
    // Asks for the keys held right now, as the click lands on the tray's side and the modifiers of
    // the last event Qt handled here may be stale.
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    std::uint32_t modifiers = modifierNone;
    if (held & Qt::AltModifier)
        modifiers |= modifierOption;
    if (held & Qt::ControlModifier)
        modifiers |= modifierControl;
    if (held & Qt::ShiftModifier)
        modifiers |= modifierShift;
    if (held & Qt::MetaModifier)
        modifiers |= modifierCommand;
    m_onClick(StatusItemClick{StatusClickButton::left, modifiers});
}

void TrayStatusItem::rebuildMenu() {
    m_menu.clear();
    // clear() removes the actions but leaves the submenus as children of the menu, so they would
    // pile up with each opening. Direct children are enough, since deeper submenus go with their
    // parents.
    for (QMenu* submenu : m_menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        submenu->deleteLater();
    if (m_menuSource)
        fill(m_menu, m_menuSource());
}

} // namespace nokto
