#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace nokto {

// The X ids of our panels that are mapped, readable from any thread without a lock: the main thread adds and
// removes them as it maps and unmaps its panels, the unblank watchdog reads them when it has to take the black
// down itself.
class ShownPanelWindows {
public:
    // More panels than this at once are not kept here; the program shows a handful per display.
    static constexpr std::size_t capacity = 256;

    // Main thread only.
    void add(std::uint32_t window) {
        const bool wasEmpty = empty();
        for (auto& slot : m_slots)
            if (slot.load(std::memory_order_relaxed) == window)
                return;
        for (auto& slot : m_slots)
            if (slot.load(std::memory_order_relaxed) == 0) {
                slot.store(window, std::memory_order_release);
                break;
            }
        if (wasEmpty && m_firstShown)
            m_firstShown();
    }
    // Main thread only: `firstShown` runs on the main thread whenever a window is added to an empty set.
    void setFirstShownHandler(std::function<void()> firstShown) { m_firstShown = std::move(firstShown); }
    void remove(std::uint32_t window) {
        for (auto& slot : m_slots)
            if (slot.load(std::memory_order_relaxed) == window)
                slot.store(0, std::memory_order_release);
    }

    // Any thread.
    std::vector<std::uint32_t> windows() const {
        std::vector<std::uint32_t> out;
        for (const auto& slot : m_slots)
            if (const std::uint32_t window = slot.load(std::memory_order_acquire))
                out.push_back(window);
        return out;
    }
    bool empty() const {
        for (const auto& slot : m_slots)
            if (slot.load(std::memory_order_acquire) != 0)
                return false;
        return true;
    }

private:
    std::array<std::atomic<std::uint32_t>, capacity> m_slots{};
    std::function<void()> m_firstShown;
};

} // namespace nokto
