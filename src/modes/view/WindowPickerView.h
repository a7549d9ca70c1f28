#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace nokto {

class PillButton;
class WindowPickerMap;
class WindowPickerWindow;

// The "Pick your windows" panel's content: a header, the map of the screens, a search field, the list of
// windows with a pin switch each, and a footer with the pin counts and the Clear and Done buttons. It shows
// what the picker holds and sends every click to it.
class WindowPickerView final : public QWidget {
public:
    static constexpr int width = 560;

    explicit WindowPickerView(WindowPickerWindow& picker, QWidget* parent = nullptr);

    // Reads the picker again: caption, rows, map and footer.
    void refresh();

    QLineEdit* searchField() const { return m_search; }
    WindowPickerMap* map() const { return m_map; }
    // The rows shown now, frontmost window first.
    QList<QWidget*> rows() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeSearch();
    QWidget* makeList();
    QWidget* makeFooter();
    void rebuildRows();
    void refreshFooter();

    WindowPickerWindow& m_picker;
    QWidget* m_sky = nullptr;
    QLabel* m_context = nullptr;
    QLabel* m_subtitle = nullptr;
    WindowPickerMap* m_map = nullptr;
    QLineEdit* m_search = nullptr;
    QToolButton* m_clearSearch = nullptr;
    QWidget* m_rowsHolder = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_saved = nullptr;
    PillButton* m_clear = nullptr;
};

} // namespace nokto
