/*
 * Renders frames with OpenGL 3.3 core through EGL into textures, then shows them in X windows by
 * swapping a window surface or by reading the pixels into shared memory. Each drawing thread has
 * its own context, looked up by thread id; textures and programs are shared between contexts,
 * while framebuffers, vertex arrays and frames in flight stay with one thread. `start` makes the
 * first context, workers join with `attachThread`, and `submit` puts a fence behind each frame
 * that `poll`, `wait` or `detachThread` later turns into a completion. `m_mutex` guards the lists
 * of contexts and targets, `m_windowMutex` the window surfaces, and the two are taken one after
 * the other, not nested.
 */
#include "backends/linux/EglGpuDevice.h"

#include "backends/linux/EglDisplaySetup.h"
#include "backends/linux/GlPrograms.h"
#include "backends/linux/SharedMemoryWindowImage.h"
#include "common/Log.h"
#include "platform/WorkerThread.h"

// Must stand before the OpenGL header: it makes the header declare the functions themselves, which
// are called directly here.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdlib>
#include <malloc.h>
#include <vector>

namespace nokto {

// What `start` opened, used by every thread's context. `stopDisplay` puts the fields back to these
// defaults.
struct EglGpuDevice::Display {
    // EGL_NO_DISPLAY marks a device that is not running; `stop` relies on it to return early.
    EGLDisplay display = EGL_NO_DISPLAY;
    // The main thread's context: every other one shares its objects.
    EGLContext shared = EGL_NO_CONTEXT;
    // EGL runs on the program's X connection and the contexts take any window surface.
    bool drawsIntoWindows = false;
    // The renderer draws in our memory and the server takes pictures through shared memory.
    bool framesThroughSharedMemory = false;
};

// A frame submitted on one context, followed by its fence; its queries belong to that context.
struct InFlightFrame {
    // Signals once the device has carried out everything submitted before it, both time queries
    // included.
    GLsync fence = nullptr;
    // Timestamps taken before and after the frame's draws; their difference is the time reported.
    GLuint queries[2] = {0, 0};
    // Set by an OpenGL error while submitting, or later by a wait that failed or ran out while
    // detaching.
    bool failed = false;
    // Called by `finish` on the thread that submitted the frame; may be empty.
    std::function<void(GpuCompletion)> completed;
};

// What one thread draws with; touched only on that thread once made.
struct EglGpuDevice::ThreadContext {
    // Destroyed explicitly by `destroyContext` or `stop`; dropping this struct alone does not free
    // it.
    EGLContext context = EGL_NO_CONTEXT;
    // The core profile refuses to draw without a vertex array bound, even with no vertex
    // attributes in use.
    GLuint vertexArray = 0;
    // One small buffer, rewritten before each draw with that draw's uniforms.
    GLuint uniformBuffer = 0;
    // Contexts do not share framebuffer objects, so each thread wraps a shared target texture in
    // one of its own, made on first use.
    std::map<GpuTargetId, GLuint> framebuffers;
    // Ids count upwards, so walking this map goes through the frames in the order they were
    // submitted.
    std::map<GpuFrameId, InFlightFrame> inFlight;
    // Schedules a fence poll on this thread's run loop.
    std::function<void(Seconds, std::function<void()>)> postAfter;
    // True while a poll is already posted, so several frames submitted together lead to one poll
    // rather than one each.
    bool polling = false;
    // A frame stretched to its window's size before it is read, made for the size last needed.
    GLuint stretchedFramebuffer = 0;
    // The colour storage behind the stretched framebuffer; both are made together, on the first
    // frame that needs them.
    GLuint stretchedRenderbuffer = 0;
    // Zero until the first stretch, so the first comparison with a real size allocates the
    // storage.
    int stretchedWidth = 0;
    int stretchedHeight = 0;
};

namespace {

// How often the run loop looks at the fences of frames in flight.
constexpr Seconds pollInterval = 0.001;
// How long a thread letting go of the device waits for each of its frames still in flight.
constexpr GLuint64 detachWaitNanoseconds = 1'000'000'000;

} // namespace

// Opens nothing yet: EGL is first touched in `start`, which can fail with a reason.
EglGpuDevice::EglGpuDevice(RunLoop& runLoop, xcb_connection_t* connection, int screenNumber)
    : m_connection(connection), m_screenNumber(screenNumber), m_display(std::make_unique<Display>()),
      m_runLoop(runLoop) {}

EglGpuDevice::~EglGpuDevice() {
    *m_alive = false;
    // Returns at once if the device was stopped before or did not get as far as opening a display.
    stop();
}

// Takes everything down in order of dependence: window surfaces, then OpenGL objects while a
// context is still current, then the contexts, then the display. Workers should have detached
// before, since their contexts are destroyed here too.
void EglGpuDevice::stop() {
    if (m_display->display == EGL_NO_DISPLAY)
        return;
    {
        std::lock_guard windows(m_windowMutex);
        for (auto& [number, window] : m_windowSurfaces)
            destroyWindowSurface(window);
        m_windowSurfaces.clear();
    }
    // A device stopped before anyone took it over lets go of its first context here.
    takeOver();
    // Worker contexts left attached go with the device; their objects go with the share group.
    const auto self = m_contexts.find(std::this_thread::get_id());
    // Deleting OpenGL objects needs a current context. If this thread has none, or it cannot be
    // made current, the objects are left to go with their contexts.
    if (self != m_contexts.end() && eglMakeCurrent(m_display->display, EGL_NO_SURFACE, EGL_NO_SURFACE,
                                                   self->second->context)) {
        // Frames still in flight on this thread are dropped without a wait, and their completion
        // handlers are not called.
        for (auto& [id, frame] : self->second->inFlight) {
            glDeleteSync(frame.fence);
            glDeleteQueries(2, frame.queries);
        }
        // Textures belong to the share group, so this one context can delete the targets made on
        // every thread.
        for (auto& [id, target] : m_targets)
            glDeleteTextures(1, &target.texture);
        for (auto& [id, framebuffer] : self->second->framebuffers)
            glDeleteFramebuffers(1, &framebuffer);
    }
    // EGL puts off destroying a context that is still current, so this thread lets go of its own
    // first.
    eglMakeCurrent(m_display->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    for (auto& [thread, context] : m_contexts)
        eglDestroyContext(m_display->display, context->context);
    for (const std::unique_ptr<ThreadContext>& spare : m_spareContexts)
        eglDestroyContext(m_display->display, spare->context);
    // Taken this late because `takeOver` above locks the same mutex.
    std::lock_guard lock(m_mutex);
    m_contexts.clear();
    m_spareContexts.clear();
    m_preparedWindows.clear();
    m_targets.clear();
    stopDisplay();
    m_name.clear();
#ifdef __GLIBC__
    // The driver's memory goes back to the allocator; this hands its free pages back to the system.
    malloc_trim(0);
#endif
}

// Parks the calling thread's context in `m_handedOver`, so that another thread can adopt it with
// `takeOver`. Between the two calls the context belongs to no thread, and `current` returns null
// on the old one.
void EglGpuDevice::handOver() {
    std::lock_guard lock(m_mutex);
    const auto own = m_contexts.find(std::this_thread::get_id());
    if (own != m_contexts.end()) {
        // A context is current on one thread at a time: this one lets go of it before another takes it.
        eglMakeCurrent(m_display->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        m_handedOver = std::move(own->second);
        m_contexts.erase(own);
    }
    // Drops what EGL still keeps for this thread, which draws no more once the context has moved
    // on.
    eglReleaseThread();
}

// Adopts the context left by `handOver` and makes the calling thread the main one, the thread on
// which `keepSpareContexts` works. With nothing handed over it changes nothing, so `stop` can call
// it in every case.
void EglGpuDevice::takeOver() {
    std::lock_guard lock(m_mutex);
    if (!m_handedOver)
        return;
    // Made current here on first use (see `current`).
    m_contexts[std::this_thread::get_id()] = std::move(m_handedOver);
    m_mainThread = std::this_thread::get_id();
}

// Gives the calling thread's context, made current, or null if the thread is not attached or EGL
// refuses. OpenGL calls act on whatever context is current, so methods that draw or make objects
// go through here first.
EglGpuDevice::ThreadContext* EglGpuDevice::current() {
    ThreadContext* context = nullptr;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_contexts.find(std::this_thread::get_id());
        if (it == m_contexts.end())
            return nullptr;
        // The struct lives on the heap and is removed by its own thread or by `stop`, so the
        // pointer outlives the lock even while other threads attach.
        context = it->second.get();
    }
    // Already current, perhaps with a window's surface: left as it is, which saves a switch on
    // each call.
    if (eglGetCurrentContext() == context->context)
        return context;
    if (!eglMakeCurrent(m_display->display, EGL_NO_SURFACE, EGL_NO_SURFACE, context->context))
        return nullptr;
    return context;
}

bool EglGpuDevice::framesThroughSharedMemory() const { return m_display->framesThroughSharedMemory; }

std::size_t EglGpuDevice::contextCount() const {
    std::lock_guard lock(m_mutex);
    return m_contexts.size();
}

std::size_t EglGpuDevice::spareContextCount() const {
    std::lock_guard lock(m_mutex);
    return m_spareContexts.size();
}

// Hands out a copy, so the caller can work with the size and texture after the lock is gone.
std::optional<EglGpuDevice::Target> EglGpuDevice::targetFor(GpuTargetId id) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_targets.find(id);
    if (it == m_targets.end())
        return std::nullopt;
    return it->second;
}

// Finds or makes this context's framebuffer around a target's texture; 0 means it cannot be drawn
// into. The context must be current on the calling thread, because both the clean-up and the
// making are OpenGL calls.
unsigned EglGpuDevice::framebufferFor(ThreadContext& context, GpuTargetId id, const Target& target) {
    {
        // Targets released meanwhile (on any thread) leave framebuffers behind in this context.
        std::lock_guard lock(m_mutex);
        // Target ids count up, so an entry whose id has left `m_targets` will not be asked for
        // again and can go.
        for (auto it = context.framebuffers.begin(); it != context.framebuffers.end();)
            if (!m_targets.count(it->first)) {
                glDeleteFramebuffers(1, &it->second);
                it = context.framebuffers.erase(it);
            } else {
                ++it;
            }
    }
    if (const auto known = context.framebuffers.find(id); known != context.framebuffers.end())
        return known->second;
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // An incomplete framebuffer is not remembered, so a later call tries afresh.
    if (!complete) {
        glDeleteFramebuffers(1, &framebuffer);
        return 0;
    }
    context.framebuffers[id] = framebuffer;
    return framebuffer;
}

// Makes a context that shares objects with the first one and leaves it current on the calling
// thread. For the very first context `d.shared` is still EGL_NO_CONTEXT, which starts the share
// group. `postAfter` may be empty for a context that submits nothing yet.
std::unique_ptr<EglGpuDevice::ThreadContext>
EglGpuDevice::makeContext(std::function<void(Seconds, std::function<void()>)> postAfter) {
    Display& d = *m_display;
    // The API is chosen per thread.
    if (!eglBindAPI(EGL_OPENGL_API))
        return nullptr;
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // A context without a config serves a surfaceless display and takes any window's surface.
    if (d.drawsIntoWindows || !eglChooseConfig(d.display, configAttributes, &config, 1, &count) || count < 1)
        config = nullptr;
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                       EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                       EGL_NONE};
    auto context = std::make_unique<ThreadContext>();
    context->context = eglCreateContext(d.display, config, d.shared, contextAttributes);
    if (context->context == EGL_NO_CONTEXT)
        return nullptr;
    // Made current without a surface, since drawing goes to framebuffers; the objects below need
    // it current.
    if (!eglMakeCurrent(d.display, EGL_NO_SURFACE, EGL_NO_SURFACE, context->context)) {
        eglDestroyContext(d.display, context->context);
        return nullptr;
    }
    glGenVertexArrays(1, &context->vertexArray);
    glGenBuffers(1, &context->uniformBuffer);
    glBindBuffer(GL_UNIFORM_BUFFER, context->uniformBuffer);
    // Room for 64 bytes of uniforms. A draw that brings more makes `glBufferSubData` fail and
    // leaves the buffer as it was, and `submit` then marks the frame as failed.
    glBufferData(GL_UNIFORM_BUFFER, 64, nullptr, GL_DYNAMIC_DRAW);
    context->postAfter = std::move(postAfter);
    return context;
}

