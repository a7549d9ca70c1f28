#include "backends/linux/EglGpuDevice.h"

#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace nokto {

struct EglGpuDevice::Context {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    // EGL runs on the program's X connection and the context takes any window surface.
    bool drawsIntoWindows = false;
};

namespace {

// How often the run loop looks at the fences of frames in flight.
constexpr Seconds pollInterval = 0.001;

std::string eglError(const char* step) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", unsigned(eglGetError()));
    return std::string(step) + " failed, EGL error " + code;
}

bool hasExtension(EGLDisplay display, const char* name) {
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    return extensions && std::strstr(extensions, name);
}

EGLDisplay surfacelessDisplay() {
    if (hasExtension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
        return eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

// EGL on the program's own X connection, initialised, when it can render without a surface and make
// contexts that take any window's surface; else none.
EGLDisplay connectionDisplay(xcb_connection_t* connection, int screenNumber) {
    if (!connection || !hasExtension(EGL_NO_DISPLAY, "EGL_EXT_platform_xcb"))
        return EGL_NO_DISPLAY;
    const EGLAttrib attributes[] = {EGL_PLATFORM_XCB_SCREEN_EXT, screenNumber, EGL_NONE};
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_XCB_EXT, connection, attributes);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return EGL_NO_DISPLAY;
    if (hasExtension(display, "EGL_KHR_surfaceless_context") && hasExtension(display, "EGL_KHR_no_config_context"))
        return display;
    eglTerminate(display);
    return EGL_NO_DISPLAY;
}

// A window configuration whose colour buffer has the window's depth (32 for our ARGB panels), so the
// finished picture goes to the window with its alpha.
std::optional<EGLConfig> windowConfigFor(EGLDisplay display, int depth) {
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display, wanted, nullptr, 0, &count) || count < 1)
        return std::nullopt;
    std::vector<EGLConfig> configs(std::size_t(count), nullptr);
    eglChooseConfig(display, wanted, configs.data(), count, &count);
    for (EGLConfig config : configs) {
        EGLint size = 0;
        if (eglGetConfigAttrib(display, config, EGL_BUFFER_SIZE, &size) && size == depth)
            return config;
    }
    return std::nullopt;
}

std::optional<std::string> shaderLog(GLuint shader, const char* stage) {
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok)
        return std::nullopt;
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    return std::string(stage) + ": " + log;
}

} // namespace

EglGpuDevice::EglGpuDevice(RunLoop& runLoop, xcb_connection_t* connection, int screenNumber)
    : m_runLoop(runLoop), m_connection(connection), m_screenNumber(screenNumber),
      m_context(std::make_unique<Context>()) {}

EglGpuDevice::~EglGpuDevice() {
    *m_alive = false;
    if (m_context->display == EGL_NO_DISPLAY)
        return;
    for (const auto& [window, surface] : m_windowSurfaces)
        if (surface)
            eglDestroySurface(m_context->display, static_cast<EGLSurface>(surface));
    if (makeCurrent()) {
        for (auto& [id, frame] : m_inFlight) {
            glDeleteSync(static_cast<GLsync>(frame.fence));
            glDeleteQueries(2, frame.queries);
        }
        for (auto& [id, target] : m_targets) {
            glDeleteFramebuffers(1, &target.framebuffer);
            glDeleteTextures(1, &target.texture);
        }
    }
    eglMakeCurrent(m_context->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_context->context != EGL_NO_CONTEXT)
        eglDestroyContext(m_context->display, m_context->context);
    eglTerminate(m_context->display);
}

bool EglGpuDevice::makeCurrent() {
    if (m_context->context == EGL_NO_CONTEXT)
        return false;
    if (eglGetCurrentContext() == m_context->context)
        return true;
    return eglMakeCurrent(m_context->display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context->context) == EGL_TRUE;
}

