#pragma once

#include "common/Log.h"

#include <string>

namespace nokto {

// A system library opened when a task first needs it rather than at start, so that a library only the
// occasional update or unpacking uses (and everything it pulls in) costs no memory while the program rests.
// The library stays open while this object lives (`openForProcess` keeps one open for good).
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

// The function table of a library opened by the first caller and kept open for the rest of the process;
// null, with a log line saying which library (`what`) and why, when it or one of its functions is missing.
// One library per table type: the first call's arguments decide.
template <typename Table>
const Table* openForProcess(const char* soname, const char* what, bool (*bindAll)(SharedLibrary&, Table&)) {
    // Never closed, not even at exit: the library's own caches stay reachable (a leak checker at exit would
    // report them once the library is gone) and its functions stay callable by threads still ending.
    static SharedLibrary& library = *new SharedLibrary(soname);
    static Table functions;
    static const bool complete = bindAll(library, functions);
    if (!complete) {
        logLine(std::string("The ") + what + " could not be opened: " + library.error());
        return nullptr;
    }
    return &functions;
}

} // namespace nokto
