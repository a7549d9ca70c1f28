// The settings window as a frameless Qt top-level.
#include "settings/view/QtSettingsWindow.h"

#include "platform/Input.h"
#include "films/view/FilmDeskCache.h"
#include "settings/view/CustomPage.h"
#include "settings/view/SettingsRootView.h"
#include "ui/BlurCache.h"
#include "ui/NightControls.h"
#include "ui/OrbPainter.h"
#include "ui/Sky.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPixmapCache>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>
#include <QVBoxLayout>

#include <malloc.h>

#include <cmath>
#include <utility>

namespace nokto {

namespace {

// What a key types ignoring modifiers, for the zoom keys and Ctrl+W.
SettingsKeyPress keyPressOf(const QKeyEvent& event) {
    SettingsKeyPress key;
    const Qt::KeyboardModifiers held = event.modifiers();
    if (held & Qt::ShiftModifier)
        key.modifiers |= modifierShift;
    if (held & Qt::ControlModifier)
        key.modifiers |= modifierControl;
    if (held & Qt::AltModifier)
        key.modifiers |= modifierOption;
    if (held & Qt::MetaModifier)
        key.modifiers |= modifierCommand;
    const bool keypad = held & Qt::KeypadModifier;
    switch (event.key()) {
    case Qt::Key_Plus:
        key.text = "+";
        break;
    case Qt::Key_Equal:
        key.text = "=";
        break;
    case Qt::Key_Minus:
        key.text = "-";
        break;
    case Qt::Key_Underscore:
        key.text = "_";
        break;
    case Qt::Key_0:
        key.text = "0";
        break;
    case Qt::Key_W:
        key.text = "w";
        break;
    default:
        break;
    }
    if (keypad) {
        if (event.key() == Qt::Key_Plus)
            key.keypad = SettingsKeyPress::Keypad::plus;
        else if (event.key() == Qt::Key_Minus)
            key.keypad = SettingsKeyPress::Keypad::minus;
        else if (event.key() == Qt::Key_0)
            key.keypad = SettingsKeyPress::Keypad::zero;
    }
    return key;
}

// The pictures the window's views keep for the life of the process (blurred shadows, the orb, the sky's haze,
// the films' backdrop, app icons): made again when a window next draws them.
void dropViewPictures() {
    QPixmapCache::clear();
    BlurCache::shared().clear();
    dropOrbPictures();
    Sky::dropHazePictures();
    FilmDeskCache::shared().clear();
    CustomPage::dropIcons();
}

} // namespace

QtSettingsWindow::QtSettingsWindow(const Screens& screens) : m_screens(screens) {}

QtSettingsWindow::~QtSettingsWindow() { destroyWindow(); }

void QtSettingsWindow::destroyWindow() {
    if (qApp)
        qApp->removeEventFilter(this);
    unwatchScreens();
    m_root = nullptr;
    m_window.reset();
}

// The window goes a turn later: the close that asks for this may come from the window's own events. What the
// view held (pictures of the sky and the films, glyphs, the pages) is handed back to the system once it is gone.
void QtSettingsWindow::destroy() {
    if (!m_window)
        return;
    if (qApp)
        qApp->removeEventFilter(this);
    unwatchScreens();
    m_root = nullptr;
    QWidget* window = m_window.release();
    window->hide();
    connect(window, &QObject::destroyed, [] {
        dropViewPictures();
        // The threads Qt started to convert the window's pictures end now, not half a minute later; once what
        // the last paints left behind has gone too, the heap's free pages go back to the system.
        QThreadPool::globalInstance()->waitForDone(100);
        QTimer::singleShot(1000, [] { ::malloc_trim(0); });
    });
    window->deleteLater();
}

void QtSettingsWindow::create(SettingsViewContext& context, const Rect& frame) {
    if (m_window)
        return;
    if (const auto read = std::exchange(m_readButtons, nullptr))
        if (const std::optional<WindowButtonLayout> buttons = read())
            m_buttons = *buttons;
    m_window = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
    m_window->setWindowTitle("Nokto");
    m_window->setObjectName("settings.window");
    QPalette palette = NightControls::palette();
    palette.setColor(QPalette::Window, Qt::black);
    m_window->setPalette(palette);
    m_window->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_root = new SettingsRootView(context, m_window.get());
    m_root->setButtonLayout(m_buttons);
    layout->addWidget(m_root);
    m_window->winId();
    m_window->installEventFilter(this);
    qApp->installEventFilter(this);
    setFrame(frame, false);
    watchScreens();
}

// Qt learns of a screen's new size on its own connection, before or after the program's screen list does, and
// may place its windows anew then: each change is told again once Qt has it, so the window is fitted once more.
void QtSettingsWindow::watchScreens() {
    const auto watch = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, &QtSettingsWindow::screenChanged, Qt::QueuedConnection);
        connect(screen, &QScreen::availableGeometryChanged, this, &QtSettingsWindow::screenChanged,
                Qt::QueuedConnection);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, watch);
    if (QWindow* handle = m_window->windowHandle())
        connect(handle, &QWindow::screenChanged, this, &QtSettingsWindow::screenChanged, Qt::QueuedConnection);
}

