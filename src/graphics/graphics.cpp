/*
 * Brings up OpenGL on the current context, then the parts that draw with it. init reads the
 * driver's strings, loads the entry points and sets the base state and limits before it starts the
 * painter, textures and font loader. An atomic flag tells other code, such as the FrameBuffer
 * destructor, whether GL may be used.
 */
#include "graphics/graphics.h"

#include <GL/glew.h>

#include "core/global.h"
#include "core/logger.h"
#include "graphics/fontmanager.h"
#include "graphics/painter.h"
#include "graphics/ttfloader.h"
#include "graphics/windowcursor.h"
#include "graphics/windowicon.h"
#include "graphics/texturemanager.h"

namespace
{
    Global<Graphics> s_graphics;
}

constinit Graphics& g_graphics = s_graphics.object;

namespace {

void readString(GLenum name, std::string& into)
{
    // glGetString returns null on failure, which a std::string must not be assigned; the old value
    // then stays.
    if (const auto* text = reinterpret_cast<const char*>(glGetString(name)))
        into = text;
}

// Drivers with only the EXT framebuffer extension serve the same six
// calls under other names.
void useExtFramebufferEntryPoints()
{
    if (GLEW_ARB_framebuffer_object || !GLEW_EXT_framebuffer_object)
        return;
    glGenFramebuffers = glGenFramebuffersEXT;
    glDeleteFramebuffers = glDeleteFramebuffersEXT;
    glBindFramebuffer = glBindFramebufferEXT;
    glFramebufferTexture2D = glFramebufferTexture2DEXT;
    glCheckFramebufferStatus = glCheckFramebufferStatusEXT;
    glGenerateMipmap = glGenerateMipmapEXT;
}

} // namespace

void Graphics::init()
{
    readString(GL_VENDOR, m_vendor);
    readString(GL_RENDERER, m_renderer);
    readString(GL_VERSION, m_version);
    readString(GL_EXTENSIONS, m_extensions);
    g_logger.info("GPU {}", m_renderer);
    g_logger.info("OpenGL {}", m_version);

    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    // GLEW built for GLX may find no GLX display for a context made
    // through newer GLX calls while GL itself works.
    if (result != GLEW_OK && result != GLEW_ERROR_NO_GLX_DISPLAY)
        g_logger.fatal("Unable to init GLEW: {}", reinterpret_cast<const char*>(glewGetErrorString(result)));
    // Has to follow glewInit, which fills the extension flags and the pointers copied here.
    useExtFramebufferEntryPoints();

    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);

    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    const int known = m_maxTextureSize.load(std::memory_order_relaxed);
    // The limit only ever goes down: after 8192, a later init reading 4096 stores 4096, while
    // 16384 changes nothing.
    if (known == -1 || known > maxTextureSize)
        m_maxTextureSize.store(maxTextureSize, std::memory_order_relaxed);
    glGetIntegerv(GL_ALPHA_BITS, &m_alphaBits);

    // The release store makes the strings and alpha bits visible to a thread that sees true.
    m_initialized.store(true, std::memory_order_release);
    g_painter.init();
    g_textures.init();
    TTFLoader::init();
    installWindowIconLoader();
    installWindowCursorLoader();
}

void Graphics::terminate()
{
    g_painter.terminate();
    g_fonts.terminate();
    g_textures.terminate();
    // Cleared last, so the shutdown calls above still find GL marked usable.
    m_initialized.store(false, std::memory_order_release);
}
