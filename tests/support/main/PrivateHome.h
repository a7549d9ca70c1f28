#pragma once

#include <filesystem>

namespace nokto::test {

// For as long as it lives, HOME and the XDG folders (config, cache, state, data, runtime) point into a new
// temporary folder, removed with everything in it at the end. Every test program makes one before any test
// runs, so no test, nor a program a test starts (it inherits the environment), reads or writes the real home
// of whoever runs the tests: their settings, their Trash, Qt's own files. A test program that a test starts
// again (a test of its own run in a child process) keeps the home it inherits, which its parent removes.
class PrivateHome {
public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    const std::filesystem::path& home() const { return m_home; }

private:
    std::filesystem::path m_root; // empty when the home is a parent's
    std::filesystem::path m_home;
};

} // namespace nokto::test
