#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace nokto {

// Why a step of the move to the applications folder failed: a short code for the log and tests, and the
// description the user reads.
struct MoveError {
    std::string code;
    std::string description;
    friend bool operator==(const MoveError&, const MoveError&) = default;
};

// A value, or the error that stopped it.
template <class T>
class MoveResult {
public:
    MoveResult(T value) : m_state(std::move(value)) {}
    MoveResult(MoveError error) : m_state(std::move(error)) {}
    bool ok() const { return m_state.index() == 0; }
    const T& value() const { return std::get<0>(m_state); }
    T& value() { return std::get<0>(m_state); }
    const MoveError& error() const { return std::get<1>(m_state); }

private:
    std::variant<T, MoveError> m_state;
};

// A file-system failure in the form the user reads: the failed action, the path and the system's reason.
MoveError fileError(const std::string& action, const std::string& path, int error);

} // namespace nokto