std::optional<std::string> EglGpuDevice::start() {
    Context& c = *m_context;
    c.display = connectionDisplay(m_connection, m_screenNumber);
    c.drawsIntoWindows = c.display != EGL_NO_DISPLAY;
    if (!c.drawsIntoWindows) {
        c.display = surfacelessDisplay();
        if (c.display == EGL_NO_DISPLAY)
            return eglError("eglGetDisplay");
        if (!eglInitialize(c.display, nullptr, nullptr)) {
            std::string error = eglError("eglInitialize");
            c.display = EGL_NO_DISPLAY;
            return error;
        }
    }
    if (!eglBindAPI(EGL_OPENGL_API))
        return eglError("eglBindAPI");
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // A context without a config serves a surfaceless display and takes any window's surface.
    if (c.drawsIntoWindows || !eglChooseConfig(c.display, configAttributes, &config, 1, &count) || count < 1)
        config = nullptr;
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                       EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                       EGL_NONE};
    c.context = eglCreateContext(c.display, config, EGL_NO_CONTEXT, contextAttributes);
    if (c.context == EGL_NO_CONTEXT)
        return eglError("eglCreateContext (OpenGL 3.3 core)");
    if (!makeCurrent())
        return eglError("eglMakeCurrent without a surface");
    const GLubyte* renderer = glGetString(GL_RENDERER);
    m_name = renderer ? reinterpret_cast<const char*>(renderer) : "OpenGL";
    glGenVertexArrays(1, &m_vertexArray);
    glGenBuffers(1, &m_uniformBuffer);
    glBindBuffer(GL_UNIFORM_BUFFER, m_uniformBuffer);
    glBufferData(GL_UNIFORM_BUFFER, 64, nullptr, GL_DYNAMIC_DRAW);
    return std::nullopt;
}

std::variant<GpuProgramId, std::string> EglGpuDevice::compileProgram(const GpuProgramSource& source) {
    if (!makeCurrent())
        return std::string("no context");
    auto compile = [](GLenum type, const std::string& text) {
        const GLuint shader = glCreateShader(type);
        const char* data = text.c_str();
        glShaderSource(shader, 1, &data, nullptr);
        glCompileShader(shader);
        return shader;
    };
    const GLuint vertex = compile(GL_VERTEX_SHADER, source.vertex);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, source.fragment);
    std::optional<std::string> error = shaderLog(vertex, "vertex");
    if (!error)
        error = shaderLog(fragment, "fragment");
    GLuint program = 0;
    if (!error) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) {
            char log[2048] = {};
            glGetProgramInfoLog(program, sizeof log, nullptr, log);
            error = std::string("link: ") + log;
            glDeleteProgram(program);
        } else {
            // A linked program no longer needs its stages; detached, their compiled form is freed now
            // instead of living as long as the program.
            glDetachShader(program, vertex);
            glDetachShader(program, fragment);
        }
    }
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (error)
        return *error;
    const GLuint block = glGetUniformBlockIndex(program, "FX");
    if (block != GL_INVALID_INDEX)
        glUniformBlockBinding(program, block, 0);
    glUseProgram(program);
    if (const GLint sampler = glGetUniformLocation(program, "noiseTex"); sampler >= 0)
        glUniform1i(sampler, 0);
    return GpuProgramId(program);
}

std::optional<GpuTextureId> EglGpuDevice::makeTexture(int width, int height, const std::vector<std::uint8_t>& rgba) {
    if (!makeCurrent() || width < 1 || height < 1 || rgba.size() != std::size_t(width) * std::size_t(height) * 4)
        return std::nullopt;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &texture);
        return std::nullopt;
    }
    return GpuTextureId(texture);
}

