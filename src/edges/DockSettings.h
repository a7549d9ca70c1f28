#pragma once

#include "platform/Value.h"

namespace nokto {

// Where the desktop's dock settings come from, as one object: "autohide" and "magnification" (booleans),
// "orientation" ("bottom", "left", "right"), "tilesize" and "largesize" (numbers) and "hideMenuBar"
// (boolean). A value that is missing or of another type takes its default.
class DockSettings {
public:
    virtual ~DockSettings() = default;
    virtual Value read() const = 0;
};

// X11 desktops keep no such settings: the dock never hides, is never magnified, and the menu strip shows.
class NoDockSettings final : public DockSettings {
public:
    Value read() const override { return Value(); }
};

} // namespace nokto
