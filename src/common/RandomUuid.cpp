#include "common/RandomUuid.h"

#include "common/CryptoLibrary.h"

#include <cerrno>
#include <cstdio>
#include <sys/random.h>

namespace nokto {

namespace {

bool kernelRandomBytes(std::uint8_t* bytes, std::size_t count) {
    ssize_t got = -1;
    do
        got = ::getrandom(bytes, count, 0);
    while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(count);
}

} // namespace

std::string randomUuid() {
    std::uint8_t bytes[16] = {};
    // The kernel's generator is enough for names and costs nothing to reach; the cryptography library (opened
    // only then) stands in on a kernel without it.
    if (!kernelRandomBytes(bytes, sizeof bytes)) {
        const CryptoLibrary* const crypto = CryptoLibrary::get();
        if (!crypto || crypto->randomBytes(bytes, sizeof bytes) != 1)
            bytes[0] ^= 0x5a;
    }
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
