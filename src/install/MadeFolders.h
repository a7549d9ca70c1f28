#pragma once

#include <string>
#include <vector>

namespace nokto {

// The folders this program makes for its own work (an update's work folder and stage, a move's handoff
// folder), recorded so that the start-up clean-up takes only those: a record in the state folder, written
// before the folder is made, and a mark inside the folder holding the record's token. A folder of the same
// name that anyone else made has neither. Without a state folder nothing is recorded.
class MadeFolders {
public:
    struct Record {
        std::string folder;
        std::string token;
    };

    MadeFolders() = default;
    // `stateFolder` is the program's own ("…/local.umbrafold"); the records live in a folder inside it.
    explicit MadeFolders(const std::string& stateFolder);

    // Before `folder` is made: its record, and the token its mark must hold; empty when it could not be
    // written (the work goes on, only a later start's clean-up will not take the folder).
    std::string record(const std::string& folder) const;
    // Once `folder` is made by this process: the mark inside it.
    void mark(const std::string& folder, const std::string& token) const;
    // `folder` is gone, or left to its owner: its record goes.
    void forget(const std::string& folder) const;
    // Takes the mark out of `folder`, so that an empty folder can be removed.
    static void removeMark(const std::string& folder);

    // Every readable record; a record that cannot be read is removed.
    std::vector<Record> records() const;
    // Whether the mark in the open folder `folderFd` holds `token`.
    static bool markHolds(int folderFd, const std::string& token);

    static constexpr const char* markName = ".nokto-made";

private:
    std::string recordName(const std::string& folder) const;

    std::string m_recordFolder;
};

} // namespace nokto
