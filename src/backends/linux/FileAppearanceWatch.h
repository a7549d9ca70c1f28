#pragma once

#include <string>

namespace nokto {

// Tells when a file appears at a path without looking for it again and again: an inotify descriptor that
// turns readable when the file's folder gains an entry or, while that folder is missing, when the nearest
// folder on the way that exists does. The owner polls `descriptor()` in its own loop and calls `take()` when
// it is readable. A server's socket is the case in mind: a server that starts, or starts again, makes it
// anew.
class FileAppearanceWatch {
public:
    // `path` absolute; anything else is not watched.
    explicit FileAppearanceWatch(std::string path);
    ~FileAppearanceWatch();
    FileAppearanceWatch(const FileAppearanceWatch&) = delete;
    FileAppearanceWatch& operator=(const FileAppearanceWatch&) = delete;

    // False when nothing is watched: a relative path, or inotify refused.
    bool watching() const { return m_watch >= 0; }
    // Readable when something may have changed; -1 when nothing is watched.
    int descriptor() const { return m_descriptor; }

    // Reads what came. True when the file was made or moved in and is there now; an entry of another name
    // only empties the descriptor. A folder on the way that came moves the watch down to it.
    bool take();

private:
    bool arm();
    bool relevant(int mask, const char* name) const;

    std::string m_path;
    int m_descriptor = -1;
    int m_watch = -1;
    std::string m_awaited; // the entry of the watched folder on the way to the file
};

} // namespace nokto
