#pragma once

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace nokto {

// OpenSSL's functions the checks of a downloaded release and of an install tree's signature use. The
// library is opened, and sets itself up, on the first check rather than at start.
struct CryptoLibrary {
    decltype(&::EVP_MD_CTX_new) mdContextNew = nullptr;
    decltype(&::EVP_MD_CTX_free) mdContextFree = nullptr;
    decltype(&::EVP_sha256) sha256 = nullptr;
    decltype(&::EVP_Digest) digest = nullptr;
    decltype(&::EVP_DigestInit_ex) digestInit = nullptr;
    decltype(&::EVP_DigestUpdate) digestUpdate = nullptr;
    decltype(&::EVP_DigestFinal_ex) digestFinal = nullptr;
    decltype(&::EVP_PKEY_new_raw_public_key) newRawPublicKey = nullptr;
    decltype(&::EVP_PKEY_free) publicKeyFree = nullptr;
    decltype(&::EVP_DigestVerifyInit) digestVerifyInit = nullptr;
    decltype(&::EVP_DigestVerify) digestVerify = nullptr;
    decltype(&::RAND_bytes) randomBytes = nullptr;

    // The process's one copy, opened on the first call (from any thread); null, with a log line, when the
    // library or one of these functions cannot be found.
    static const CryptoLibrary* get();
};

} // namespace nokto
