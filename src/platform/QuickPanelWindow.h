#pragma once

#include "platform/Geometry.h"

#include <cstdint>

namespace nokto {

// The quick panel's window: one top-level window of ours that hosts the panel's view. The program sizes,
// places, shows and hides it; the view inside draws the panel and measures its content. Main thread only.
class QuickPanelWindow {
public:
    virtual ~QuickPanelWindow() = default;

    // Shows the window at `frame` (screen coordinates), in front, and gives it the keyboard focus.
    virtual void show(const Rect& frame) = 0;
    virtual void setFrame(const Rect& frame) = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
    virtual Rect frame() const = 0;
    // The number the desktop knows the window by; 0 before it has one.
    virtual std::uint32_t windowNumber() const = 0;
    // Lays the content out now, so the height it reports is current before the window is sized.
    virtual void layoutContent() = 0;
};

// No window at all: nothing is ever shown.
class NoQuickPanelWindow final : public QuickPanelWindow {
public:
    void show(const Rect& frame) override { m_frame = frame; }
    void setFrame(const Rect& frame) override { m_frame = frame; }
    void hide() override {}
    bool isVisible() const override { return false; }
    Rect frame() const override { return m_frame; }
    std::uint32_t windowNumber() const override { return 0; }
    void layoutContent() override {}

private:
    Rect m_frame;
};

} // namespace nokto
