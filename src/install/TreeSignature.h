#pragma once

#include <optional>
#include <string>

namespace nokto {

// The maker's signature of an install tree: "signature.json" at its top holds the tree's file list (every
// folder, file and link below the top but the signature file itself, one a line, sorted by path), the
// Ed25519 public key that signed it, and the signature over the list's exact bytes.
//   dir <TAB> mode <TAB> path
//   file <TAB> mode <TAB> sha256 <TAB> path
//   link <TAB> target <TAB> path
struct SignedFileList {
    std::string files;
    std::string publicKeyHex;
    std::string signatureHex;
};

inline constexpr const char* signatureFileName = "signature.json";

// The list as the tree on disk gives it; none when an entry cannot be read, is of another kind (device,
// FIFO, socket) or has a tab or a line break in its name.
std::optional<std::string> fileListOf(const std::string& tree);

std::optional<SignedFileList> readSignedFileList(const std::string& tree);
std::string encodeSignedFileList(const SignedFileList& list);

// Whether the signature verifies under the public key the list names.
bool signatureVerifies(const SignedFileList& list);

// The signer's identity: the first ten upper-case hexadecimal digits of the SHA-256 of the raw public key.
std::string keyIdOf(const std::string& publicKeyHex);

// Whether the key is one the program trusts (pinned in the build).
bool isPinnedKey(const std::string& publicKeyHex);

// Hexadecimal text to bytes; none when it is not an even count of hexadecimal digits.
std::optional<std::string> bytesOfHex(const std::string& hex);
std::string hexOf(const std::string& bytes);

} // namespace nokto