// Opens the display and makes the calling thread's context; none means success, otherwise the text
// says why not. The cheap test for a graphics card comes first, since it loads no driver, and the
// renderer's own name is tested once a context exists to ask.
std::optional<std::string> EglGpuDevice::start() {
    if (!m_acceptSoftware && !eglsetup::listsGraphicsCard())
        return std::string("no graphics card; OpenGL would draw in software, where the plain drawing is faster");
    Display& d = *m_display;
    d.display = eglsetup::connectionDisplay(m_connection, m_screenNumber);
    d.drawsIntoWindows = d.display != EGL_NO_DISPLAY;
    // Shared memory is chosen when the display is on the X connection, window surfaces are not
    // insisted on, the renderer is a software one and the server can take such pictures. If one of
    // these fails, frames go through window surfaces.
    d.framesThroughSharedMemory = d.drawsIntoWindows && !m_keepWindowSurfaces && eglsetup::drawsInSoftware(d.display) &&
                                  SharedMemoryWindowImage::serverCanTake(m_connection);
    // Without a usable display on the connection, drawing still works but `presentInWindow`
    // refuses. `connectionDisplay` returns an initialised display; this one has to be initialised
    // here.
    if (!d.drawsIntoWindows) {
        d.display = eglsetup::surfacelessDisplay();
        if (d.display == EGL_NO_DISPLAY)
            return eglsetup::eglError("eglGetDisplay");
        if (!eglInitialize(d.display, nullptr, nullptr)) {
            std::string error = eglsetup::eglError("eglInitialize");
            // Reset so that a later `stop` sees nothing to take down.
            d.display = EGL_NO_DISPLAY;
            return error;
        }
    }
    // The run loop is captured by pointer, so it has to outlive the work posted through it.
    RunLoop* loop = &m_runLoop;
    std::unique_ptr<ThreadContext> context = makeContext([loop](Seconds delay, std::function<void()> work) {
        loop->postAfter(delay, std::move(work));
    });
    if (!context)
        return eglsetup::eglError("eglCreateContext (OpenGL 3.3 core)");
    // From here on `makeContext` shares with this context, and `attachThread` accepts workers.
    d.shared = context->context;
    m_mainThread = std::this_thread::get_id();
    const GLubyte* renderer = glGetString(GL_RENDERER);
    m_name = renderer ? reinterpret_cast<const char*>(renderer) : "OpenGL";
    // A renderer drawing with the processor draws every effect slower than the plain drawing does.
    if (!m_acceptSoftware && (eglsetup::namesSoftwareRenderer(m_name) ||
                              (d.drawsIntoWindows && eglsetup::drawsInSoftware(d.display)))) {
        // The context is let go and destroyed before the display is closed, which leaves the
        // device as it was before `start`.
        eglMakeCurrent(d.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(d.display, context->context);
        stopDisplay();
        return m_name + " draws in software, where the plain drawing is faster";
    }
    if (d.framesThroughSharedMemory)
        logLine("GPU renderer draws in software: frames reach windows through shared memory");
    std::lock_guard lock(m_mutex);
    // Registered last, so a refused start leaves no entry for this thread.
    m_contexts[std::this_thread::get_id()] = std::move(context);
    return std::nullopt;
}

// Closes EGL and resets the fields. With `shared` cleared `attachThread` refuses, and with
// `drawsIntoWindows` cleared `presentInWindow` and `prepareWindow` do.
void EglGpuDevice::stopDisplay() {
    Display& d = *m_display;
    d.shared = EGL_NO_CONTEXT;
    eglTerminate(d.display);
    eglReleaseThread();
    d.display = EGL_NO_DISPLAY;
    d.drawsIntoWindows = false;
    d.framesThroughSharedMemory = false;
}

// Gives the calling thread a context, so it has to run on the worker itself; `thread` is needed to
// post fence polls to its loop. A thread that already has one gets true and keeps it.
bool EglGpuDevice::attachThread(WorkerThread& thread) {
    if (m_display->shared == EGL_NO_CONTEXT)
        return false;
    {
        std::lock_guard lock(m_mutex);
        if (m_contexts.count(std::this_thread::get_id()))
            return true;
    }
    WorkerThread* worker = &thread;
    auto postAfter = [worker](Seconds delay, std::function<void()> work) {
        worker->postAfter(delay, std::move(work));
    };
    // A context made ahead for a prepared window saves making one now, on the effect's first frame.
    std::unique_ptr<ThreadContext> context;
    {
        std::lock_guard lock(m_mutex);
        if (!m_spareContexts.empty()) {
            // Taking a spare leaves one fewer than there are prepared windows; the next
            // `keepSpareContexts` on the main thread makes up for it.
            context = std::move(m_spareContexts.back());
            m_spareContexts.pop_back();
        }
    }
    // A spare was made on another thread, so the API still has to be chosen on this one. The
    // context itself becomes current later, when `current` is first called.
    if (context && eglBindAPI(EGL_OPENGL_API))
        context->postAfter = postAfter;
    else
        context = makeContext(postAfter);
    if (!context)
        return false;
    std::lock_guard lock(m_mutex);
    m_contexts[std::this_thread::get_id()] = std::move(context);
    return true;
}

// Ends the calling worker's use of the device after completing its frames. The first context is
// left alone, since the others share with it and `stop` takes it down.
void EglGpuDevice::detachThread() {
    ThreadContext* context = current();
    if (!context || context->context == m_display->shared)
        return;
    // Frames still in flight finish here, in the order they were submitted; one that a stuck device does not
    // finish within a second counts as failed, so a thread never waits for ever.
    while (!context->inFlight.empty()) {
        InFlightFrame& first = context->inFlight.begin()->second;
        const GLenum state = glClientWaitSync(first.fence, GL_SYNC_FLUSH_COMMANDS_BIT, detachWaitNanoseconds);
        if (state == GL_WAIT_FAILED || state == GL_TIMEOUT_EXPIRED)
            first.failed = true;
        // Removes the frame and calls its handler, so the loop moves on. A frame that the handler
        // submits is waited for here as well.
        finish(*context, context->inFlight.begin()->first);
    }
    // Comes before the erase below, which frees the struct being used.
    destroyContext(*context);
    std::lock_guard lock(m_mutex);
    m_contexts.erase(std::this_thread::get_id());
}

// Brings the number of spare contexts to one per prepared window. With two windows prepared and no
// spares, two passes make one each and the third returns; when one window is forgotten, a pass
// destroys one. Calls from threads other than the main one do nothing.
void EglGpuDevice::keepSpareContexts(const std::optional<GpuFrame>& warmUp, std::uint32_t warmWindow) {
    if (std::this_thread::get_id() != m_mainThread)
        return;
    ThreadContext* own = current();
    if (!own)
        return;
    // Each pass adds or removes one context and compares the counts again under the lock. The lock
    // is not held while a context is made or warmed up, because `targetFor` and `framebufferFor`
    // take it themselves.
    for (;;) {
        std::unique_ptr<ThreadContext> extra;
        {
            std::lock_guard lock(m_mutex);
            if (m_spareContexts.size() == m_preparedWindows.size())
                return;
            if (m_spareContexts.size() > m_preparedWindows.size()) {
                extra = std::move(m_spareContexts.back());
                m_spareContexts.pop_back();
            }
        }
        if (extra) {
            // The spare's framebuffers and buffers can be deleted only with it current; failing
            // that, the context is destroyed by itself.
            if (eglMakeCurrent(m_display->display, EGL_NO_SURFACE, EGL_NO_SURFACE, extra->context))
                destroyContext(*extra);
            else
                eglDestroyContext(m_display->display, extra->context);
        } else {
            // No way to post work yet: a spare has no frames in flight, and `attachThread` fills
            // this in.
            std::unique_ptr<ThreadContext> spare = makeContext({});
            if (!spare) {
                // `makeContext` may have changed what is current, so this thread gets its own
                // context back before returning.
                eglMakeCurrent(m_display->display, EGL_NO_SURFACE, EGL_NO_SURFACE, own->context);
                return;
            }
            // Without a frame to warm up with, or once its target has been released, the spare is
            // kept cold.
            if (const std::optional<Target> target = warmUp ? targetFor(warmUp->target) : std::nullopt)
                warmUpContext(*spare, *warmUp, *target, warmWindow);
            std::lock_guard lock(m_mutex);
            m_spareContexts.push_back(std::move(spare));
        }
        // The spare is let go here, so the thread that takes it can make it current.
        eglMakeCurrent(m_display->display, EGL_NO_SURFACE, EGL_NO_SURFACE, own->context);
    }
}

// The driver builds its code per context on first use, for the effect's programs and for each kind of copy
// into a window (tens of milliseconds each on a software rasteriser): all are done here, not on the wake's
// first frame. A frame is copied stretched over the window where the surfaces are smaller than the screen,
// else at its own size, and the driver's code differs between the two: both are copied once here. The
// copies go to the window's back buffer and are never swapped, so nothing of them shows.
void EglGpuDevice::warmUpContext(ThreadContext& spare, const GpuFrame& warmUp, const Target& target,
                                 std::uint32_t window) {
    // The spare is still current from `makeContext`, so this framebuffer is made in it and stays
    // with it for the thread that takes it.
    const GLuint framebuffer = framebufferFor(spare, warmUp.target, target);
    if (framebuffer == 0)
        return;
    // Drawn directly rather than through `submit`, so there is no fence to poll and no handler to
    // call.
    drawFrame(spare, warmUp, target, framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Held to the end: a surface can be current on one thread at a time, and `presentInWindow`
    // takes the same lock before using it.
    std::lock_guard windows(m_windowMutex);
    const auto known = m_windowSurfaces.find(window);
    const WindowSurface* shown =
        known != m_windowSurfaces.end() && known->second.usable() ? &known->second : nullptr;
    if (shown && shown->image) {
        // Frames are read, at their size or stretched: both ways once (the stretch doubles each side), into
        // memory of our own.
        std::vector<std::uint32_t> pixels(std::size_t(target.width) * std::size_t(target.height) * 4);
        readInto(spare, framebuffer, target, target.width, target.height, pixels.data());
        readInto(spare, framebuffer, target, target.width * 2, target.height * 2, pixels.data());
    }
    const auto surface = shown ? static_cast<EGLSurface>(shown->surface) : EGL_NO_SURFACE;
    // The surface has to be current for its back buffer to be the copies' destination.
    if (surface && eglMakeCurrent(m_display->display, surface, surface, spare.context)) {
        copyIntoWindow(framebuffer, target, shown->width, shown->height);
        copyIntoWindow(framebuffer, target, target.width, target.height);
    }
    // Waits until the device has done all of it, so the cost is paid here and not by the first
    // real frame.
    glFinish();
    // Lets go of the window's surface while the lock is still held, so another thread can present
    // to it.
    eglMakeCurrent(m_display->display, EGL_NO_SURFACE, EGL_NO_SURFACE, spare.context);
}

// Deletes a context and what belongs to it alone. It must be current on the calling thread, which
// is left with no context at all; callers that go on drawing make their own current again.
void EglGpuDevice::destroyContext(ThreadContext& context) {
    for (auto& [id, framebuffer] : context.framebuffers)
        glDeleteFramebuffers(1, &framebuffer);
    // Zero if no frame was ever stretched, which OpenGL ignores when deleting.
    glDeleteFramebuffers(1, &context.stretchedFramebuffer);
    glDeleteRenderbuffers(1, &context.stretchedRenderbuffer);
    glDeleteVertexArrays(1, &context.vertexArray);
    glDeleteBuffers(1, &context.uniformBuffer);
    eglMakeCurrent(m_display->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(m_display->display, context.context);
}

// The program joins the share group, so a thread other than the one that compiled it can draw with
// it too.
std::variant<GpuProgramId, std::string> EglGpuDevice::compileProgram(const GpuProgramSource& source) {
    if (!current())
        return std::string("no context");
    return glprograms::compile(source);
}

// Uploads four bytes per pixel, rows without padding; a size that does not match gives none. A
// picture of 2 by 3 needs exactly 24 bytes.
std::optional<GpuTextureId> EglGpuDevice::makeTexture(int width, int height, const std::vector<std::uint8_t>& rgba) {
    if (!current() || width < 1 || height < 1 || rgba.size() != std::size_t(width) * std::size_t(height) * 4)
        return std::nullopt;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // OpenGL's default filter for shrinking expects smaller copies of the picture, and a texture
    // without them would not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Coordinates outside 0 to 1 repeat the picture, so it can be used as a tile.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &texture);
        return std::nullopt;
    }
    return GpuTextureId(texture);
}

// Makes an empty texture to draw into, along with this thread's framebuffer for it. Its contents
// are undefined until the first frame is drawn.
std::optional<GpuSurface> EglGpuDevice::makeRenderTarget(int width, int height) {
    ThreadContext* context = current();
    if (!context || width < 1 || height < 1)
        return std::nullopt;
    Target target{0, width, height};
    glGenTextures(1, &target.texture);
    glBindTexture(GL_TEXTURE_2D, target.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &target.texture);
        return std::nullopt;
    }
    GpuTargetId id = 0;
    {
        std::lock_guard lock(m_mutex);
        id = m_nextTarget++;
        // Listed before the framebuffer is made, so that `releaseRenderTarget` can find and delete
        // it if that fails.
        m_targets[id] = target;
    }
    // A target that cannot be drawn into is no target.
    if (framebufferFor(*context, id, target) == 0) {
        releaseRenderTarget(id);
        return std::nullopt;
    }
    return GpuSurface{id, width, height};
}

// Takes the target off the list and deletes its texture; an unknown id changes nothing. Other
// threads' framebuffers for it are deleted when those threads next call `framebufferFor`.
void EglGpuDevice::releaseRenderTarget(GpuTargetId id) {
    ThreadContext* context = current();
    if (!context)
        return;
    std::optional<Target> target;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_targets.find(id);
        if (it == m_targets.end())
            return;
        // Copied out under the lock, so the OpenGL calls below run without it.
        target = it->second;
        m_targets.erase(it);
    }
    if (const auto framebuffer = context->framebuffers.find(id); framebuffer != context->framebuffers.end()) {
        glDeleteFramebuffers(1, &framebuffer->second);
        context->framebuffers.erase(framebuffer);
    }
    glDeleteTextures(1, &target->texture);
}

