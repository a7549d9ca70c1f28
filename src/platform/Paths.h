#pragma once

#include <string>
#include <vector>

namespace nokto {

// The folders the program reads and writes. Every path is absolute and has no trailing slash.
class Paths {
public:
    virtual ~Paths() = default;
    virtual std::string home() const = 0;
    virtual std::string caches() const = 0;       // instance lock, caches
    virtual std::string logs() const = 0;         // log, flight record, state snapshot
    virtual std::string config() const = 0;       // the defaults store
    virtual std::string temporary() const = 0;
    virtual std::string applications() const = 0; // where installed programs live
    // The system's and the user's folders for whole program trees (the move offers one of them), and the
    // folder of the entries started at login.
    virtual std::string systemApplications() const { return "/opt"; }
    virtual std::string homeApplications() const { return home() + "/Applications"; }
    virtual std::string autostart() const { return home() + "/.config/autostart"; }
    virtual std::string executable() const = 0;   // the running program
    // The folders of the desktop entries of installed apps, the user's first.
    virtual std::vector<std::string> desktopEntryFolders() const = 0;
};

} // namespace nokto
