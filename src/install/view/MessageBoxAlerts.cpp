#include "install/view/MessageBoxAlerts.h"

#include <QAbstractButton>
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
    box.activateWindow();
    box.exec();
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            chosen = i;
    answered(chosen);
}

} // namespace nokto
