/*
 * Opens OpenSSL's libcrypto at run time and fills one table of function pointers that the whole
 * process shares.
 */
#include "common/CryptoLibrary.h"

#include "common/SharedLibrary.h"

namespace nokto {

namespace {

// The ABI name follows the major version of the headers built against.
static_assert(OPENSSL_VERSION_MAJOR == 3);
constexpr const char* cryptoSoname = "libcrypto.so.3";

// The chain stops at the first function that cannot be bound, so success means that every pointer
// is set.
bool bindAll(SharedLibrary& library, CryptoLibrary& f) {
    return library.bind(f.mdContextNew, "EVP_MD_CTX_new") &&
           library.bind(f.mdContextFree, "EVP_MD_CTX_free") && library.bind(f.sha256, "EVP_sha256") &&
           library.bind(f.digest, "EVP_Digest") && library.bind(f.digestInit, "EVP_DigestInit_ex") &&
           library.bind(f.digestUpdate, "EVP_DigestUpdate") &&
           library.bind(f.digestFinal, "EVP_DigestFinal_ex") &&
           library.bind(f.newRawPublicKey, "EVP_PKEY_new_raw_public_key") &&
           library.bind(f.publicKeyFree, "EVP_PKEY_free") &&
           library.bind(f.digestVerifyInit, "EVP_DigestVerifyInit") &&
           library.bind(f.digestVerify, "EVP_DigestVerify") && library.bind(f.randomBytes, "RAND_bytes");
}

} // namespace

const CryptoLibrary* CryptoLibrary::get() {
    // The first outcome is kept for the life of the process, a null included: a failed opening is
    // not tried again until a restart.
    static const CryptoLibrary* const opened =
        openForProcess<CryptoLibrary>(cryptoSoname, "cryptography library", bindAll);
    return opened;
}

} // namespace nokto
