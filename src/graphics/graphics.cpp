#include "graphics/graphics.h"

#include <GL/glew.h>

#include "core/logger.h"
#include "graphics/texturemanager.h"

Graphics g_graphics;

void Graphics::init()
{
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    // GLX-only GLEW may report "no GLX display" for some contexts while GL
    // itself works; the functions we need are core ones.
    if (result != GLEW_OK && result != GLEW_ERROR_NO_GLX_DISPLAY)
        g_logger.error("Unable to initialize GLEW: {}", reinterpret_cast<const char*>(glewGetErrorString(result)));

    const auto* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    g_logger.info("GPU {} ({}), OpenGL {}", renderer ? renderer : "?", vendor ? vendor : "?", version ? version : "?");

    glDisable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    m_initialized.store(true, std::memory_order_release);
}

void Graphics::terminate()
{
    g_textures.terminate();
    m_initialized.store(false, std::memory_order_release);
}