// Draws the frame and returns its id without waiting for the device. The handler runs later on
// this same thread, from a poll, `wait` or `detachThread`. If none is returned, nothing is in
// flight and the handler is not called; an OpenGL error during drawing still gives an id, and
// shows up in the completion.
std::optional<GpuFrameId> EglGpuDevice::submit(const GpuFrame& frame, std::function<void(GpuCompletion)> completed) {
    ThreadContext* context = current();
    const std::optional<Target> target = targetFor(frame.target);
    if (!context || !target)
        return std::nullopt;
    const GLuint framebuffer = framebufferFor(*context, frame.target, *target);
    if (framebuffer == 0)
        return std::nullopt;
    // Errors left by earlier calls are cleared, so the check after drawing speaks for this frame.
    while (glGetError() != GL_NO_ERROR) {
    }
    InFlightFrame flight;
    glGenQueries(2, flight.queries);
    glQueryCounter(flight.queries[0], GL_TIMESTAMP);
    drawFrame(*context, frame, *target, framebuffer);
    glQueryCounter(flight.queries[1], GL_TIMESTAMP);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    flight.failed = glGetError() != GL_NO_ERROR;
    // Placed after the second timestamp, so a signalled fence means both times can be read without
    // waiting.
    flight.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Sends the commands off now. `poll` asks after the fence without flushing, so an unsent fence
    // could stay unsignalled however often it asks.
    glFlush();
    if (!flight.fence) {
        glDeleteQueries(2, flight.queries);
        return std::nullopt;
    }
    flight.completed = std::move(completed);
    GpuFrameId id = 0;
    {
        std::lock_guard lock(m_mutex);
        // Ids come from one counter for all threads, hence the lock.
        id = m_nextFrame++;
    }
    context->inFlight.emplace(id, std::move(flight));
    pollSoon(*context);
    return id;
}

