/*
 * Imitates a drawing device without drawing: it hands out ids, records frames and counts what
 * callers cause. A submitted frame stays pending until the run loop reaches its latency, a caller
 * waits for it, or a test completes it; these paths all end in `finish`, so its handler runs at
 * most once. Window surfaces and thread contexts are only counted, with contexts prepared for
 * windows used up by threads that attach later.
 */
#include "backends/sim/SimGpuDevice.h"

#include "backends/sim/SimWorkerThread.h"
#include "platform/WorkerThread.h"

#include <algorithm>

namespace nokto {

std::optional<std::string> SimGpuDevice::start() {
    // Counted before the availability check, so refused starts are included.
    ++m_starts;
    if (!SimWorkerThread::anyRunning())
        ++m_startsOnMainThread;
    if (!m_available)
        return std::string("no drawing device in the simulated desktop");
    m_started = true;
    return std::nullopt;
}

void SimGpuDevice::stop() {
    if (!m_started)
        return;
    m_started = false;
    ++m_stops;
    // Pending frames are dropped without calling their handlers. Callbacks already posted to the
    // run loop find their id gone and do nothing.
    m_targets.clear();
    m_pending.clear();
    m_heldWindows.clear();
    m_preparedWindows.clear();
    m_spareContexts = 0;
}

std::variant<GpuProgramId, std::string> SimGpuDevice::compileProgram(const GpuProgramSource& source) {
    if (source.vertex.empty() || source.fragment.empty())
        return std::string("empty program");
    // Programs, textures and render targets draw from one counter, so an id of one sort never
    // equals an id of another.
    return GpuProgramId(m_nextId++);
}

std::optional<GpuTextureId> SimGpuDevice::makeTexture(int width, int height, const std::vector<std::uint8_t>& rgba) {
    // Four bytes per pixel, with no padding: 2 by 3 needs exactly 24 bytes. Widening before the
    // multiplication keeps large sizes from overflowing an int.
    if (width < 1 || height < 1 || rgba.size() != std::size_t(width) * std::size_t(height) * 4)
        return std::nullopt;
    return GpuTextureId(m_nextId++);
}

std::optional<GpuSurface> SimGpuDevice::makeRenderTarget(int width, int height) {
    if (width < 1 || height < 1)
        return std::nullopt;
    const GpuTargetId id = m_nextId++;
    m_targets[id] = Target{width, height, 0};
    return GpuSurface{id, width, height};
}

void SimGpuDevice::releaseRenderTarget(GpuTargetId target) { m_targets.erase(target); }

std::optional<GpuFrameId> SimGpuDevice::submit(const GpuFrame& frame, std::function<void(GpuCompletion)> completed) {
    // A scripted failure is used up first, even if the target is unknown as well. Refused frames
    // are not recorded.
    if (m_failSubmits > 0) {
        --m_failSubmits;
        return std::nullopt;
    }
    if (!m_targets.count(frame.target))
        return std::nullopt;
    const GpuFrameId id = m_nextFrame++;
    m_frames.push_back({id, frame, currentWorker() != nullptr});
    m_pending[id] = Pending{frame.target, std::move(completed)};
    // While frames are held nothing is scheduled, so the frame stays pending until `complete` or
    // `stop`.
    if (!m_hold)
        m_runLoop.postAfter(m_latency, [this, id] {
            // The frame may have ended earlier through `wait`, `complete` or `stop`.
            if (m_pending.count(id))
                finish(id, true);
        });
    return id;
}

// The frame must be pending, as `at` throws otherwise; callers check first. It is removed before
// its handler runs, so a handler that waits for the same frame gets nothing instead of finishing
// it twice. A failed frame leaves the target's last frame alone and reports 0 milliseconds, and a
// target released meanwhile is skipped.
GpuCompletion SimGpuDevice::finish(GpuFrameId frame, bool completed) {
    Pending pending = std::move(m_pending.at(frame));
    m_pending.erase(frame);
    if (auto it = m_targets.find(pending.target); it != m_targets.end() && completed)
        it->second.lastFrame = frame;
    const GpuCompletion outcome{completed, completed ? m_gpuMilliseconds : 0};
    if (pending.completed)
        pending.completed(outcome);
    return outcome;
}

void SimGpuDevice::complete(GpuFrameId frame, bool completed) {
    if (m_pending.count(frame))
        finish(frame, completed);
}

std::vector<GpuFrameId> SimGpuDevice::pending() const {
    std::vector<GpuFrameId> ids;
    for (const auto& [id, p] : m_pending)
        ids.push_back(id);
    return ids;
}

std::optional<GpuCompletion> SimGpuDevice::wait(GpuFrameId frame, std::optional<Seconds> timeout) {
    if (!m_pending.count(frame))
        return std::nullopt;
    // A held frame never finishes by waiting; nor does one slower than the time allowed. What the caller
    // would have waited on a real device is kept for tests.
    if (m_hold || (timeout && *timeout < m_latency)) {
        if (timeout)
            m_longestFruitlessWait = std::max(m_longestFruitlessWait, *timeout);
        else
            ++m_waitsWithoutEnd;
        return std::nullopt;
    }
    // Finishes at once without moving the clock; the handler runs before this returns.
    return finish(frame, true);
}

std::optional<Image> SimGpuDevice::readBack(GpuTargetId target) {
    const auto it = m_targets.find(target);
    if (it == m_targets.end())
        return std::nullopt;
    // The picture carries the id of the frame last completed on the target, or 0 before the first.
    return Image(it->second.width, it->second.height, std::uint32_t(it->second.lastFrame));
}

bool SimGpuDevice::presentInWindow(GpuTargetId target, std::uint32_t windowNumber) {
    const auto it = m_targets.find(target);
    if (!m_drawsIntoWindows || it == m_targets.end() || windowNumber == 0)
        return false;
    // Counted once per window, whether `prepareWindow` or this call came first; after
    // `forgetWindow` it counts again.
    if (m_heldWindows.insert(windowNumber).second)
        ++m_windowSurfacesMade;
    m_shownInWindows.push_back({windowNumber, it->second.lastFrame});
    return true;
}

void SimGpuDevice::forgetWindow(std::uint32_t windowNumber) {
    m_heldWindows.erase(windowNumber);
    m_preparedWindows.erase(windowNumber);
    // Never more spares than prepared windows: with 2 of each, forgetting one window leaves 1
    // spare.
    m_spareContexts = std::min(m_spareContexts, m_preparedWindows.size());
}

void SimGpuDevice::prepareWindow(std::uint32_t windowNumber, const std::optional<GpuFrame>&) {
    if (!m_drawsIntoWindows || windowNumber == 0)
        return;
    if (m_heldWindows.insert(windowNumber).second)
        ++m_windowSurfacesMade;
    m_preparedWindows.insert(windowNumber);
    // Set afresh, not added to: with two windows prepared and one spare taken, preparing a third
    // gives 3.
    m_spareContexts = m_preparedWindows.size();
}

// Must run on the thread being attached. It takes a spare context if there is one, else counts a
// new one. The pointer is kept, so the thread has to detach before it is destroyed.
bool SimGpuDevice::attachThread(WorkerThread& thread) {
    if (!thread.isCurrent())
        return false;
    if (m_spareContexts > 0)
        --m_spareContexts;
    else
        ++m_threadContextsMade;
    m_attached.insert(&thread);
    return true;
}

// The context taken on attaching does not go back to the spares.
void SimGpuDevice::detachThread() { m_attached.erase(currentWorker()); }

WorkerThread* SimGpuDevice::currentWorker() const {
    for (WorkerThread* thread : m_attached)
        if (thread->isCurrent())
            return thread;
    return nullptr;
}

} // namespace nokto
