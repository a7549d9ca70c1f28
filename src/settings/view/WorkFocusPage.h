#pragma once

#include <string>

class QWidget;

namespace nokto {

class SettingsPages;

// The Work Focus page: Start / Stop with the shortcut, how many recent work windows stay lit, the pinned
// windows, how dark the black is and when Work Focus stops.
class WorkFocusPage {
public:
    explicit WorkFocusPage(SettingsPages& pages) : m_pages(pages) {}
    QWidget* build(QWidget* parent);

    // "Use Start or Stop below. Shortcut: " (or its Spanish form) + the chord's text + ".".
    static std::string shortcutSentence(const std::string& chord, const std::string& language);

private:
    QWidget* card(QWidget* parent);
    QWidget* startStopBlock(QWidget* parent);
    QWidget* options(QWidget* parent);
    QWidget* pinnedRow(QWidget* parent);

    SettingsPages& m_pages;
};

} // namespace nokto
