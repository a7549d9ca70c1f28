#pragma once

#include "platform/WindowPickerPanel.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace nokto {

class WindowPickerView;

// The window picker panel on Linux: a frameless top-level window of ours around the picker's view, black
// behind it, moved by dragging its background, centred on the main screen when built. Its level above the
// black is kept by the program through the panels' level order.
class QtWindowPickerPanel final : public WindowPickerPanel {
public:
    QtWindowPickerPanel();
    ~QtWindowPickerPanel() override;

    bool exists() const override { return m_window != nullptr; }
    void create(WindowPickerWindow& picker) override;
    void orderFront() override;
    void close() override;
    bool isVisible() const override;
    Rect frame() const override;
    std::uint32_t windowNumber() const override;
    void contentChanged() override;
    void setWillClose(std::function<void()> handler) override { m_willClose = std::move(handler); }

    WindowPickerView* view() const { return m_view; }
    QWidget* window() const { return m_window.get(); }
    // Drops the window before the picker it shows ends.
    void destroyWindow();

private:
    class Window;

    std::unique_ptr<QWidget> m_window;
    WindowPickerView* m_view = nullptr;
    std::function<void()> m_willClose;
    bool m_refreshPosted = false;
};

} // namespace nokto
