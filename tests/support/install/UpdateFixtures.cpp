/*
 * Builds the material for update tests on the real file system: install trees, signatures,
 * archives and digests, plus readers that show what is on disk. The usual path is
 * writeFixtureTree, signTree, then writeTreeArchive, and the order matters: the signature covers
 * the tree as it stands at that moment, and the archive packs whatever is there. writeArchive
 * takes hand-made entries instead, so a test can pack links, FIFOs or large files without making
 * them on disk. Signing uses OpenSSL with Ed25519 keys, packing uses libarchive.
 */
#include "support/install/UpdateFixtures.h"

#include "install/TreeSignature.h"

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace nokto::testing {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
    // mkdtemp replaces the six X characters in place, so this must be a writable string;
    // afterwards it holds the real name.
    std::string pattern = (fs::temp_directory_path() / "nokto-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

ScratchFolder::~ScratchFolder() {
    // File system errors land here instead of being thrown, since an exception leaving a
    // destructor would end the program. The loop opens each folder before increment steps into it,
    // which is what lets the walk reach the contents.
    std::error_code ignored;
    // Folders a test made read-only are opened up again so they can go.
    for (auto it = fs::recursive_directory_iterator(m_path, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_path, ignored);
}

void writeFile(const std::string& path, const std::string& bytes, unsigned mode) {
    fs::create_directories(fs::path(path).parent_path());
    // The stream is a temporary that closes at the end of this statement, so the bytes are written
    // before chmod runs. Setting the mode last makes it exact whatever the umask, and lets a new
    // file end up read-only.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    chmod(path.c_str(), mode);
}

std::string readFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string, so callers cannot tell it from an
    // empty file.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFixtureTree(const std::string& tree, const FixtureRelease& release) {
    fs::create_directories(tree + "/bin");
    fs::create_directories(tree + "/share/applications");
    chmod(tree.c_str(), 0755);
    writeFile(tree + "/bin/nokto", release.program, 0755);
    writeFile(tree + "/share/applications/nokto.desktop", "[Desktop Entry]\nName=Nokto\nExec=nokto %u\n");
    // The fields go in unescaped, so they must hold no quotes or backslashes. The build is a JSON
    // string here: the defaults give "version":"2.0.0","build":"50".
    writeFile(tree + "/app-info.json", "{\"id\":\"" + release.id + "\",\"version\":\"" + release.version +
                                           "\",\"build\":\"" + release.build + "\",\"executable\":\"nokto\"}");
}

std::string testMakerKeyPath() {
#ifdef NOKTO_TEST_UPDATE_KEY
    return NOKTO_TEST_UPDATE_KEY;
#else
    return {};
#endif
}

std::string unpinnedKeyPath() {
    // The static initializer runs once per process, so later calls return the same key. The
    // process id in the name keeps test programs running side by side apart.
    static const std::string path = [] {
        const std::string file = (fs::temp_directory_path() / ("nokto-unpinned-" + std::to_string(getpid()) + ".pem")).string();
        std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                     EVP_PKEY_CTX_free);
        EVP_PKEY* key = nullptr;
        EVP_PKEY_keygen_init(context.get());
        EVP_PKEY_keygen(context.get(), &key);
        FILE* out = std::fopen(file.c_str(), "w");
        PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(out);
        EVP_PKEY_free(key);
        // atexit takes a plain function, so the lambda cannot capture the name and works it out
        // again. A forked child that exits normally gets a name with its own process id and leaves
        // the parent's file alone.
        std::atexit([] { std::remove((fs::temp_directory_path() / ("nokto-unpinned-" + std::to_string(getpid()) + ".pem")).c_str()); });
        return file;
    }();
    return path;
}

void signTree(const std::string& tree, const std::string& keyPath) {
    FILE* in = std::fopen(keyPath.c_str(), "r");
    if (!in)
        throw std::runtime_error("no key at " + keyPath);
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(PEM_read_PrivateKey(in, nullptr, nullptr, nullptr), EVP_PKEY_free);
    std::fclose(in);
    // The list is taken before signature.json is written below; a file changed after this call no
    // longer matches what was signed.
    const auto list = fileListOf(tree);
    if (!key || !list)
        throw std::runtime_error("cannot sign " + tree);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so no digest is named and the whole list is signed in one
    // call. Its signatures are 64 bytes and its public keys 32, hence the buffer sizes.
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get());
    unsigned char signature[64];
    size_t signatureLength = sizeof signature;
    EVP_DigestSign(context.get(), signature, &signatureLength, reinterpret_cast<const unsigned char*>(list->data()),
                   list->size());
    unsigned char publicKey[32];
    size_t publicLength = sizeof publicKey;
    // The public key is derived from the signing key, so the file names the key really used,
    // pinned or not.
    EVP_PKEY_get_raw_public_key(key.get(), publicKey, &publicLength);
    const SignedFileList signedList{*list, hexOf(std::string(reinterpret_cast<char*>(publicKey), publicLength)),
                                    hexOf(std::string(reinterpret_cast<char*>(signature), signatureLength))};
    writeFile(tree + "/" + signatureFileName, encodeSignedFileList(signedList));
}

