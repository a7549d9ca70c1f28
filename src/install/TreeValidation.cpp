#include "install/TreeValidation.h"

#include "install/InstalledTree.h"
#include "install/TreeSignature.h"
#include "install/UpdaterError.h"

#include <filesystem>
#include <sys/stat.h>

namespace nokto {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void refuse(const std::string& code) { throw UpdaterError::invalidBundle(code); }

bool isFolderNotLink(const fs::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isAcceptedIdentifier(const std::string& id, const std::optional<std::string>& expected) {
    if (id == "local.umbrafold" || id == "com.tamsel.umbrafold")
        return true;
    return expected && !expected->empty() && id == *expected;
}

bool matchesRelease(const AppInfo& info, const UpdateManifest& manifest) {
    if (!info.version || *info.version != manifest.version || !info.build)
        return false;
    const auto build = parsedBuild(*info.build);
    return build && *build == manifest.build;
}

bool isSafeExecutableName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

bool isInside(const fs::path& path, const std::string& root) {
    const std::string text = path.string();
    const std::string prefix = root.back() == '/' ? root : root + "/";
    return text == root || text.rfind(prefix, 0) == 0;
}

// The signed list of a tree whose signature verifies under the key it names; none otherwise.
std::optional<SignedFileList> verifiedList(const std::string& tree) {
    auto list = readSignedFileList(tree);
    if (!list || !signatureVerifies(*list))
        return std::nullopt;
    return list;
}

// The tree matches its own signed list exactly, and the list's signature verifies.
void verifyTreeMatchesSignedList(const std::string& tree) {
    const auto list = verifiedList(tree);
    const auto onDisk = fileListOf(tree);
    if (!list || !onDisk || *onDisk != list->files)
        refuse("codesign-failed:1");
}

} // namespace

void rejectEscapingLinks(const std::string& tree) {
    std::error_code error;
    const fs::path root = fs::canonical(tree, error);
    if (error)
        refuse("bundle-enumerator-failed");
    fs::recursive_directory_iterator walk(tree, fs::directory_options::none, error);
    if (error)
        refuse("bundle-enumerator-failed");
    for (auto it = walk; it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error)
            refuse("bundle-enumerator-failed");
        const fs::path item = it->path();
        const std::string name = item.filename().string();
        struct stat info {};
        if (lstat(item.c_str(), &info) != 0)
            refuse("lstat-failed:" + name);
        if (!S_ISLNK(info.st_mode))
            continue;
        const fs::path target = fs::read_symlink(item, error);
        if (error || target.empty() || target.string().front() == '/')
            refuse("escaping-symlink:" + name);
        const fs::path parent = fs::canonical(item.parent_path(), error);
        if (error)
            refuse("escaping-symlink:" + name);
        const fs::path lexical = (parent / target).lexically_normal();
        const fs::path resolved = fs::weakly_canonical(lexical, error);
        if (error || !isInside(lexical, root.string()) || !isInside(resolved, root.string()))
            refuse("escaping-symlink:" + name);
    }
}

void verifyTreeSigner(const std::string& candidate, const std::optional<std::string>& reference) {
    const auto signedCandidate = verifiedList(candidate);
    if (!signedCandidate)
        refuse("codesign-info-missing");
    const bool candidateAdHoc = !isPinnedKey(signedCandidate->publicKeyHex);
    if (!reference) {
        // A copy that is not a dedicated tree has no signer to follow: the maker's pinned key suffices, and
        // the tree is only handed to the user, never swapped in.
        if (candidateAdHoc)
            refuse("adhoc-candidate-rejected");
        return;
    }
    const auto signedReference = verifiedList(*reference);
    if (!signedReference) {
        if (candidateAdHoc)
            refuse("adhoc-candidate-rejected");
        refuse(isFolderNotLink(*reference) ? "reference-signature-missing" : "reference-app-missing");
    }
    if (candidateAdHoc)
        refuse("adhoc-candidate-rejected");
    if (!isPinnedKey(signedReference->publicKeyHex))
        refuse("adhoc-reference-rejected");
    if (keyIdOf(signedCandidate->publicKeyHex) != keyIdOf(signedReference->publicKeyHex))
        refuse("team-id-mismatch");
    const auto info = readAppInfo(candidate);
    if (!info || (info->id != "local.umbrafold" && info->id != "com.tamsel.umbrafold"))
        refuse("signing-requirement-mismatch");
}

void validateTree(const std::string& tree, const std::optional<std::string>& expectedIdentifier,
                  const UpdateManifest* manifest, bool checkSignature, const std::optional<std::string>& reference) {
    if (!isFolderNotLink(tree))
        refuse("not-directory-or-symlink");
    const auto info = readAppInfo(tree);
    if (!info)
        refuse("missing-info-plist");
    if (manifest && !matchesRelease(*info, *manifest))
        refuse("release-mismatch");
    if (!isAcceptedIdentifier(info->id, expectedIdentifier))
        refuse("unexpected-bundle-id:" + info->id);
    const std::string executable = info->executable.value_or("nokto");
    if (!isSafeExecutableName(executable))
        refuse("invalid-executable-name");
    const fs::path bin = fs::path(tree) / "bin";
    if (!isFolderNotLink(bin))
        refuse("macos-not-directory");
    struct stat program {};
    const fs::path programPath = bin / executable;
    if (lstat(programPath.c_str(), &program) != 0 || !S_ISREG(program.st_mode) || (program.st_mode & S_IXUSR) == 0)
        refuse("missing-executable");
    rejectEscapingLinks(tree);
    if (!checkSignature)
        return;
    verifyTreeMatchesSignedList(tree);
    verifyTreeSigner(tree, reference);
}

} // namespace nokto