// Carries out the frame's draws in order and leaves the framebuffer bound. The target is not
// cleared first, so pixels that no draw touches keep what they had.
void EglGpuDevice::drawFrame(ThreadContext& context, const GpuFrame& frame, const Target& target,
                             unsigned framebuffer) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Set for each frame, because `copyIntoWindow` sets the viewport to the window's size in the
    // same context.
    glViewport(0, 0, target.width, target.height);
    glBindVertexArray(context.vertexArray);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, context.uniformBuffer);
    glActiveTexture(GL_TEXTURE0);
    for (const GpuDraw& draw : frame.draws) {
        glUseProgram(draw.program);
        glBindBuffer(GL_UNIFORM_BUFFER, context.uniformBuffer);
        // Draws already issued keep the values they were issued with, so one buffer serves them
        // all.
        glBufferSubData(GL_UNIFORM_BUFFER, 0, GLsizeiptr(draw.uniforms.size()), draw.uniforms.data());
        glBindTexture(GL_TEXTURE_2D, draw.texture);
        if (draw.blend == GpuBlend::replace) {
            glDisable(GL_BLEND);
        } else {
            glEnable(GL_BLEND);
            // Colours come already multiplied by their alpha, so the source counts in full. A
            // source of 0.5 with alpha 0.5 over 0.2 gives 0.5 + 0.2 × 0.5 = 0.6, or 0.7 when
            // additive.
            glBlendFunc(GL_ONE, draw.blend == GpuBlend::additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        }
        // A count of 0 or 1 takes the plain call and draws once.
        if (draw.instanceCount > 1)
            glDrawArraysInstanced(GL_TRIANGLES, 0, draw.vertexCount, draw.instanceCount);
        else
            glDrawArrays(GL_TRIANGLES, 0, draw.vertexCount);
    }
}

