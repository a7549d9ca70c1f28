#pragma once

// How the drawing device sets EGL up: which display it opens (on the program's X connection, or without a
// surface), whether the renderer behind it draws in software, and the window configuration a window's
// surface takes.

#include <EGL/egl.h>

#include <optional>
#include <string>

struct xcb_connection_t;

namespace nokto::eglsetup {

// "<step> failed, EGL error 0x…", from EGL's last error.
std::string eglError(const char* step);

// EGL's display for rendering without any window system.
EGLDisplay surfacelessDisplay();

// EGL on the program's own X connection, initialised, when it can render without a surface and make
// contexts that take any window's surface; else none.
EGLDisplay connectionDisplay(xcb_connection_t* connection, int screenNumber);

// Whether the display's device draws in the program's memory rather than on a graphics card.
bool drawsInSoftware(EGLDisplay display);

// Whether EGL lists a graphics card among its devices; true when it cannot tell. Listing the devices loads no
// driver, so a machine with only the software rasteriser is known without the memory and the second its
// start would cost.
bool listsGraphicsCard();

// Whether OpenGL's renderer string names one of Mesa's software rasterisers.
bool namesSoftwareRenderer(const std::string& renderer);

// A window configuration whose colour buffer has the window's depth (32 for our ARGB panels), so the
// finished picture goes to the window with its alpha.
std::optional<EGLConfig> windowConfigFor(EGLDisplay display, int depth);

} // namespace nokto::eglsetup
