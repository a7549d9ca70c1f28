/*
 * Describes what went wrong in an update as one value: a kind plus the sizes, digests or code that
 * belong to it. The factories fill only the fields their kind uses, and the three text methods
 * switch on the kind to read those same fields. A new kind therefore needs a case in each of them.
 */
#include "install/UpdaterError.h"

namespace nokto {

// Callers that only know a cap was passed give cap + 1 as the actual size, so the pair shows a
// direction and not always a measured size.
UpdaterError UpdaterError::byteCount(std::int64_t expected, std::int64_t actual) {
    UpdaterError e;
    e.kind = Kind::byteCountMismatch;
    e.expected = expected;
    e.actual = actual;
    return e;
}

UpdaterError UpdaterError::sha256(std::string expected, std::string actual) {
    UpdaterError e;
    e.kind = Kind::sha256Mismatch;
    e.expectedText = std::move(expected);
    e.actualText = std::move(actual);
    return e;
}

namespace {
UpdaterError withCode(UpdaterError::Kind kind, std::string code) {
    UpdaterError e;
    e.kind = kind;
    e.code = std::move(code);
    return e;
}
} // namespace

UpdaterError UpdaterError::invalidBundle(std::string code) { return withCode(Kind::invalidBundle, std::move(code)); }
UpdaterError UpdaterError::copyFailed(std::string code) { return withCode(Kind::copyFailed, std::move(code)); }
UpdaterError UpdaterError::swapFailed(std::string code) { return withCode(Kind::swapFailed, std::move(code)); }
// Relies on a default-constructed error having this kind.
UpdaterError UpdaterError::invalidManifest() { return UpdaterError{}; }

// Gives the raw values, which the updater logs when a preparation fails.
std::string UpdaterError::describe() const {
    switch (kind) {
    case Kind::byteCountMismatch:
        return "byteCountMismatch(expected: " + std::to_string(expected) + ", actual: " + std::to_string(actual) + ")";
    case Kind::sha256Mismatch:
        return "sha256Mismatch(expected: \"" + expectedText + "\", actual: \"" + actualText + "\")";
    case Kind::invalidBundle:
        return "invalidBundle(\"" + code + "\")";
    case Kind::copyFailed:
        return "copyFailed(\"" + code + "\")";
    case Kind::swapFailed:
        return "swapFailed(\"" + code + "\")";
    case Kind::invalidManifest:
        return "invalidManifest";
    }
    return "invalidManifest";
}

std::string UpdaterError::shortCode() const {
    switch (kind) {
    case Kind::byteCountMismatch:
        // Expects two different sizes: 1,001 against 1,000 is exceeded, 990 is short, and equal
        // sizes would also read as short.
        return actual > expected ? "byte-count-exceeded" : "byte-count-short";
    case Kind::sha256Mismatch:
        return "sha256-mismatch";
    case Kind::invalidManifest:
        return "invalid-manifest";
    case Kind::invalidBundle:
    case Kind::copyFailed:
    case Kind::swapFailed:
        // These kinds share one field, so the code given to the factory comes back unchanged.
        return code;
    }
    return code;
}

std::string UpdaterError::localizedDescription() const {
    std::string sentence;
    switch (kind) {
    case Kind::byteCountMismatch:
        sentence = std::string("The download was ") + (actual > expected ? "larger" : "smaller") +
                   " than the expected " + std::to_string(expected) + " bytes.";
        break;
    case Kind::sha256Mismatch:
        sentence = "The download's SHA-256 digest did not match the update's.";
        break;
    case Kind::invalidBundle:
        sentence = "The update is not a valid Nokto release.";
        break;
    case Kind::copyFailed:
        sentence = "The update's files could not be written.";
        break;
    case Kind::swapFailed:
        sentence = "The installed copy could not be replaced.";
        break;
    case Kind::invalidManifest:
        sentence = "The update's description is not valid.";
        break;
    }
    // For a cap of 65,536 bytes this gives "The download was larger than the expected 65536 bytes.
    // (byte-count-exceeded)".
    return sentence + " (" + shortCode() + ")";
}

} // namespace nokto
