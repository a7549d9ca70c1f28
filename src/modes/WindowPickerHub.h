#pragma once

#include "scene/Windows.h"

namespace nokto {

class PinStore;

// What the window picker asks of the hub: the shared pin store, how windows are read now, and whether the
// user asks for plain surfaces.
class WindowPickerHub {
public:
    virtual ~WindowPickerHub() = default;
    virtual PinStore& pins() = 0;
    virtual Windows::Context windowsContext() = 0;
    virtual bool prefersPlainSurfaces() = 0;
};

} // namespace nokto
