/*
 * Describes an install tree as text, reads and writes the signed form of that text, and checks its
 * Ed25519 signature. fileListOf builds the list from the disk, while readSignedFileList loads the
 * stored one without judging it; signatureVerifies then tests the loaded text byte for byte, so
 * its format and order must stay stable. keyIdOf and isPinnedKey answer questions about the key
 * alone and are separate from that test. Keys and signatures travel as hexadecimal text and pass
 * through bytesOfHex before the crypto library sees them.
 */
#include "install/TreeSignature.h"

#include "common/CryptoLibrary.h"
#include "install/DownloadVerification.h"
#include "install/UpdateBuildSettings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace nokto {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t maxSignatureFileBytes = 8 * 1024 * 1024;

// The mask drops the file type but keeps the set-id and sticky bits: 0100755 gives "0755" and
// 0104755 gives "4755".
std::string octalMode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::optional<std::string> lineFor(const fs::path& item, const std::string& relative) {
    // lstat describes a link as a link; stat would list what it points to, perhaps something
    // outside the tree.
    struct stat info {};
    if (lstat(item.c_str(), &info) != 0)
        return std::nullopt;
    if (S_ISDIR(info.st_mode))
        return "dir\t" + octalMode(info.st_mode) + "\t" + relative;
    if (S_ISLNK(info.st_mode)) {
        std::error_code error;
        const fs::path target = fs::read_symlink(item, error);
        if (error)
            return std::nullopt;
        return "link\t" + target.string() + "\t" + relative;
    }
    if (!S_ISREG(info.st_mode))
        return std::nullopt;
    const auto digest = sha256OfFile(item.string());
    if (!digest)
        return std::nullopt;
    return "file\t" + octalMode(info.st_mode) + "\t" + *digest + "\t" + relative;
}

} // namespace

std::optional<std::string> fileListOf(const std::string& tree) {
    std::error_code error;
    fs::recursive_directory_iterator walk(tree, fs::directory_options::none, error);
    if (error)
        return std::nullopt;
    std::vector<std::pair<std::string, std::string>> lines;
    // The walk does not enter linked folders. Any failure gives up the whole list, because a
    // partial one would describe a different tree.
    for (auto it = walk; it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error)
            return std::nullopt;
        const std::string relative = fs::path(it->path()).lexically_relative(tree).string();
        if (relative == signatureFileName)
            continue;
        // Tabs separate the fields and line breaks end the entries, so a name holding one could be
        // read back as a different entry.
        if (relative.find_first_of("\t\n\r") != std::string::npos)
            return std::nullopt;
        const auto line = lineFor(it->path(), relative);
        if (!line)
            return std::nullopt;
        lines.emplace_back(relative, *line);
    }
    // An increment that fails sets the iterator to the end, which leaves the loop before the check
    // inside it can run.
    if (error)
        return std::nullopt;
    // Directory order varies between file systems, and the signature covers exact bytes. The path
    // comes first in each pair, so entries sort by path and not by their "dir", "file" or "link"
    // prefix.
    std::sort(lines.begin(), lines.end());
    std::string list;
    for (const auto& [path, line] : lines)
        list += line + "\n";
    return list;
}

std::optional<SignedFileList> readSignedFileList(const std::string& tree) {
    const fs::path file = fs::path(tree) / signatureFileName;
    struct stat info {};
    // A link in place of the file is refused, and the size is checked before the text is read into
    // memory.
    if (lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uintmax_t>(info.st_size) > maxSignatureFileBytes)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, broken JSON gives a discarded value, which is not an object and
    // so falls out at the next check.
    const nlohmann::json json = nlohmann::json::parse(text.str(), nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    const auto files = json.find("files");
    const auto key = json.find("publicKey");
    const auto signature = json.find("signature");
    if (files == json.end() || key == json.end() || signature == json.end() || !files->is_string() ||
        !key->is_string() || !signature->is_string())
        return std::nullopt;
    return SignedFileList{files->get<std::string>(), key->get<std::string>(), signature->get<std::string>()};
}

std::string encodeSignedFileList(const SignedFileList& list) {
    return nlohmann::json{{"files", list.files}, {"publicKey", list.publicKeyHex}, {"signature", list.signatureHex}}
        .dump(2);
}

bool signatureVerifies(const SignedFileList& list) {
    const auto key = bytesOfHex(list.publicKeyHex);
    const auto signature = bytesOfHex(list.signatureHex);
    // A raw Ed25519 public key is 32 bytes and a signature 64, so the hexadecimal texts must have
    // 64 and 128 digits.
    if (!key || key->size() != 32 || !signature || signature->size() != 64)
        return false;
    // Without the library nothing can be shown to be signed, so nothing is.
    const CryptoLibrary* const crypto = CryptoLibrary::get();
    if (!crypto)
        return false;
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> publicKey(
        crypto->newRawPublicKey(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key->data()),
                                    key->size()),
        crypto->publicKeyFree);
    if (!publicKey)
        return false;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(crypto->mdContextNew(), crypto->mdContextFree);
    // The digest argument is null because Ed25519 does its own hashing; the message is then passed
    // whole in a single call.
    if (crypto->digestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1)
        return false;
    // Only 1 means verified. Failures may be 0 or negative, so treating the result as a boolean
    // would accept some errors.
    return crypto->digestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature->data()),
                                signature->size(), reinterpret_cast<const unsigned char*>(list.files.data()),
                                list.files.size()) == 1;
}

// Ten digits cover the first five bytes of the digest. The answer is empty when the text is not
// hexadecimal or the library cannot be had.
std::string keyIdOf(const std::string& publicKeyHex) {
    const auto key = bytesOfHex(publicKeyHex);
    const CryptoLibrary* const crypto = CryptoLibrary::get();
    if (!key || !crypto)
        return {};
    unsigned char digest[32];
    unsigned int length = 0;
    crypto->digest(key->data(), key->size(), digest, &length, crypto->sha256(), nullptr);
    std::string id = sha256Hex(digest).substr(0, 10);
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return id;
}

// Only the argument is lowered, so the comma-separated pinned keys must be in lower case and
// without spaces. Empty items are skipped, which keeps an empty key from matching a stray comma.
bool isPinnedKey(const std::string& publicKeyHex) {
    std::string lower = publicKeyHex;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::stringstream pinned(UpdateBuildSettings::pinnedPublicKeys());
    std::string key;
    while (std::getline(pinned, key, ','))
        if (!key.empty() && key == lower)
            return true;
    return false;
}

std::optional<std::string> bytesOfHex(const std::string& hex) {
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        // Both digits are checked first because stoi would accept a sign or a space, as in "+1",
        // and throws on text with no number. "0aFF" becomes the bytes 10 and 255; empty text gives
        // empty bytes, not none.
        if (!std::isxdigit(static_cast<unsigned char>(hex[i])) || !std::isxdigit(static_cast<unsigned char>(hex[i + 1])))
            return std::nullopt;
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::string hexOf(const std::string& bytes) {
    std::string text;
    char pair[3];
    // Taking each byte as unsigned keeps 255 as "ff"; a negative char would be widened and print
    // as "ffffffff".
    for (unsigned char byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

} // namespace nokto
