#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

namespace nokto {

// The server answers requests in the order they were sent: once the answer to a cheap request sent after a
// batch of reads has come, every read of the batch has its answer, and taking them needs no wait. A mark
// tells that without taking any of the batch's answers.
class AnswerMark {
public:
    explicit AnswerMark(xcb_connection_t* connection) : m_connection(connection) {}
    ~AnswerMark();
    AnswerMark(const AnswerMark&) = delete;
    AnswerMark& operator=(const AnswerMark&) = delete;

    // Sent after the requests sent so far; a mark still unanswered is let go, as this one comes after it.
    void markRequestsSent();
    // Whether the request of this sequence number is known to be answered; never waits.
    bool answered(std::uint32_t sequence);

private:
    void takeMarkIfAnswered();

    xcb_connection_t* m_connection = nullptr;
    std::optional<std::uint32_t> m_pendingMark;
    std::optional<std::uint32_t> m_answeredThrough;
};

} // namespace nokto
