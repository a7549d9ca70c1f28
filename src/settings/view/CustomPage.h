#pragma once

class QWidget;

namespace nokto {

class SettingsPages;
struct CustomMark;

// The Custom page: its film, "Choose on screen…", how a vanished window is revealed, what happens to windows
// without a mark, and the saved Keep / Vanish choices, each switchable or removable.
class CustomPage {
public:
    explicit CustomPage(SettingsPages& pages) : m_pages(pages) {}
    QWidget* build(QWidget* parent);
    // Lets go of the apps' icons the page keeps between its builds.
    static void dropIcons();

private:
    QWidget* customCard(QWidget* parent);
    QWidget* chooseBlock(QWidget* parent);
    QWidget* triggerChoice(QWidget* parent);
    QWidget* unmarkedRow(QWidget* parent);
    QWidget* choicesSection(QWidget* parent);
    QWidget* choiceRow(const CustomMark& mark, bool running, bool last, QWidget* parent);

    SettingsPages& m_pages;
};

} // namespace nokto
