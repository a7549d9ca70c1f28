#pragma once

#include "status/StatusPopoverController.h"
#include "status/view/StatusPopoverContent.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QScrollArea;
class QScrollBar;

namespace nokto {

// The quick panel's view: the column of sections in a scroll area as tall as the room allows, over the
// panel's backdrop, clipped to a rounded rectangle with its border. It can be driven from the keyboard
// (Up and Down move the focus and wrap, Return acts, Escape closes, Ctrl+comma opens the settings),
// follows the model and reports the height of its content to it.
class StatusPopoverView final : public QWidget {
public:
    struct Sources {
        std::function<StatusPopoverUpdateState()> updateState;
        std::function<std::optional<std::string>()> workFocusShortcut;
        std::function<std::string()> language;
    };

    StatusPopoverView(StatusPopoverModel& model, StatusPopoverViewActions actions, Sources sources,
                      QWidget* parent = nullptr);
    ~StatusPopoverView() override;

    // Reads the model and the updater anew, lays the sections out and reports the content's height.
    void relayout();

    // The panel's plain flag: the model's, or the one the host's environment sets.
    bool plain() const;
    std::optional<PanelControl> focus() const { return m_focus; }
    void setFocusedControl(std::optional<PanelControl> control);
    std::vector<PanelControl> focusOrder() const;
    void moveFocus(int step);
    // What a click on the control, or Return while it has focus, does.
    void perform(const PanelControl& control);
    // The height the view takes: min(room, content), 580 before any measure.
    int preferredHeight() const;
    std::optional<double> measuredHeight() const { return m_layoutHeight; }

    StatusPopoverContent& content() { return *m_content; }
    const StatusPopoverHoverState& hover() const { return m_hover; }
    // The pointer over a control (or none): hover enters and leaves as the sections' rule says.
    void pointerOver(std::optional<PanelControl> control);

    static constexpr double cornerRadius = 18;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void modelChanged(StatusPopoverModel::Field field);
    void refreshContent();
    void reportHeight(double height);
    void scrollToFocus();
    void announceFocus();
    PanelViewState viewState() const;

    StatusPopoverModel& m_model;
    StatusPopoverViewActions m_actions;
    Sources m_sources;
    SubscriptionId m_observer = 0;
    QScrollArea* m_scroll = nullptr;
    // The panel's scroll bar, laid over the content's right margin rather than beside it.
    QScrollBar* m_bar = nullptr;
    StatusPopoverContent* m_content = nullptr;
    QWidget* m_border = nullptr;
    std::optional<PanelControl> m_focus;
    std::optional<PanelControl> m_pressed;
    StatusPopoverHoverState m_hover;
    std::optional<double> m_layoutHeight;
    std::uint64_t m_focusToken = 0;
    std::optional<bool> m_environmentPlain;
};

} // namespace nokto
