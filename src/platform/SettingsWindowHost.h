#pragma once

#include "platform/Geometry.h"

#include <cstdint>
#include <functional>
#include <string>

namespace nokto {

// What the settings window shows, defined by the settings subsystem; the desktop's window builds its view
// from it and never looks inside here.
class SettingsViewContext;

// A key pressed while the settings window has the focus: the text it types ignoring modifiers, whether it is
// the keypad's plus, minus or zero, and the held modifiers (ModifierFlags of platform/Input.h; Control is the
// desktop's command key here).
struct SettingsKeyPress {
    std::string text;
    enum class Keypad { none, plus, minus, zero } keypad = Keypad::none;
    std::uint32_t modifiers = 0;
};

// The settings window on the desktop: one frameless top-level window with the program's own top band, built
// when it is shown and let go again after it was closed. Frames are in screen coordinates. Main thread only.
class SettingsWindowHost {
public:
    virtual ~SettingsWindowHost() = default;

    virtual bool exists() const = 0;
    // Builds the hidden window at `frame` around the view of `context`.
    virtual void create(SettingsViewContext& context, const Rect& frame) = 0;
    virtual Rect frame() const = 0;
    virtual void setFrame(const Rect& frame, bool animate) = 0;
    // Activates the program and brings the window to the front with the keyboard focus.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    // Lets the window and its view go, with what they hold; exists() is false until the next create.
    virtual void destroy() = 0;
    virtual bool isVisible() const = 0;
    // Whether the window has the keyboard focus.
    virtual bool isKey() const = 0;
    // The window number other apps' window lists show; 0 while there is no window.
    virtual std::uint32_t windowNumber() const = 0;
    // The view lays itself out for `contentWidth` points and is drawn scaled by `zoom`.
    virtual void setLayout(double contentWidth, double zoom) = 0;

    // Keys the window offers before its view: true when the handler took the key.
    virtual void setKeyHandler(std::function<bool(const SettingsKeyPress&)> handler) = 0;
    // The desktop asks to close the window (its window manager's close); the handler decides.
    virtual void setCloseRequestHandler(std::function<void()> handler) = 0;
    // The window now stands on another screen (the user moved it there), or the size of its screen changed.
    virtual void setScreenChangeHandler(std::function<void()> handler) = 0;
    // The user turned to the window: the pointer entered or moved over it, a key or a click in it, or the
    // window came to the front, went behind or was shown or hidden.
    virtual void setAttentionHandler(std::function<void()> handler) = 0;
};

// No desktop window: nothing is ever shown.
class NoSettingsWindowHost final : public SettingsWindowHost {
public:
    bool exists() const override { return false; }
    void create(SettingsViewContext&, const Rect&) override {}
    Rect frame() const override { return {}; }
    void setFrame(const Rect&, bool) override {}
    void orderFront() override {}
    void orderOut() override {}
    void destroy() override {}
    bool isVisible() const override { return false; }
    bool isKey() const override { return false; }
    std::uint32_t windowNumber() const override { return 0; }
    void setLayout(double, double) override {}
    void setKeyHandler(std::function<bool(const SettingsKeyPress&)>) override {}
    void setCloseRequestHandler(std::function<void()>) override {}
    void setScreenChangeHandler(std::function<void()>) override {}
    void setAttentionHandler(std::function<void()>) override {}
};

} // namespace nokto
