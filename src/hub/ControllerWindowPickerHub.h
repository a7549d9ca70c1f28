#pragma once

#include "modes/WindowPickerHub.h"

namespace nokto {

class Controller;

// The window picker's view of the hub: the controller's pin store, window reads and plain-surfaces choice.
class ControllerWindowPickerHub final : public WindowPickerHub {
public:
    explicit ControllerWindowPickerHub(Controller& controller) : m_controller(controller) {}
    PinStore& pins() override;
    Windows::Context windowsContext() override;
    bool prefersPlainSurfaces() override;

private:
    Controller& m_controller;
};

} // namespace nokto
