#pragma once

#include "install/FolderHold.h"
#include "install/MadeFolders.h"
#include "install/MoveResult.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nokto {

// Puts a copy of the running program's tree at its destination in steps that can each be undone: the copy
// is made inside a private staging folder beside the destination, whatever stood at the destination is
// set aside into the same folder, and only then is the copy moved into place. The staging folder is also
// the handoff folder the moved copy reads. One object per attempt; it lives on for the handoff, whose
// failure rolls it back.
class MoveInstallation {
public:
    enum class Step { create, copy, preserve, install, withdraw, restore, cleanup };

    // What stopped the move: the first error, the rollback's error when that failed too, and the folder.
    struct Failure {
        MoveError original;
        std::optional<MoveError> recovery;
        std::string directory;
        // The original's description; with a recovery error, both and the folder that keeps the files.
        MoveError asError() const;
    };

    // Told before every step; an error fails the move at that step. The program passes one that does
    // nothing; tests make a chosen step fail.
    using BeforeStep = std::function<std::optional<MoveError>(Step)>;

    // `directoryName` is the staging folder's name (".oled-move-" and a UUID), created beside `destination`
    // and recorded in `made`.
    MoveInstallation(const std::string& source, const std::string& destination, const std::string& directoryName,
                     BeforeStep before = {}, MadeFolders made = {});

    std::optional<Failure> run();
    // Undoes what the flags say was done; the first error stops it and leaves the flags describing what is
    // left, so a later rollback goes on from there.
    std::optional<MoveError> rollback();

    const std::string& source() const { return m_source; }
    const std::string& destination() const { return m_destination; }
    const std::string& directory() const { return m_directory; }
    bool preserved() const { return m_preserved; }
    bool installed() const { return m_installed; }

    static constexpr const char* replacementName = "replacement.app";
    static constexpr const char* previousName = "previous.app";

private:
    std::optional<MoveError> stage();
    std::optional<MoveError> createDirectory();
    std::optional<MoveError> before(Step step) const;

    std::string m_source;
    std::string m_destination;
    std::string m_directory;
    BeforeStep m_before;
    MadeFolders m_made;
    // Held while this attempt lives, so no other copy's start-up clean-up takes the folder meanwhile.
    std::unique_ptr<FolderHold> m_hold;
    bool m_preserved = false;
    bool m_installed = false;
};

// Removes a handoff folder: the copy this move made, the handoff's own files and the folder's mark, then the
// folder and its record in `made`. Anything else in it (the previous copy, a file of the user's) stays, and
// the folder with it; the error says so.
std::optional<MoveError> removeHandoffFolder(const std::string& directory, const MadeFolders& made);

// Makes the fresh copy writable by its owner, entry by entry, never through a link; failures are ignored
// (a read-only entry only makes a later update replace it the slower way).
void prepareMovedCopy(const std::string& tree);

} // namespace nokto
