#pragma once

namespace nokto {

// The lighting mode a black-out runs in.
enum class VelmMode { away, custom, work, follow };

} // namespace nokto
