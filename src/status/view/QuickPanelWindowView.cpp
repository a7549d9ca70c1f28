/*
 * Hosts the quick panel's view in a top-level window and turns the program's frames into desktop
 * geometry. bind() only remembers the controller; show() and layoutContent() build the view
 * through ensureView() and reuse it afterwards. Each resize carries the view and the window's mask
 * along. unbind() has to run before the controller ends, because the view and its callbacks refer
 * to it.
 */
#include "status/view/QuickPanelWindowView.h"

#include "common/Localization.h"
#include "status/StatusPopoverController.h"
#include "status/view/StatusPopoverView.h"
#include "ui/Shapes.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>

#include <cmath>

namespace nokto {

QuickPanelWindowView::QuickPanelWindowView()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("Nokto"));
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    resize(int(StatusPopoverController::width), int(StatusPopoverController::unmeasuredHeight));
}

QuickPanelWindowView::~QuickPanelWindowView() = default;

void QuickPanelWindowView::bind(StatusPopoverController& panel) {
    // The old view's callbacks hold the previous controller, so it can't be kept; ensureView()
    // builds a new one for this panel.
    delete m_view;
    m_view = nullptr;
    m_panel = &panel;
}

StatusPopoverView* QuickPanelWindowView::ensureView() {
    if (m_view || !m_panel)
        return m_view;
    StatusPopoverController& panel = *m_panel;
    StatusPopoverView::Sources sources;
    sources.updateState = [&panel] { return panel.updateState(); };
    sources.workFocusShortcut = [&panel] { return panel.workFocusShortcut(); };
    sources.language = [] { return uiLanguageCode(); };
    m_view = new StatusPopoverView(panel.model(), panel.viewActions(), std::move(sources), this);
    m_view->setGeometry(rect());
    m_view->show();
    return m_view;
}

void QuickPanelWindowView::unbind() {
    QWidget::hide();
    delete m_view;
    m_view = nullptr;
    m_panel = nullptr;
}

// Flips the vertical axis: with the first screen 1080 high at y 0 and a frame whose maxY() is
// 1000, the top edge lands at 80. Without a screen the bottom counts as 0.
QRect QuickPanelWindowView::desktopRect(const Rect& frame) const {
    const QScreen* first = QGuiApplication::primaryScreen();
    const int firstBottom = first ? first->geometry().y() + first->geometry().height() : 0;
    return QRect(int(std::lround(frame.x)), int(std::lround(firstBottom - frame.maxY())), int(std::lround(frame.width)),
                 int(std::lround(frame.height)));
}

void QuickPanelWindowView::show(const Rect& frame) {
    // The frame comes first because ensureView() sizes a new view to the window's current
    // rectangle.
    setFrame(frame);
    StatusPopoverView* view = ensureView();
    QWidget::show();
    raise();
    activateWindow();
    if (view)
        view->setFocus(Qt::ActiveWindowFocusReason);
}

void QuickPanelWindowView::setFrame(const Rect& frame) {
    m_frame = frame;
    setGeometry(desktopRect(frame));
}

void QuickPanelWindowView::hide() { QWidget::hide(); }

std::uint32_t QuickPanelWindowView::windowNumber() const {
    // winId() would create the native window as a side effect, so the number stays 0 until one
    // exists.
    return testAttribute(Qt::WA_WState_Created) ? static_cast<std::uint32_t>(winId()) : 0;
}

void QuickPanelWindowView::layoutContent() {
    if (StatusPopoverView* view = ensureView())
        view->relayout();
}

void QuickPanelWindowView::resizeEvent(QResizeEvent*) {
    if (m_view)
        m_view->setGeometry(rect());
    // The rounded corners are cut from the window itself, so they show without a compositor.
    setMask(QRegion(Shapes::continuousRect(QRectF(rect()), 18).toFillPolygon().toPolygon()));
}

} // namespace nokto
