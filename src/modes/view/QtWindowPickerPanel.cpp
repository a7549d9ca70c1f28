/*
 * Shows the picker's view in a frameless Qt window that is built once and then shown and hidden.
 * The panel owns the window and the window owns the view, so both go together. Closing runs the
 * handler given to setWillClose and only hides the window, so exists() stays true afterwards.
 * Content changes are gathered into one refresh of the view, run from the event loop.
 */
#include "modes/view/QtWindowPickerPanel.h"

#include "modes/view/WindowPickerView.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace nokto {

// The top-level window: tells the panel before it closes, and lets a drag on its background move it.
class QtWindowPickerPanel::Window final : public QWidget {
public:
    explicit Window(std::function<void()> willClose)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_willClose(std::move(willClose)) {
        setWindowTitle(QStringLiteral("Pick your windows"));
        // The panel's unique_ptr owns this window; if Qt deleted it on close, that pointer would
        // dangle.
        setAttribute(Qt::WA_DeleteOnClose, false);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Qt::black);
        setPalette(palette);
        setAutoFillBackground(true);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        // Called without a check, so the constructor must be given a callable function.
        m_willClose();
        event->accept();
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && windowHandle())
            windowHandle()->startSystemMove();
    }

private:
    std::function<void()> m_willClose;
};

QtWindowPickerPanel::QtWindowPickerPanel() = default;

QtWindowPickerPanel::~QtWindowPickerPanel() { destroyWindow(); }

void QtWindowPickerPanel::destroyWindow() {
    m_view = nullptr;
    m_window.reset();
}

void QtWindowPickerPanel::create(WindowPickerWindow& picker) {
    if (m_window)
        return;
    // The handler is looked up when the window closes, not now, so one set after create is still
    // used.
    m_window = std::make_unique<Window>([this] {
        if (m_willClose)
            m_willClose();
    });
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new WindowPickerView(picker, m_window.get());
    layout->addWidget(m_view);
    // The window needs its final size before it can be centred below.
    m_window->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect placed = m_window->frameGeometry();
        placed.moveCenter(screen->availableGeometry().center());
        m_window->move(placed.topLeft());
    }
    m_window->winId(); // the window number exists from now on
}

void QtWindowPickerPanel::orderFront() {
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void QtWindowPickerPanel::close() {
    // A window that is not visible is left alone, so the close handler does not run for it.
    if (m_window && m_window->isVisible())
        m_window->close();
}

bool QtWindowPickerPanel::isVisible() const { return m_window && m_window->isVisible(); }

Rect QtWindowPickerPanel::frame() const {
    if (!m_window)
        return {};
    const QScreen* first = QGuiApplication::primaryScreen();
    // QRect's bottom is one less than top plus height, hence the 1. The result measures y upwards
    // from the main screen's bottom edge: with a screen 1080 high, a window at y 100 and 600 high
    // gets 1080 - 100 - 600 = 380.
    const int firstBottom = first ? first->geometry().bottom() + 1 : 0;
    const QRect g = m_window->geometry();
    return {double(g.x()), double(firstBottom - g.y() - g.height()), double(g.width()), double(g.height())};
}

std::uint32_t QtWindowPickerPanel::windowNumber() const {
    // Calling winId would itself create the native window, so the attribute is tested first; 0
    // means there is none yet.
    return m_window && m_window->testAttribute(Qt::WA_WState_Created) ? static_cast<std::uint32_t>(m_window->winId()) : 0;
}

// Changes often come from a click inside the view (a switch, Clear): the view is rebuilt once the click is over.
void QtWindowPickerPanel::contentChanged() {
    if (!m_view || m_refreshPosted)
        return;
    m_refreshPosted = true;
    QTimer::singleShot(0, m_window.get(), [this] {
        // Cleared before the refresh, so a change made during it can post another one.
        m_refreshPosted = false;
        if (m_view)
            m_view->refresh();
    });
}

} // namespace nokto