// Turns a frame into its completion: reads the times, frees the fence and queries, then calls the
// handler. The id must be in flight, or `at` throws. Reading the queries waits for them if they
// are not ready.
GpuCompletion EglGpuDevice::finish(ThreadContext& context, GpuFrameId id) {
    // Moved out and erased before the handler runs, so the handler can submit or wait without
    // upsetting the entry in use.
    InFlightFrame flight = std::move(context.inFlight.at(id));
    context.inFlight.erase(id);
    GpuCompletion outcome{!flight.failed, 0};
    GLuint64 begin = 0, end = 0;
    glGetQueryObjectui64v(flight.queries[0], GL_QUERY_RESULT, &begin);
    glGetQueryObjectui64v(flight.queries[1], GL_QUERY_RESULT, &end);
    // Times are unsigned nanoseconds, so a reversed pair would wrap round to a huge number; it is
    // reported as 0. A difference of 2,500,000 gives 2.5 ms.
    if (end > begin)
        outcome.gpuMilliseconds = double(end - begin) / 1e6;
    glDeleteQueries(2, flight.queries);
    glDeleteSync(flight.fence);
    if (flight.completed)
        flight.completed(outcome);
    return outcome;
}

// Posts one look at the fences to this thread's loop, unless one is already on its way. The posted
// work looks its context up again rather than holding on to this reference.
void EglGpuDevice::pollSoon(ThreadContext& context) {
    if (context.polling)
        return;
    context.polling = true;
    std::weak_ptr<bool> alive = m_alive;
    context.postAfter(pollInterval, [this, alive] {
        if (!alive.lock())
            return;
        // The thread's context may have gone since (detached): nothing to poll then.
        if (ThreadContext* now = current()) {
            // Cleared before polling, so that `poll` can post the next round.
            now->polling = false;
            poll(*now);
        }
    });
}