std::optional<GpuSurface> EglGpuDevice::makeRenderTarget(int width, int height) {
    if (!makeCurrent() || width < 1 || height < 1)
        return std::nullopt;
    Target target{0, 0, width, height};
    glGenTextures(1, &target.texture);
    glBindTexture(GL_TEXTURE_2D, target.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenFramebuffers(1, &target.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete || glGetError() != GL_NO_ERROR) {
        glDeleteFramebuffers(1, &target.framebuffer);
        glDeleteTextures(1, &target.texture);
        return std::nullopt;
    }
    const GpuTargetId id = m_nextTarget++;
    m_targets[id] = target;
    return GpuSurface{id, width, height};
}

void EglGpuDevice::releaseRenderTarget(GpuTargetId id) {
    const auto it = m_targets.find(id);
    if (it == m_targets.end() || !makeCurrent())
        return;
    glDeleteFramebuffers(1, &it->second.framebuffer);
    glDeleteTextures(1, &it->second.texture);
    m_targets.erase(it);
}

std::optional<GpuFrameId> EglGpuDevice::submit(const GpuFrame& frame, std::function<void(GpuCompletion)> completed) {
    const auto target = m_targets.find(frame.target);
    if (target == m_targets.end() || !makeCurrent())
        return std::nullopt;
    while (glGetError() != GL_NO_ERROR) {
    }
    InFlight flight;
    glGenQueries(2, flight.queries);
    glQueryCounter(flight.queries[0], GL_TIMESTAMP);
    glBindFramebuffer(GL_FRAMEBUFFER, target->second.framebuffer);
    glViewport(0, 0, target->second.width, target->second.height);
    glBindVertexArray(m_vertexArray);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, m_uniformBuffer);
    glActiveTexture(GL_TEXTURE0);
    for (const GpuDraw& draw : frame.draws) {
        glUseProgram(draw.program);
        glBindBuffer(GL_UNIFORM_BUFFER, m_uniformBuffer);
        glBufferSubData(GL_UNIFORM_BUFFER, 0, GLsizeiptr(draw.uniforms.size()), draw.uniforms.data());
        glBindTexture(GL_TEXTURE_2D, draw.texture);
        if (draw.blend == GpuBlend::replace) {
            glDisable(GL_BLEND);
        } else {
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, draw.blend == GpuBlend::additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        }
        if (draw.instanceCount > 1)
            glDrawArraysInstanced(GL_TRIANGLES, 0, draw.vertexCount, draw.instanceCount);
        else
            glDrawArrays(GL_TRIANGLES, 0, draw.vertexCount);
    }
    glQueryCounter(flight.queries[1], GL_TIMESTAMP);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    flight.failed = glGetError() != GL_NO_ERROR;
    flight.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    if (!flight.fence) {
        glDeleteQueries(2, flight.queries);
        return std::nullopt;
    }
    flight.completed = std::move(completed);
    const GpuFrameId id = m_nextFrame++;
    m_inFlight.emplace(id, std::move(flight));
    pollSoon();
    return id;
}

GpuCompletion EglGpuDevice::finish(GpuFrameId id) {
    InFlight flight = std::move(m_inFlight.at(id));
    m_inFlight.erase(id);
    GpuCompletion outcome{!flight.failed, 0};
    GLuint64 begin = 0, end = 0;
    glGetQueryObjectui64v(flight.queries[0], GL_QUERY_RESULT, &begin);
    glGetQueryObjectui64v(flight.queries[1], GL_QUERY_RESULT, &end);
    if (end > begin)
        outcome.gpuMilliseconds = double(end - begin) / 1e6;
    glDeleteQueries(2, flight.queries);
    glDeleteSync(static_cast<GLsync>(flight.fence));
    if (flight.completed)
        flight.completed(outcome);
    return outcome;
}

void EglGpuDevice::pollSoon() {
    if (m_polling)
        return;
    m_polling = true;
    std::weak_ptr<bool> alive = m_alive;
    m_runLoop.postAfter(pollInterval, [this, alive] {
        if (!alive.lock())
            return;
        m_polling = false;
        poll();
    });
}

void EglGpuDevice::poll() {
    if (!makeCurrent())
        return;
    std::vector<GpuFrameId> done;
    for (const auto& [id, flight] : m_inFlight) {
        const GLenum state = glClientWaitSync(static_cast<GLsync>(flight.fence), 0, 0);
        if (state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED || state == GL_WAIT_FAILED)
            done.push_back(id);
    }
    // Completion handlers may submit or wait; each frame is looked up again.
    for (GpuFrameId id : done)
        if (m_inFlight.count(id))
            finish(id);
    if (!m_inFlight.empty())
        pollSoon();
}