namespace {

void addEntry(archive* out, const ArchiveEntry& e) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.c_str());
    archive_entry_set_perm(entry, e.mode);
    // Only a file entry has a body. For links the content is the target, which goes into the
    // header, so the copy is cleared to keep it from being written as data too.
    std::string data = e.content;
    switch (e.kind) {
    case ArchiveEntry::Kind::file:
        archive_entry_set_filetype(entry, AE_IFREG);
        if (e.zeroBytes)
            data.assign(static_cast<size_t>(*e.zeroBytes), '\0');
        archive_entry_set_size(entry, static_cast<la_int64_t>(data.size()));
        break;
    case ArchiveEntry::Kind::folder:
        archive_entry_set_filetype(entry, AE_IFDIR);
        break;
    case ArchiveEntry::Kind::symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.content.c_str());
        data.clear();
        break;
    case ArchiveEntry::Kind::hardlink:
        // A hard link has no file type of its own: it is a regular entry with a link target set.
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, e.content.c_str());
        data.clear();
        break;
    case ArchiveEntry::Kind::fifo:
        archive_entry_set_filetype(entry, AE_IFIFO);
        data.clear();
        break;
    }
    archive_write_header(out, entry);
    if (!data.empty())
        archive_write_data(out, data.data(), data.size());
    archive_entry_free(entry);
}

std::vector<ArchiveEntry> entriesOfTree(const std::string& tree, const std::string& prefix) {
    std::vector<ArchiveEntry> entries{{ArchiveEntry::Kind::folder, prefix, {}, 0755}};
    std::vector<fs::path> items;
    for (const auto& item : fs::recursive_directory_iterator(tree))
        items.push_back(item.path());
    // Directory order is unspecified, so sorting gives a repeatable archive. Paths compare part by
    // part, which puts a folder before its contents: "bin" comes before "bin/nokto".
    std::sort(items.begin(), items.end());
    for (const fs::path& item : items) {
        struct stat info {};
        // lstat describes a link itself rather than its target, so links are packed as links.
        lstat(item.c_str(), &info);
        // With prefix "Nokto", the item bin/nokto inside the tree becomes "Nokto/bin/nokto".
        const std::string path = prefix + "/" + item.lexically_relative(tree).string();
        const unsigned mode = info.st_mode & 07777;
        if (S_ISLNK(info.st_mode))
            entries.push_back({ArchiveEntry::Kind::symlink, path, fs::read_symlink(item).string(), 0777});
        else if (S_ISDIR(info.st_mode))
            entries.push_back({ArchiveEntry::Kind::folder, path, {}, mode});
        else
            entries.push_back({ArchiveEntry::Kind::file, path, readFile(item.string()), mode});
    }
    return entries;
}

} // namespace

void writeArchive(const std::string& path, const std::vector<ArchiveEntry>& entries) {
    archive* out = archive_write_new();
    // Filter and format must be chosen before the archive is opened. Entries are written in the
    // order given, so a test controls which comes first.
    archive_write_add_filter_gzip(out);
    archive_write_set_format_pax_restricted(out);
    archive_write_open_filename(out, path.c_str());
    for (const ArchiveEntry& entry : entries)
        addEntry(out, entry);
    archive_write_close(out);
    archive_write_free(out);
}

void writeTreeArchive(const std::string& archivePath, const std::string& tree, const std::string& prefix) {
    writeArchive(archivePath, entriesOfTree(tree, prefix));
}

std::string sha256OfText(const std::string& bytes) {
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    return hexOf(std::string(reinterpret_cast<char*>(digest), 32));
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty range instead of an
    // exception.
    for (const auto& item : fs::directory_iterator(folder, error))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace nokto::testing

namespace nokto::testing {

std::map<std::string, std::string> snapshotOf(const std::string& path) {
    std::map<std::string, std::string> items;
    // Links are tested first and never followed. Modes are not recorded, so a chmod alone leaves
    // two snapshots equal.
    auto record = [&items](const fs::path& item, const std::string& relative) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(item, error);
        if (fs::is_symlink(status))
            items[relative] = "<link>" + fs::read_symlink(item, error).string();
        else if (fs::is_directory(status))
            items[relative] = "<dir>";
        else if (fs::exists(status))
            items[relative] = readFile(item.string());
    };
    record(path, "");
    std::error_code error;
    // A file, a link or a missing path ends here; a link to a folder is thus one "<link>" item and
    // its target is not walked.
    if (!fs::is_directory(fs::symlink_status(path, error)))
        return items;
    // An error in the walk itself ends it with the items found so far, while record keeps its own
    // error code, so one bad item does not stop the rest.
    for (auto it = fs::recursive_directory_iterator(path, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        record(it->path(), it->path().lexically_relative(path).string());
    return items;
}

} // namespace nokto::testing
