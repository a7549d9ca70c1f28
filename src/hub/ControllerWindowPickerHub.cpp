/*
 * Passes the window picker's requests to the controller; `pins` dereferences the controller's
 * store, which must therefore exist by then.
 */
#include "hub/ControllerWindowPickerHub.h"

#include "hub/Controller.h"
#include "lighting/PinStore.h"

namespace nokto {

PinStore& ControllerWindowPickerHub::pins() { return *m_controller.keep.pins; }

Windows::Context ControllerWindowPickerHub::windowsContext() { return m_controller.windowsContext(); }

bool ControllerWindowPickerHub::prefersPlainSurfaces() { return m_controller.prefersPlainSurfaces(); }

} // namespace nokto
