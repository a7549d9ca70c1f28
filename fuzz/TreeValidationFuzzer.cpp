// An update's tree is unpacked from a download before it is checked. The fuzz input describes a small tree
// of folders, files and links (their targets chained through "..", "." and each other), made in a fresh
// temporary folder beside a sibling the links may try to reach. The validation must never crash, and a
// tree it accepts must hold no link that the kernel resolves to a place outside the tree.
#include "install/TreeValidation.h"
#include "install/UpdaterError.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <climits>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

void require(bool condition) {
    if (!condition)
        std::abort();
}

// Reads the input a byte at a time; past its end every byte is 0.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool more() const { return m_at < m_size; }
    std::uint8_t next() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

const char* const names[] = {"a", "b", "x", "y", "bin", "nokto", "app-info.json", "share"};
const char* const steps[] = {"..", ".", "a", "b", "x", "y", "bin", "outside", ""};

std::string pathFrom(Bytes& in) {
    std::string path;
    const int depth = 1 + in.next() % 3;
    for (int i = 0; i < depth; ++i)
        path += (i ? "/" : "") + std::string(names[in.next() % std::size(names)]);
    return path;
}

std::string targetFrom(Bytes& in) {
    const std::uint8_t head = in.next();
    std::string target = head % 11 == 0 ? "/" : "";
    const int count = 1 + head % 5;
    for (int i = 0; i < count; ++i)
        target += (i ? "/" : "") + std::string(steps[in.next() % std::size(steps)]);
    return target;
}

// Whether an entry can be made without going through a link made before: those may point anywhere on this
// machine, and making the tree must write nowhere but inside it. The entry itself must not be there yet.
bool madeInPlace(const fs::path& tree, const fs::path& relative) {
    fs::path at = tree;
    for (const fs::path& part : relative) {
        at /= part;
        std::error_code error;
        const fs::file_status status = fs::symlink_status(at, error);
        if (!fs::exists(status))
            return true;
        if (at == tree / relative || !fs::is_directory(status))
            return false;
    }
    return false;
}

void build(const std::string& tree, Bytes& in) {
    int entries = 0;
    while (in.more() && ++entries <= 24) {
        const std::uint8_t kind = in.next() % 4;
        const fs::path relative = pathFrom(in);
        const fs::path item = fs::path(tree) / relative;
        if (!madeInPlace(tree, relative)) {
            if (kind >= 2)
                targetFrom(in); // the input reads the same whether or not the entry is made
            continue;
        }
        std::error_code ignored;
        fs::create_directories(item.parent_path(), ignored);
        if (kind == 0) {
            fs::create_directory(item, ignored);
        } else if (kind == 1) {
            std::ofstream(item) << R"({"id":"local.umbrafold","executable":"nokto"})";
            fs::permissions(item, fs::perms::owner_all, ignored);
        } else {
            fs::create_symlink(targetFrom(in), item, ignored);
        }
    }
}

// Every link below the tree that resolves at all resolves inside it.
void requireLinksResolveInside(const std::string& tree) {
    const fs::path root = fs::canonical(tree);
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (!it->is_symlink(error))
            continue;
        char resolved[PATH_MAX];
        if (!::realpath(it->path().c_str(), resolved))
            continue;
        const std::string text = resolved;
        require(text == root.string() || text.rfind(root.string() + "/", 0) == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    char pattern[] = "/tmp/nokto-tree-fuzz-XXXXXX";
    if (!::mkdtemp(pattern))
        return 0;
    const std::string scratch = pattern;
    const std::string tree = scratch + "/tree";
    fs::create_directories(scratch + "/outside");
    fs::create_directory(tree);
    Bytes in(data, size);
    build(tree, in);

    bool accepted = true;
    try {
        nokto::rejectEscapingLinks(tree);
    } catch (const nokto::UpdaterError&) {
        accepted = false;
    }
    if (accepted)
        requireLinksResolveInside(tree);
    try {
        nokto::validateTree(tree, std::nullopt, nullptr, false, std::nullopt);
    } catch (const nokto::UpdaterError&) {
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return 0;
}