// Finishes the frames whose fences have signalled, without waiting, and goes on polling while
// others remain. With nothing left in flight the polling stops until the next `submit`.
void EglGpuDevice::poll(ThreadContext& context) {
    std::vector<GpuFrameId> done;
    for (const auto& [id, flight] : context.inFlight) {
        // A timeout of zero asks for the fence's state and returns at once.
        const GLenum state = glClientWaitSync(flight.fence, 0, 0);
        if (state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED || state == GL_WAIT_FAILED)
            done.push_back(id);
    }
    // Completion handlers may submit or wait; each frame is looked up again.
    for (GpuFrameId id : done)
        if (context.inFlight.count(id))
            finish(context, id);
    if (!context.inFlight.empty())
        pollSoon(context);
}

// Waits for a frame submitted on this thread and finishes it, handler included. None comes back
// when the time runs out or when the id is not in flight here, such as a frame that a poll has
// already finished.
std::optional<GpuCompletion> EglGpuDevice::wait(GpuFrameId id, std::optional<Seconds> timeout) {
    ThreadContext* context = current();
    if (!context)
        return std::nullopt;
    const auto it = context->inFlight.find(id);
    if (it == context->inFlight.end())
        return std::nullopt;
    // No timeout waits as long as it takes, and a negative one counts as zero. Half a second
    // becomes 500,000,000 ns.
    const GLuint64 nanoseconds = timeout ? GLuint64(std::max(*timeout, 0.0) * 1e9) : GL_TIMEOUT_IGNORED;
    const GLenum state = glClientWaitSync(it->second.fence, GL_SYNC_FLUSH_COMMANDS_BIT, nanoseconds);
    // The frame stays in flight, so a later wait or poll can still finish it.
    if (state == GL_TIMEOUT_EXPIRED)
        return std::nullopt;
    if (state == GL_WAIT_FAILED)
        it->second.failed = true;
    return finish(*context, id);
}

