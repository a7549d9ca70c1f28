#pragma once

#include <string>

namespace nokto {

// A folder of ours that this process is working in: it holds a shared lock on the open folder for as long
// as the hold lives, and the system lets the lock go when the process ends, however it ends. The start-up
// clean-up leaves a held folder alone, so a copy on another display never takes a download, a stage or a
// move that is still under way.
class FolderHold {
public:
    explicit FolderHold(const std::string& folder);
    ~FolderHold();
    FolderHold(const FolderHold&) = delete;
    FolderHold& operator=(const FolderHold&) = delete;

    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Whether a live process holds the folder; false when nothing holds it or it cannot be opened as a folder.
bool isFolderHeld(const std::string& folder);

} // namespace nokto
