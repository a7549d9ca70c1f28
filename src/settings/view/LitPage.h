#pragma once

class QWidget;

namespace nokto {

class SettingsPages;
class ModePageParts;
enum class ModeFilmKind;

// The What stays lit page: the film of the row last pointed at, Only the video, the away rows, how long lit
// windows stay lit, the apps that never and always go dark, and the way to Alerts.
class LitPage {
public:
    explicit LitPage(SettingsPages& pages) : m_pages(pages) {}
    QWidget* build(QWidget* parent);

private:
    QWidget* awayCard(QWidget* parent);
    QWidget* onlyVideoSection(QWidget* parent);
    QWidget* awayRows(QWidget* parent);
    QWidget* pinnedRow(QWidget* parent);
    QWidget* keepLitCard(QWidget* parent);
    QWidget* lowerSections(QWidget* parent);
    // Pointing at the row shows its film; leaving keeps it.
    void filmOnHover(QWidget* row, ModeFilmKind kind);

    SettingsPages& m_pages;
};

} // namespace nokto
