#pragma once

#include "platform/QuickPanelWindow.h"

#include <QWidget>

namespace nokto {

class StatusPopoverController;
class StatusPopoverView;

// The quick panel's window on Linux: a frameless top-level of ours, outside the window manager's control so
// it sits exactly where the program places it, with rounded corners cut by its shape. It takes the keyboard
// focus itself when shown. The program's panel is bound to it once; until then it shows nothing. The view
// over the panel is made when the panel is first laid out or shown, so a program that never opens it
// builds none of its widgets.
class QuickPanelWindowView final : public QWidget, public QuickPanelWindow {
public:
    QuickPanelWindowView();
    ~QuickPanelWindowView() override;

    // Shows the controller's panel here from now on; the view's requests go to the controller.
    void bind(StatusPopoverController& panel);
    // Drops the view before the panel it shows ends.
    void unbind();
    StatusPopoverView* view() { return m_view; }

    void show(const Rect& frame) override;
    void setFrame(const Rect& frame) override;
    void hide() override;
    bool isVisible() const override { return QWidget::isVisible(); }
    Rect frame() const override { return m_frame; }
    std::uint32_t windowNumber() const override;
    void layoutContent() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Screen coordinates grow upwards from the first screen's bottom edge; the desktop's grow downwards.
    QRect desktopRect(const Rect& frame) const;
    // The view over the bound panel, made on first need; none while unbound.
    StatusPopoverView* ensureView();

    StatusPopoverController* m_panel = nullptr;
    StatusPopoverView* m_view = nullptr;
    Rect m_frame;
};

} // namespace nokto
