#pragma once

#include <cstdint>
#include <string>

namespace nokto {

// A random (version 4) UUID in its upper-case text form, for names no other writer can guess or reuse.
std::string randomUuid();

// Sixteen bytes in the UUID text form, upper case: "01234567-89AB-CDEF-0123-456789ABCDEF".
std::string uuidText(const std::uint8_t* bytes);

} // namespace nokto
