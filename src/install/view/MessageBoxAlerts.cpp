#include "install/view/MessageBoxAlerts.h"

#include "platform/Panels.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace nokto {

void MessageBoxAlerts::ask(const ButtonAlert& alert, std::function<void(std::optional<std::size_t>)> answered) {
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Nokto"));
    box.setIcon(alert.kind == ButtonAlert::Kind::warning ? QMessageBox::Warning : QMessageBox::Question);
    box.setText(QString::fromStdString(alert.message));
    box.setInformativeText(QString::fromStdString(alert.informativeText));
    std::vector<QPushButton*> buttons;
    for (const std::string& title : alert.buttons)
        buttons.push_back(box.addButton(QString::fromStdString(title), QMessageBox::AcceptRole));
    if (!buttons.empty())
        box.setDefaultButton(buttons.front());
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Its window made before it shows, so that it shows placed above the black.
    const auto window = std::uint32_t(box.winId());
    if (m_panels && alert.level > 0)
        m_panels->placeOwnWindow(window, alert.level);
    box.activateWindow();
    ++m_showing;
    box.exec();
    --m_showing;
    if (m_panels && alert.level > 0)
        m_panels->forgetOwnWindow(window);
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            chosen = i;
    answered(chosen);
}

bool MessageBoxAlerts::modalWindowShown() const { return showing() || QApplication::activeModalWidget() != nullptr; }

// Qt's X11 platform rings the X server's bell (xcb_bell) for this.
void MessageBoxAlerts::beep() { QApplication::beep(); }

} // namespace nokto
