#include "common/RandomUuid.h"

#include <cstdio>
#include <openssl/rand.h>
#include <sys/random.h>

namespace nokto {

std::string randomUuid() {
    std::uint8_t bytes[16] = {};
    // The kernel's generator stands in when the library's has no seed.
    if (RAND_bytes(bytes, sizeof bytes) != 1 &&
        ::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        bytes[0] ^= 0x5a;
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    return uuidText(bytes);
}

std::string uuidText(const std::uint8_t* bytes) {
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

} // namespace nokto
