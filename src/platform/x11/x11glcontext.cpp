/*
 * Wraps GLX for the window: it picks a config, creates a context for it, binds, swaps and releases
 * it, passing GLX handles around as void pointers. The order is chooseFrameConfig, createContext
 * with the same config, then makeCurrent on a window made with that config's visual.
 * limitToViewport and the MESA path of setSwapInterval act on the context current in the calling
 * thread.
 */
#include "platform/x11/x11glcontext.h"

#include <algorithm>
#include <cstring>

#include <GL/glx.h>

namespace x11gl {

bool hasGlx(Display* display)
{
    int errorBase = 0, eventBase = 0;
    return glXQueryExtension(display, &errorBase, &eventBase) == True;
}

// On success the caller owns the visual and must XFree it.
FrameConfig chooseFrameConfig(Display* display, int screen)
{
    // The sizes are minimums, and glXChooseFBConfig sorts the matches by its own rules.
    const int attributes[] = {
        GLX_X_RENDERABLE, True,
        GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
        GLX_RENDER_TYPE, GLX_RGBA_BIT,
        GLX_X_VISUAL_TYPE, GLX_TRUE_COLOR,
        GLX_DOUBLEBUFFER, True,
        GLX_RED_SIZE, 8,
        GLX_GREEN_SIZE, 8,
        GLX_BLUE_SIZE, 8,
        GLX_ALPHA_SIZE, 8,
        None
    };
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &count);
    FrameConfig result;
    if (!configs)
        return result;
    // The first config is the best match; take it as long as it has a visual.
    for (int i = 0; i < count && !result.visual; ++i) {
        if (XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[i])) {
            result.fbConfig = configs[i];
            result.visual = visual;
        }
    }
    // Frees the array alone; the config handle copied into the result stays valid.
    XFree(configs);
    return result;
}

// Asks for a compatibility profile by name first, and falls back to glXCreateNewContext when the
// extension is absent or that attempt gives null. Both ask for direct rendering and share no
// objects with another context.
void* createContext(Display* display, const FrameConfig& config)
{
    const auto fbConfig = static_cast<GLXFBConfig>(config.fbConfig);
    GLXContext context = nullptr;
    if (isExtensionSupported(display, DefaultScreen(display), "GLX_ARB_create_context_profile")) {
        const auto createAttribs = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
        if (createAttribs) {
            // The painter draws from client-side arrays, which core profiles lack.
            const int attributes[] = {GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB, None};
            context = createAttribs(display, fbConfig, nullptr, True, attributes);
        }
    }
    if (!context)
        context = glXCreateNewContext(display, fbConfig, GLX_RGBA_TYPE, nullptr, True);
    return context;
}

bool makeCurrent(Display* display, Window window, void* context)
{
    return glXMakeCurrent(display, window, static_cast<GLXContext>(context));
}

bool releaseCurrent(Display* display)
{
    return glXMakeCurrent(display, None, nullptr);
}

// GLX puts off destroying a context that is still current until it is released, so releaseCurrent
// comes first.
void destroyContext(Display* display, void* context)
{
    glXDestroyContext(display, static_cast<GLXContext>(context));
}

void swapBuffers(Display* display, Window window)
{
    glXSwapBuffers(display, window);
}

bool isExtensionSupported(Display* display, int screen, const char* extension)
{
    const char* extensions = glXQueryExtensionsString(display, screen);
    if (!extensions)
        return false;
    // Whole names only: one extension name can be the prefix of another.
    const size_t length = std::strlen(extension);
    // Searching for GLX_EXT_swap_control in "GLX_EXT_swap_control_tear GLX_EXT_swap_control", the
    // first hit is followed by '_' at offset 20 and is passed over; the second ends the string and
    // counts.
    for (const char* at = std::strstr(extensions, extension); at; at = std::strstr(at + 1, extension)) {
        const bool startsWord = at == extensions || at[-1] == ' ';
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

void* getProcAddress(const char* name)
{
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

bool setSwapInterval(Display* display, int screen, Window window, int interval)
{
    // The pointers exist even where the server lacks the extension, so the
    // extension string decides.
    if (isExtensionSupported(display, screen, "GLX_EXT_swap_control")) {
        if (const auto swapInterval = reinterpret_cast<PFNGLXSWAPINTERVALEXTPROC>(getProcAddress("glXSwapIntervalEXT"))) {
            // The EXT call returns nothing, so true here means the request was made, not that the
            // driver obeys it.
            swapInterval(display, window, interval);
            return true;
        }
    }
    if (isExtensionSupported(display, screen, "GLX_MESA_swap_control")) {
        if (const auto swapInterval = reinterpret_cast<PFNGLXSWAPINTERVALMESAPROC>(getProcAddress("glXSwapIntervalMESA")))
            return swapInterval(static_cast<unsigned>(interval)) == 0;
    }
    return false;
}

} // namespace x11gl

// Lowers the arguments but does not raise them: a width of 7680 with a limit of 4096 becomes 4096,
// while 1000 stays.
void x11gl::limitToViewport(int& width, int& height)
{
    if (!glXGetCurrentContext())
        return;
    // Zeros survive if the query writes nothing, and a limit of 0 is then ignored instead of
    // shrinking the size to nothing.
    GLint dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    if (dims[0] > 0)
        width = std::min(width, static_cast<int>(dims[0]));
    if (dims[1] > 0)
        height = std::min(height, static_cast<int>(dims[1]));
}
