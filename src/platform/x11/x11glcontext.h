#pragma once

// The GLX side of the window, kept apart so that only its own translation
// unit sees <GL/glx.h>: GLEW's GLX header would turn these calls into
// pointers that are null until glewInit.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace x11gl {

struct FrameConfig
{
    void* fbConfig{nullptr};
    XVisualInfo* visual{nullptr};
};

// The display's server has the GLX extension (OpenGL for its windows).
bool hasGlx(Display* display);
// A double-buffered 8-bit RGBA window config; visual is null when none fits.
FrameConfig chooseFrameConfig(Display* display, int screen);
// A compatibility-profile context, or null.
void* createContext(Display* display, const FrameConfig& config);
bool makeCurrent(Display* display, Window window, void* context);
bool releaseCurrent(Display* display);
void destroyContext(Display* display, void* context);
void swapBuffers(Display* display, Window window);
// The largest viewport the current context draws into, through the two
// arguments; they stay as they are without a current context.
void limitToViewport(int& width, int& height);

bool isExtensionSupported(Display* display, int screen, const char* extension);
void* getProcAddress(const char* name);
// Through GLX_EXT_swap_control or GLX_MESA_swap_control; false without either.
bool setSwapInterval(Display* display, int screen, Window window, int interval);

} // namespace x11gl
