#pragma once

#include "effects/FXGPU.h"
#include "effects/GpuEffects.h"

#include <functional>
#include <memory>

namespace nokto {

// The program's GPU effects: the shared renderer, made on first use from the platform's drawing device.
// Where the device cannot be had, that is logged once and every effect takes the plain drawing.
class ProgramGpuEffects final : public GpuEffects {
public:
    ProgramGpuEffects(GpuDevice& device, Clock& clock) : m_device(device), m_clock(clock) {}

    // The renderer to draw with; none for the rest of the run when it could not be made, and none while
    // the device has not finished a frame of the prewarming (it is stuck; logged once).
    FXGPU* shared() { return sharedRef().get(); }
    // Whether effects are drawn by the shared renderer; where it does not run they take the plain drawing.
    bool runs() { return shared() != nullptr; }
    // The same, for frames that may outlive the program.
    std::shared_ptr<FXGPU> sharedRef();
    // The renderer whether or not it can draw now, for letting go of what it holds.
    std::shared_ptr<FXGPU> made();

    // Makes the surfaces only where the black's panels can show GPU frames; elsewhere the renderer waits
    // for its first real use, so a desktop without a compositor does not carry the driver for nothing.
    void prewarmEffectSurfaces(const std::vector<Size>& pixelSizes) override;

    // Whether the black's panels can show GPU frames now (a compositor runs); always, unless told.
    std::function<bool()> framesShown = [] { return true; };

private:
    GpuDevice& m_device;
    Clock& m_clock;
    bool m_tried = false;
    bool m_stallLogged = false;
    std::shared_ptr<FXGPU> m_renderer;
};

} // namespace nokto
