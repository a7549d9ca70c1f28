#pragma once

#include <string>

namespace nokto {

// A system library opened when a task first needs it rather than at start, so that a library only the
// occasional update or unpacking uses (and everything it pulls in) costs no memory while the program rests.
// The library stays open for the life of the process once opened.
class SharedLibrary {
public:
    explicit SharedLibrary(const char* soname);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool isOpen() const { return m_handle != nullptr; }
    // Why the library or the last function asked for could not be found; empty while all went well.
    const std::string& error() const { return m_error; }

    // Points `target` at the library's function `name`; false (with error() set) when it is missing.
    template <typename Function> bool bind(Function*& target, const char* name) {
        target = reinterpret_cast<Function*>(address(name));
        return target != nullptr;
    }

private:
    void* address(const char* name);

    void* m_handle = nullptr;
    std::string m_error;
};

} // namespace nokto
