#include "backends/linux/FileAppearanceWatch.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nokto {

namespace {

constexpr std::uint32_t entryCame = IN_CREATE | IN_MOVED_TO;
// The watched folder itself went: the watch moves up to the nearest folder that is still there.
constexpr std::uint32_t folderWent = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

bool folderAt(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool anythingAt(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace

FileAppearanceWatch::FileAppearanceWatch(std::string path) : m_path(std::move(path)) {
    if (m_path.empty() || m_path.front() != '/')
        return;
    m_descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_descriptor >= 0 && !arm()) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

FileAppearanceWatch::~FileAppearanceWatch() {
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

// Watches the deepest folder on the way to the file that exists, for the next entry on the way.
bool FileAppearanceWatch::arm() {
    std::filesystem::path entry = std::filesystem::path(m_path).lexically_normal();
    std::filesystem::path folder = entry.parent_path();
    while (!folderAt(folder.string()) && folder.has_relative_path()) {
        entry = folder;
        folder = folder.parent_path();
    }
    // The same folder keeps its watch; another's replaces it.
    const int watch = ::inotify_add_watch(m_descriptor, folder.c_str(),
                                          entryCame | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (m_watch >= 0 && m_watch != watch)
        ::inotify_rm_watch(m_descriptor, m_watch);
    m_watch = watch;
    m_awaited = entry.filename().string();
    return m_watch >= 0;
}

bool FileAppearanceWatch::relevant(int mask, const char* name) const {
    if (mask & folderWent)
        return true;
    return (mask & entryCame) && name && m_awaited == name;
}

bool FileAppearanceWatch::take() {
    if (m_descriptor < 0)
        return false;
    alignas(inotify_event) std::array<char, 4096> buffer{};
    bool changed = false;
    for (;;) {
        const ssize_t length = ::read(m_descriptor, buffer.data(), buffer.size());
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            // A watch just replaced still reports its last events; only the current one's count. Events lost
            // to a full queue may have held the file's.
            if (event->mask & IN_Q_OVERFLOW)
                changed = true;
            else if (event->wd == m_watch)
                changed = changed || relevant(int(event->mask), event->len ? event->name : nullptr);
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    if (!changed)
        return false;
    // Armed again before looking: a file made meanwhile is either seen now or told by the new watch.
    if (!arm()) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
    return anythingAt(m_path);
}

} // namespace nokto
