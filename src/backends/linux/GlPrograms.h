#pragma once

// Compiling an effect's program in the OpenGL context current on the calling thread, bound to the slots every
// frame uses: its uniform block "FX" to binding 0, its noise texture to unit 0.

#include "platform/GpuDevice.h"

#include <string>
#include <variant>

namespace nokto::glprograms {

// The program, or why its stages did not compile or link.
std::variant<GpuProgramId, std::string> compile(const GpuProgramSource& source);

} // namespace nokto::glprograms
