#pragma once

#include "platform/QuickPanelWindow.h"

#include <functional>

namespace nokto {

// The quick panel's window on the simulated desktop: it keeps what the program showed, where and how often,
// and lets a test play the view's part by measuring a content height on each layout.
class SimQuickPanelWindow final : public QuickPanelWindow {
public:
    void show(const Rect& frame) override {
        m_frame = frame;
        m_visible = true;
        ++m_showings;
    }
    void setFrame(const Rect& frame) override {
        m_frame = frame;
        ++m_resizes;
    }
    void hide() override { m_visible = false; }
    bool isVisible() const override { return m_visible; }
    Rect frame() const override { return m_frame; }
    std::uint32_t windowNumber() const override { return m_visible || m_showings > 0 ? windowID : 0; }
    void layoutContent() override {
        if (m_onLayout)
            m_onLayout();
    }

    // The test's side: what a layout of the view does (typically, report a content height to the model).
    void onLayout(std::function<void()> layout) { m_onLayout = std::move(layout); }
    int showings() const { return m_showings; }
    int resizes() const { return m_resizes; }

    static constexpr std::uint32_t windowID = 0x5100001;

private:
    Rect m_frame;
    bool m_visible = false;
    int m_showings = 0;
    int m_resizes = 0;
    std::function<void()> m_onLayout;
};

} // namespace nokto