// Copies a target into an image in memory, waiting for the drawing already submitted on this
// thread to be done.
std::optional<Image> EglGpuDevice::readBack(GpuTargetId id) {
    ThreadContext* context = current();
    const std::optional<Target> target = targetFor(id);
    if (!context || !target)
        return std::nullopt;
    const GLuint framebuffer = framebufferFor(*context, id, *target);
    if (framebuffer == 0)
        return std::nullopt;
    Image image(target->width, target->height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Words of blue, green, red and alpha in memory order: premultiplied ARGB words on this machine.
    glReadPixels(0, 0, image.width, image.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, image.pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (glGetError() != GL_NO_ERROR)
        return std::nullopt;
    return image;
}

// Finds or makes what a window is shown through; the caller holds `m_windowMutex`. A window that
// cannot be used is remembered as such, so the server is not asked again on each frame, until
// `forgetWindow` removes the entry.
EglGpuDevice::WindowSurface* EglGpuDevice::windowSurface(std::uint32_t windowNumber) {
    if (const auto known = m_windowSurfaces.find(windowNumber); known != m_windowSurfaces.end())
        return known->second.usable() ? &known->second : nullptr;
    WindowSurface made;
    // Waits for the server's answer, which is acceptable once per window; later sizes come through
    // `refreshSize`. The reply is null if the window no longer exists.
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, windowNumber), nullptr);
    if (geometry && m_display->framesThroughSharedMemory) {
        made.image = SharedMemoryWindowImage::make(m_connection, windowNumber, geometry->depth, geometry->width,
                                                   geometry->height);
        made.width = geometry->width;
        made.height = geometry->height;
    }
    // Also the way out when shared memory was wanted but its image could not be made.
    if (geometry && !made.image) {
        if (const std::optional<EGLConfig> config = eglsetup::windowConfigFor(m_display->display, geometry->depth)) {
            xcb_window_t window = windowNumber;
            const EGLSurface surface =
                eglCreatePlatformWindowSurface(m_display->display, *config, &window, nullptr);
            if (surface != EGL_NO_SURFACE)
                made = {surface, geometry->width, geometry->height, std::nullopt, nullptr};
        }
    }
    std::free(geometry);
    WindowSurface& kept = m_windowSurfaces[windowNumber] = std::move(made);
    return kept.usable() ? &kept : nullptr;
}

// Follows the window's size without waiting for the server: each call collects the answer to an
// earlier question, if it has come, and asks the next one. A resized window is therefore stretched
// to its old size for a frame or more before the new size is known.
void EglGpuDevice::refreshSize(WindowSurface& window, std::uint32_t windowNumber) {
    if (window.sizeAsked) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        // No answer yet: the question stays open and the last known size is used.
        if (!xcb_poll_for_reply(m_connection, *window.sizeAsked, &reply, &error))
            return;
        window.sizeAsked.reset();
        // An error instead of a reply, as for a window that has gone, leaves the size as it was.
        if (const auto* geometry = static_cast<const xcb_get_geometry_reply_t*>(reply)) {
            window.width = geometry->width;
            window.height = geometry->height;
        }
        std::free(reply);
        std::free(error);
    }
    window.sizeAsked = xcb_get_geometry(m_connection, windowNumber).sequence;
    // Sends the question now, so that its answer can be there by the next frame.
    xcb_flush(m_connection);
}

// Frees what `windowSurface` and `refreshSize` set up for one window; the caller holds
// `m_windowMutex`. An answer still on its way is discarded, or xcb would keep it for a caller that
// will not come.
void EglGpuDevice::destroyWindowSurface(WindowSurface& window) {
    if (window.sizeAsked)
        xcb_discard_reply(m_connection, *window.sizeAsked);
    window.sizeAsked.reset();
    if (window.surface)
        eglDestroySurface(m_display->display, static_cast<EGLSurface>(window.surface));
    window.surface = nullptr;
    window.image.reset();
}

