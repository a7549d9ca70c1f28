/*
 * Measures a downloaded file and compares it with what the manifest promises. The manifest's own
 * values are checked first, then the file is read once for both its size and its digest. Each
 * mismatch goes through one exit that deletes the file and throws.
 */
#include "install/DownloadVerification.h"

#include "common/CryptoLibrary.h"
#include "install/UpdaterError.h"

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace nokto {

namespace {

// Both values come from the same bytes as they were read, not from a separate size query.
struct FileDigest {
    std::int64_t bytes = 0;
    std::string sha256;
};

// Size and digest in one pass over the open file, a fixed buffer at a time.
std::optional<FileDigest> digestFile(const std::string& path) {
    const CryptoLibrary* const crypto = CryptoLibrary::get();
    if (!crypto)
        return std::nullopt;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(crypto->mdContextNew(), crypto->mdContextFree);
    crypto->digestInit(context.get(), crypto->sha256(), nullptr);
    std::vector<unsigned char> buffer(256 * 1024);
    FileDigest result;
    for (;;) {
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            close(fd);
            return std::nullopt;
        }
        // An empty file still gets a digest, with 0 bytes; verifyDownload refuses it by its size.
        if (got == 0)
            break;
        crypto->digestUpdate(context.get(), buffer.data(), static_cast<size_t>(got));
        result.bytes += got;
    }
    close(fd);
    unsigned char digest[32];
    unsigned int length = 0;
    crypto->digestFinal(context.get(), digest, &length);
    result.sha256 = sha256Hex(digest);
    return result;
}

// Being [[noreturn]], it lets verifyDownload dereference its optionals right after each check.
[[noreturn]] void fail(const std::string& file, const UpdaterError& error) {
    unlink(file.c_str());
    throw error;
}

} // namespace

std::optional<std::string> sha256OfFile(const std::string& path) {
    if (const auto read = digestFile(path))
        return read->sha256;
    return std::nullopt;
}

std::string sha256Hex(const unsigned char (&digest)[32]) {
    std::string text;
    // Two digits and the terminator. The padding keeps leading zeros, so byte 10 becomes "0a" and
    // 32 bytes give 64 digits.
    char pair[3];
    for (unsigned char byte : digest) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

void verifyDownload(const std::string& file, const UpdateManifest& manifest) {
    const std::optional<std::string> expected = normalisedDigest(manifest.sha256);
    if (!expected)
        fail(file, UpdaterError::invalidManifest());
    if (manifest.bytes && (*manifest.bytes < 1 || *manifest.bytes > maxUpdateBytes))
        fail(file, UpdaterError::invalidManifest());
    const std::optional<FileDigest> read = digestFile(file);
    if (!read)
        fail(file, UpdaterError::invalidBundle("unreadable-archive"));
    // Needed apart from the manifest's size, which may be absent; the error then names the cap as
    // the expected count.
    if (read->bytes < 1 || read->bytes > maxUpdateBytes)
        fail(file, UpdaterError::byteCount(manifest.bytes.value_or(maxUpdateBytes), read->bytes));
    if (manifest.bytes && *manifest.bytes != read->bytes)
        fail(file, UpdaterError::byteCount(*manifest.bytes, read->bytes));
    if (read->sha256 != *expected)
        fail(file, UpdaterError::sha256(*expected, read->sha256));
}

} // namespace nokto
