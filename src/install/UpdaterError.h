#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace nokto {

// The error of every stage of the updater. It carries no text for the user: the stage that fails picks the
// text; log lines use `describe`.
struct UpdaterError : std::exception {
    enum class Kind { byteCountMismatch, sha256Mismatch, invalidBundle, copyFailed, swapFailed, invalidManifest };

    Kind kind = Kind::invalidManifest;
    std::int64_t expected = 0; // byteCountMismatch
    std::int64_t actual = 0;
    std::string expectedText;  // sha256Mismatch
    std::string actualText;
    std::string code;          // invalidBundle, copyFailed, swapFailed

    static UpdaterError byteCount(std::int64_t expected, std::int64_t actual);
    static UpdaterError sha256(std::string expected, std::string actual);
    static UpdaterError invalidBundle(std::string code);
    static UpdaterError copyFailed(std::string code);
    static UpdaterError swapFailed(std::string code);
    static UpdaterError invalidManifest();

    // The plain form for log lines: invalidBundle("missing-executable"),
    // byteCountMismatch(expected: 65536, actual: 65537), invalidManifest.
    std::string describe() const;
    // A sentence saying what went wrong, followed by its short code in parentheses, for "check failed (...)"
    // and transfer reasons: "The download was larger than the expected 65536 bytes. (byte-count-exceeded)".
    std::string localizedDescription() const;
    // The short code: "byte-count-exceeded", "byte-count-short", "sha256-mismatch", "invalid-manifest", or
    // the stage's own code.
    std::string shortCode() const;
    const char* what() const noexcept override { return "updater error"; }

    friend bool operator==(const UpdaterError& a, const UpdaterError& b) {
        return a.kind == b.kind && a.expected == b.expected && a.actual == b.actual &&
               a.expectedText == b.expectedText && a.actualText == b.actualText && a.code == b.code;
    }
};

} // namespace nokto
