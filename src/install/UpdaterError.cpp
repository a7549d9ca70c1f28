#include "install/UpdaterError.h"

namespace nokto {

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
UpdaterError UpdaterError::invalidManifest() { return UpdaterError{}; }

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

std::string UpdaterError::localizedDescription() const {
    return "The operation couldn't be completed. (Nokto.UpdaterError error " + std::to_string(static_cast<int>(kind)) +
           ".)";
}

} // namespace nokto
