/*
 * Gets EGL displays that need no window and answers questions about the renderer and configs
 * behind them. A display comes either from no window system at all or from an existing xcb
 * connection, and only the second kind is returned initialized. The hardware checks read extension
 * strings, and each falls back to the answer "not known to be software" when EGL cannot tell. No
 * state is kept here beyond EGL's own.
 */
#include "backends/linux/EglDisplaySetup.h"

#include <EGL/eglext.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace nokto::eglsetup {

namespace {

bool hasExtension(EGLDisplay display, const char* name) {
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    return extensions && std::strstr(extensions, name);
}

} // namespace

// Reading the error also resets it, so call this straight after the failed step, before another
// EGL call. A step "eglInitialize" with code 0x3001 gives "eglInitialize failed, EGL error
// 0x3001".
std::string eglError(const char* step) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", unsigned(eglGetError()));
    return std::string(step) + " failed, EGL error " + code;
}

EGLDisplay surfacelessDisplay() {
    if (hasExtension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
        return eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

EGLDisplay connectionDisplay(xcb_connection_t* connection, int screenNumber) {
    if (!connection || !hasExtension(EGL_NO_DISPLAY, "EGL_EXT_platform_xcb"))
        return EGL_NO_DISPLAY;
    const EGLAttrib attributes[] = {EGL_PLATFORM_XCB_SCREEN_EXT, screenNumber, EGL_NONE};
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_XCB_EXT, connection, attributes);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return EGL_NO_DISPLAY;
    // Display extensions can be queried only once the display is initialized. Both are needed to
    // make a context current with neither a surface nor a config.
    if (hasExtension(display, "EGL_KHR_surfaceless_context") && hasExtension(display, "EGL_KHR_no_config_context"))
        return display;
    eglTerminate(display);
    return EGL_NO_DISPLAY;
}

bool drawsInSoftware(EGLDisplay display) {
    const auto queryDisplay =
        reinterpret_cast<PFNEGLQUERYDISPLAYATTRIBEXTPROC>(eglGetProcAddress("eglQueryDisplayAttribEXT"));
    const auto queryDevice =
        reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    EGLAttrib device = 0;
    // eglGetProcAddress may return a pointer even for an unsupported function, so the extension
    // string is checked before the first call.
    if (!queryDisplay || !queryDevice || !hasExtension(EGL_NO_DISPLAY, "EGL_EXT_device_query") ||
        !queryDisplay(display, EGL_DEVICE_EXT, &device) || !device)
        return false;
    const char* extensions = queryDevice(reinterpret_cast<EGLDeviceEXT>(device), EGL_EXTENSIONS);
    return extensions && std::strstr(extensions, "EGL_MESA_device_software");
}

bool listsGraphicsCard() {
    const auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    const auto queryDevice =
        reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    // The first query only counts the devices, the second fills the list and may lower the count.
    EGLint count = 0;
    if (!queryDevices || !queryDevice || !hasExtension(EGL_NO_DISPLAY, "EGL_EXT_device_enumeration") ||
        !queryDevices(0, nullptr, &count) || count < 1)
        return true;
    std::vector<EGLDeviceEXT> devices(std::size_t(count), nullptr);
    if (!queryDevices(count, devices.data(), &count))
        return true;
    for (EGLint i = 0; i < count; ++i) {
        const char* extensions = queryDevice(devices[std::size_t(i)], EGL_EXTENSIONS);
        // One device without the software mark settles it; a device with no extension string
        // counts as a card.
        if (!extensions || !std::strstr(extensions, "EGL_MESA_device_software"))
            return true;
    }
    return false;
}

bool namesSoftwareRenderer(const std::string& renderer) {
    std::string lower = renderer;
    // Going through unsigned char keeps tolower defined for bytes above 127.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* name : {"llvmpipe", "softpipe", "swrast"})
        if (lower.find(name) != std::string::npos)
            return true;
    return false;
}

std::optional<EGLConfig> windowConfigFor(EGLDisplay display, int depth) {
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display, wanted, nullptr, 0, &count) || count < 1)
        return std::nullopt;
    std::vector<EGLConfig> configs(std::size_t(count), nullptr);
    eglChooseConfig(display, wanted, configs.data(), count, &count);
    // EGL_BUFFER_SIZE sums the colour and alpha bits: depth 24 takes 8+8+8+0 and passes over
    // 8+8+8+8 = 32.
    for (EGLConfig config : configs) {
        EGLint size = 0;
        if (eglGetConfigAttrib(display, config, EGL_BUFFER_SIZE, &size) && size == depth)
            return config;
    }
    return std::nullopt;
}

} // namespace nokto::eglsetup
