#include "install/TreeValidation.h"

#include "install/InstalledTree.h"
#include "install/TreeSignature.h"
#include "install/UpdaterError.h"

#include <filesystem>
#include <vector>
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
    if (isProductIdentifier(id))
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

// Resolves a link's target the way the kernel walks a path, one component at a time from the link's folder,
// following every link met on the way, and says whether the walk ever climbs above the tree's root. Folders
// are tracked as their components below the root; a missing component is taken as written.
class LinkWalk {
public:
    explicit LinkWalk(std::string root) : m_root(std::move(root)) {}

    bool staysInside(std::vector<std::string> folder, const std::string& target) {
        m_expansions = 0;
        return follow(folder, target);
    }

private:
    static constexpr int maxExpansions = 40;

    bool follow(std::vector<std::string>& at, const std::string& target) {
        if (target.empty() || target.front() == '/' || ++m_expansions > maxExpansions)
            return false;
        std::size_t start = 0;
        while (start <= target.size()) {
            const std::size_t slash = std::min(target.find('/', start), target.size());
            const std::string piece = target.substr(start, slash - start);
            start = slash + 1;
            if (piece.empty() || piece == ".")
                continue;
            if (piece == "..") {
                if (at.empty())
                    return false;
                at.pop_back();
                continue;
            }
            at.push_back(piece);
            const std::optional<std::string> next = linkTargetAt(at);
            if (!next)
                continue;
            at.pop_back();
            if (!follow(at, *next))
                return false;
        }
        return true;
    }

    // The target of the item at these components when it is a link; an unreadable link leads nowhere safe.
    std::optional<std::string> linkTargetAt(const std::vector<std::string>& components) const {
        std::string path = m_root;
        for (const std::string& component : components)
            path += "/" + component;
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return std::nullopt;
        std::error_code error;
        const fs::path target = fs::read_symlink(path, error);
        return error ? std::string("/") : target.string();
    }

    std::string m_root;
    int m_expansions = 0;
};

std::vector<std::string> componentsOf(const fs::path& relative) {
    std::vector<std::string> components;
    for (const fs::path& piece : relative)
        if (!piece.empty() && piece != ".")
            components.push_back(piece.string());
    return components;
}

} // namespace

// Every link is resolved step by step inside the tree, so a chain of links that each look harmless (x/y ->
// .., z -> x/y/../..) is caught where reading each target as text is not.
void rejectEscapingLinks(const std::string& tree) {
    std::error_code error;
    const fs::path root = fs::canonical(tree, error);
    if (error)
        refuse("bundle-enumerator-failed");
    fs::recursive_directory_iterator walk(root, fs::directory_options::none, error);
    if (error)
        refuse("bundle-enumerator-failed");
    LinkWalk links(root.string());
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
        if (error || !links.staysInside(componentsOf(item.parent_path().lexically_relative(root)), target.string()))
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
    if (!info || !isProductIdentifier(info->id))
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
