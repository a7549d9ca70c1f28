#pragma once

#include "platform/Geometry.h"

#include <cstdint>
#include <functional>

namespace nokto {

// What the window picker panel shows, defined by the modes; the desktop's panel builds its view from it and
// never looks inside here.
class WindowPickerWindow;

// The "Pick your windows" panel on the desktop: one top-level window of ours around the picker's view, built
// once and kept; closing only orders it out. Frames are in screen coordinates. Main thread only.
class WindowPickerPanel {
public:
    virtual ~WindowPickerPanel() = default;

    virtual bool exists() const = 0;
    // Builds the hidden panel around the view of `picker`, centred on the main screen.
    virtual void create(WindowPickerWindow& picker) = 0;
    // Activates the program and brings the panel to the front with the keyboard focus.
    virtual void orderFront() = 0;
    virtual void close() = 0;
    virtual bool isVisible() const = 0;
    virtual Rect frame() const = 0;
    // The window number other apps' window lists show; 0 while there is no panel.
    virtual std::uint32_t windowNumber() const = 0;
    // The picker's items, pins or search changed: the view shows them again.
    virtual void contentChanged() = 0;
    // Called when the panel is about to close, whoever closes it (Done, Escape, the window manager).
    virtual void setWillClose(std::function<void()> handler) = 0;
};

// No desktop panel: nothing is ever shown.
class NoWindowPickerPanel final : public WindowPickerPanel {
public:
    bool exists() const override { return false; }
    void create(WindowPickerWindow&) override {}
    void orderFront() override {}
    void close() override {}
    bool isVisible() const override { return false; }
    Rect frame() const override { return {}; }
    std::uint32_t windowNumber() const override { return 0; }
    void contentChanged() override {}
    void setWillClose(std::function<void()>) override {}
};

} // namespace nokto
