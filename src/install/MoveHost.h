#pragma once

#include <string>

namespace nokto {

// What the move to the applications folder asks of the hub: whether a window scene is open (the offer and
// the failure dialogue wait until it is not), the black, and the program's normal way to quit.
class MoveHost {
public:
    virtual ~MoveHost() = default;
    virtual bool windowSceneOpen() const = 0;
    virtual bool blackShown() const = 0;
    virtual void leaveBlack(const std::string& reason) = 0;
    virtual void quit() = 0;
};

} // namespace nokto
