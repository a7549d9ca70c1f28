#pragma once

#include <atomic>
#include <cstddef>

namespace nokto {

// The calls of one bus service that are under way, from their arrival until the program has done with them:
// a caller that floods the service finds it full and is refused at once, so neither the calls waiting nor
// the main thread's work on them can grow without bound. Any thread.
class BusCallQueue {
public:
    // Far more than a person or a script waiting for its answers ever has under way.
    static constexpr std::size_t defaultCapacity = 32;

    explicit BusCallQueue(std::size_t capacity = defaultCapacity) : m_capacity(capacity) {}

    // Takes a place for a call; false when every place is taken.
    bool tryEnter() {
        std::size_t waiting = m_waiting.load(std::memory_order_relaxed);
        do {
            if (waiting >= m_capacity)
                return false;
        } while (!m_waiting.compare_exchange_weak(waiting, waiting + 1, std::memory_order_acq_rel));
        return true;
    }
    // Gives back the place of a call that is done with (answered, refused or carried out).
    void leave() { m_waiting.fetch_sub(1, std::memory_order_acq_rel); }

    std::size_t waiting() const { return m_waiting.load(std::memory_order_acquire); }
    std::size_t capacity() const { return m_capacity; }

private:
    const std::size_t m_capacity;
    std::atomic<std::size_t> m_waiting{0};
};

} // namespace nokto