void QtSettingsWindow::unwatchScreens() {
    for (QScreen* screen : QGuiApplication::screens())
        disconnect(screen, nullptr, this, nullptr);
    if (qApp)
        disconnect(qApp, &QGuiApplication::screenAdded, this, nullptr);
}

void QtSettingsWindow::screenChanged() {
    if (m_window && m_screenChange)
        m_screenChange();
}

void QtSettingsWindow::setButtonLayout(const WindowButtonLayout& buttons) {
    m_buttons = buttons;
    if (m_root)
        m_root->setButtonLayout(buttons);
}

Rect QtSettingsWindow::frame() const {
    if (!m_window)
        return {};
    const QRect g = m_window->geometry();
    return {double(g.x()), referenceHeight() - double(g.y() + g.height()), double(g.width()), double(g.height())};
}

double QtSettingsWindow::referenceHeight() const { return firstScreenHeight(m_screens.screens()); }

void QtSettingsWindow::setFrame(const Rect& frame, bool) {
    if (!m_window)
        return;
    const int x = int(std::lround(frame.x));
    const int y = int(std::lround(referenceHeight() - frame.maxY()));
    const QSize size(int(std::lround(frame.width)), int(std::lround(frame.height)));
    keepLayoutWhole(size);
    m_window->setGeometry(QRect(QPoint(x, y), size));
}

// The view lays its pages out for the width the program gave it; a window the window manager makes narrower
// (a drag on its edge) would cut them at the right, and one much shorter leaves no room for a page. The window's
// smallest size (sent to the window manager with its size hints) is therefore the layout's width and the
// shortest window the program itself makes, never more than the frame the program sets.
void QtSettingsWindow::keepLayoutWhole(QSize frame) {
    if (!m_window || m_contentWidth <= 0)
        return;
    constexpr double shortestHeight = 420;
    const QSize layout(int(std::lround(m_contentWidth * m_zoom)), int(std::lround(shortestHeight * m_zoom)));
    m_window->setMinimumSize(layout.boundedTo(frame));
}

void QtSettingsWindow::orderFront() {
    if (!m_window)
        return;
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
}

void QtSettingsWindow::orderOut() {
    if (m_window)
        m_window->hide();
}

bool QtSettingsWindow::isVisible() const { return m_window && m_window->isVisible() && !m_window->isMinimized(); }

bool QtSettingsWindow::isKey() const { return m_window && m_window->isActiveWindow(); }

std::uint32_t QtSettingsWindow::windowNumber() const { return m_window ? std::uint32_t(m_window->winId()) : 0; }

void QtSettingsWindow::setLayout(double contentWidth, double zoom) {
    m_contentWidth = contentWidth;
    m_zoom = zoom;
    if (m_window)
        keepLayoutWhole(m_window->size());
    if (m_root)
        m_root->setLayoutFor(contentWidth, zoom);
}

bool QtSettingsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (!m_window)
        return false;
    if (watched == m_window.get() && event->type() == QEvent::Close) {
        // The window manager's close: the settings window decides and only ever hides the window.
        event->ignore();
        if (m_closeRequest)
            m_closeRequest();
        return true;
    }
    if (m_attention && isAttention(watched, *event))
        m_attention();
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != m_window.get() || !m_keys)
        return false;
    const auto& keyEvent = static_cast<const QKeyEvent&>(*event);
    const SettingsKeyPress key = keyPressOf(keyEvent);
    if (key.text.empty() && key.keypad == SettingsKeyPress::Keypad::none)
        return false;
    if (event->type() == QEvent::ShortcutOverride)
        return false;
    return m_keys(key);
}

// The user's turn to the window, as the settings refresh wants to hear of it; the window's own events only.
bool QtSettingsWindow::isAttention(QObject* watched, const QEvent& event) const {
    switch (event.type()) {
    case QEvent::Enter:
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        break;
    default:
        return false;
    }
    const auto* widget = qobject_cast<const QWidget*>(watched);
    return widget && widget->window() == m_window.get();
}

} // namespace nokto