std::optional<GpuCompletion> EglGpuDevice::wait(GpuFrameId id, std::optional<Seconds> timeout) {
    const auto it = m_inFlight.find(id);
    if (it == m_inFlight.end() || !makeCurrent())
        return std::nullopt;
    const GLuint64 nanoseconds = timeout ? GLuint64(std::max(*timeout, 0.0) * 1e9) : GL_TIMEOUT_IGNORED;
    const GLenum state =
        glClientWaitSync(static_cast<GLsync>(it->second.fence), GL_SYNC_FLUSH_COMMANDS_BIT, nanoseconds);
    if (state == GL_TIMEOUT_EXPIRED)
        return std::nullopt;
    if (state == GL_WAIT_FAILED)
        it->second.failed = true;
    return finish(id);
}

std::optional<Image> EglGpuDevice::readBack(GpuTargetId id) {
    const auto it = m_targets.find(id);
    if (it == m_targets.end() || !makeCurrent())
        return std::nullopt;
    Image image(it->second.width, it->second.height);
    glBindFramebuffer(GL_FRAMEBUFFER, it->second.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Words of blue, green, red and alpha in memory order: premultiplied ARGB words on this machine.
    glReadPixels(0, 0, image.width, image.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, image.pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (glGetError() != GL_NO_ERROR)
        return std::nullopt;
    return image;
}

void* EglGpuDevice::windowSurface(std::uint32_t windowNumber) {
    if (const auto known = m_windowSurfaces.find(windowNumber); known != m_windowSurfaces.end())
        return known->second;
    EGLSurface surface = EGL_NO_SURFACE;
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, windowNumber), nullptr);
    if (geometry) {
        if (const std::optional<EGLConfig> config = windowConfigFor(m_context->display, geometry->depth)) {
            xcb_window_t window = windowNumber;
            surface = eglCreatePlatformWindowSurface(m_context->display, *config, &window, nullptr);
        }
        std::free(geometry);
    }
    m_windowSurfaces[windowNumber] = surface == EGL_NO_SURFACE ? nullptr : surface;
    return m_windowSurfaces[windowNumber];
}

bool EglGpuDevice::presentInWindow(GpuTargetId id, std::uint32_t windowNumber) {
    const auto target = m_targets.find(id);
    if (!m_context->drawsIntoWindows || target == m_targets.end() || windowNumber == 0 || !makeCurrent())
        return false;
    const auto surface = static_cast<EGLSurface>(windowSurface(windowNumber));
    if (!surface || !eglMakeCurrent(m_context->display, surface, surface, m_context->context)) {
        makeCurrent();
        return false;
    }
    eglSwapInterval(m_context->display, 0); // the frames are paced already: a swap never waits
    EGLint width = 0, height = 0;
    eglQuerySurface(m_context->display, surface, EGL_WIDTH, &width);
    eglQuerySurface(m_context->display, surface, EGL_HEIGHT, &height);
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target->second.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // A context first made current without a surface draws to no buffer of a window until told.
    glDrawBuffer(GL_BACK);
    glViewport(0, 0, width, height);
    // The target's rows run from the picture's top, the window's from its bottom.
    glBlitFramebuffer(0, 0, target->second.width, target->second.height, 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    bool shown = glGetError() == GL_NO_ERROR;
    shown = eglSwapBuffers(m_context->display, surface) == EGL_TRUE && shown;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    eglMakeCurrent(m_context->display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context->context);
    return shown;
}

void EglGpuDevice::forgetWindow(std::uint32_t windowNumber) {
    const auto it = m_windowSurfaces.find(windowNumber);
    if (it == m_windowSurfaces.end())
        return;
    if (it->second)
        eglDestroySurface(m_context->display, static_cast<EGLSurface>(it->second));
    m_windowSurfaces.erase(it);
}

} // namespace nokto