// Shows a target in a window, true once the picture has been handed over. It uses the calling
// thread's context, and false leaves the caller to show the frame another way.
bool EglGpuDevice::presentInWindow(GpuTargetId id, std::uint32_t windowNumber) {
    if (!m_display->drawsIntoWindows || windowNumber == 0)
        return false;
    ThreadContext* context = current();
    const std::optional<Target> target = targetFor(id);
    if (!context || !target)
        return false;
    // Fetched before the window lock, since it takes `m_mutex`.
    const GLuint framebuffer = framebufferFor(*context, id, *target);
    if (framebuffer == 0)
        return false;
    // Held through the swap, so `forgetWindow` cannot destroy the surface in the middle and no two
    // threads make it current at once.
    std::lock_guard windows(m_windowMutex);
    WindowSurface* window = windowSurface(windowNumber);
    if (window && window->image)
        return presentThroughSharedMemory(*context, framebuffer, *target, *window, windowNumber);
    const auto surface = window ? static_cast<EGLSurface>(window->surface) : EGL_NO_SURFACE;
    if (!surface || !eglMakeCurrent(m_display->display, surface, surface, context->context)) {
        // A failed switch may leave the context on a surface or not current, so it is put back
        // without one.
        eglMakeCurrent(m_display->display, EGL_NO_SURFACE, EGL_NO_SURFACE, context->context);
        return false;
    }
    eglSwapInterval(m_display->display, 0); // the frames are paced already: a swap never waits
    refreshSize(*window, windowNumber);
    bool shown = copyIntoWindow(framebuffer, *target, window->width, window->height);
    // The swap is written first so that it runs whatever the copy gave; both must succeed for
    // true.
    shown = eglSwapBuffers(m_display->display, surface) == EGL_TRUE && shown;
    // Releases the surface, so that another thread can present to it or destroy it.
    eglMakeCurrent(m_display->display, EGL_NO_SURFACE, EGL_NO_SURFACE, context->context);
    return shown;
}

// Copies the target, stretched, into the back buffer of the window surface that is current; the
// caller swaps. Framebuffer 0 stands for that surface.
bool EglGpuDevice::copyIntoWindow(unsigned framebuffer, const Target& target, int width, int height) {
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // A context first made current without a surface draws to no buffer of a window until told.
    glDrawBuffer(GL_BACK);
    glViewport(0, 0, width, height);
    // The target's rows run from the picture's top, the window's from its bottom.
    glBlitFramebuffer(0, 0, target.width, target.height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    const bool copied = glGetError() == GL_NO_ERROR;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return copied;
}

// Reads the frame into the window's shared picture and hands it to the server. It is put only
// after a complete read, so a failed one does not reach the window.
bool EglGpuDevice::presentThroughSharedMemory(ThreadContext& context, unsigned framebuffer, const Target& target,
                                              WindowSurface& window, std::uint32_t windowNumber) {
    refreshSize(window, windowNumber);
    std::uint32_t* pixels = window.image->pixelsFor(window.width, window.height);
    if (!pixels || !readInto(context, framebuffer, target, window.width, window.height, pixels))
        return false;
    window.image->put();
    return true;
}

// Reads the target into `pixels` at the given size, which must have room for width × height words.
// A frame of another size is first stretched on the device, into storage kept for the next frame
// of that size.
bool EglGpuDevice::readInto(ThreadContext& context, unsigned framebuffer, const Target& target, int width,
                            int height, std::uint32_t* pixels) {
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint source = framebuffer;
    if (width != target.width || height != target.height) {
        // Storage is made again only when the size changes, so a window that keeps its size costs
        // one allocation.
        if (context.stretchedWidth != width || context.stretchedHeight != height) {
            if (!context.stretchedFramebuffer) {
                glGenFramebuffers(1, &context.stretchedFramebuffer);
                glGenRenderbuffers(1, &context.stretchedRenderbuffer);
            }
            glBindRenderbuffer(GL_RENDERBUFFER, context.stretchedRenderbuffer);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
            glBindFramebuffer(GL_FRAMEBUFFER, context.stretchedFramebuffer);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      context.stretchedRenderbuffer);
            context.stretchedWidth = width;
            context.stretchedHeight = height;
        }
        // Both keep their rows from the picture's top.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, context.stretchedFramebuffer);
        glBlitFramebuffer(0, 0, target.width, target.height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        source = context.stretchedFramebuffer;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // The target's first row is the picture's top, as in a picture for the server.
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return glGetError() == GL_NO_ERROR;
}

// Drops a window's surface, and with it a remembered failure, so a later present starts afresh. If
// the window was prepared, its spare context goes too.
void EglGpuDevice::forgetWindow(std::uint32_t windowNumber) {
    {
        std::lock_guard windows(m_windowMutex);
        const auto it = m_windowSurfaces.find(windowNumber);
        if (it != m_windowSurfaces.end()) {
            destroyWindowSurface(it->second);
            m_windowSurfaces.erase(it);
        }
    }
    bool wasPrepared = false;
    {
        std::lock_guard lock(m_mutex);
        wasPrepared = m_preparedWindows.erase(windowNumber) != 0;
    }
    // No warm-up frame is passed, since the count has just gone down. Off the main thread this
    // does nothing, and the surplus goes at the next call there.
    if (wasPrepared)
        keepSpareContexts(std::nullopt, 0);
}

// Makes a window's surface ahead of its first frame, along with a warmed-up context for the thread
// that will draw it. Windows that cannot be drawn into are left out, so no spare is kept for them.
void EglGpuDevice::prepareWindow(std::uint32_t windowNumber, const std::optional<GpuFrame>& warmUp) {
    if (!m_display->drawsIntoWindows || windowNumber == 0)
        return;
    {
        // Released before `keepSpareContexts`, because `warmUpContext` takes the same lock.
        std::lock_guard windows(m_windowMutex);
        if (!windowSurface(windowNumber))
            return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_preparedWindows.insert(windowNumber);
    }
    keepSpareContexts(warmUp, windowNumber);
}

} // namespace nokto
