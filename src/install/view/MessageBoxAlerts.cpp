#include "install/view/MessageBoxAlerts.h"

#include "platform/Panels.h"
#include "ui/NightControls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace nokto {

namespace {

// Wide enough that a sentence or two reads on a few lines rather than a narrow column.
constexpr int textWidth = 380;

// The alert in the night look, as a dialog of the window the user is in (the window manager keeps it over that
// window and gives it only a close button), without minimise and maximise.
QMessageBox* makeBox(const ButtonAlert& alert) {
    auto* box = new QMessageBox(QApplication::activeWindow());
    box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                        Qt::WindowStaysOnTopHint);
    NightControls::dress(*box);
    box->setWindowTitle(QStringLiteral("Nokto"));
    box->setIcon(alert.kind == ButtonAlert::Kind::warning ? QMessageBox::Warning : QMessageBox::Question);
    box->setText(QString::fromStdString(alert.message));
    box->setInformativeText(QString::fromStdString(alert.informativeText));
    for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"})
        if (auto* label = box->findChild<QLabel*>(QLatin1String(name)))
            label->setMinimumWidth(textWidth);
    return box;
}

} // namespace

void MessageBoxAlerts::ask(const ButtonAlert& alert, std::function<void(std::optional<std::size_t>)> answered) {
    // The window it belongs to may go while it waits (the program ending): the box goes with it then.
    QPointer<QMessageBox> box = makeBox(alert);
    std::vector<QPushButton*> buttons;
    for (const std::string& title : alert.buttons)
        buttons.push_back(box->addButton(QString::fromStdString(title), QMessageBox::AcceptRole));
    if (!buttons.empty())
        box->setDefaultButton(buttons.front());
    // Its window made before it shows, so that it shows placed above the black.
    const auto window = std::uint32_t(box->winId());
    if (m_panels && alert.level > 0)
        m_panels->placeOwnWindow(window, alert.level);
    box->activateWindow();
    ++m_showing;
    box->exec();
    --m_showing;
    if (m_panels && alert.level > 0)
        m_panels->forgetOwnWindow(window);
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; box && i < buttons.size(); ++i)
        if (box->clickedButton() == buttons[i])
            chosen = i;
    delete box.data();
    answered(chosen);
}

bool MessageBoxAlerts::modalWindowShown() const { return showing() || QApplication::activeModalWidget() != nullptr; }

// Qt's X11 platform rings the X server's bell (xcb_bell) for this.
void MessageBoxAlerts::beep() { QApplication::beep(); }

} // namespace nokto
