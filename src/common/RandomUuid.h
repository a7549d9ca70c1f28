#pragma once

#include <string>

namespace nokto {

// A random (version 4) UUID in its upper-case text form, for names no other writer can guess or reuse.
std::string randomUuid();

} // namespace nokto
