#include "graphics/framebuffer.h"

#include <GL/glew.h>

#include "core/logger.h"
#include "events/eventdispatcher.h"
#include "graphics/glcallcounter.h"
#include "graphics/graphics.h"
#include "graphics/screenshot.h"
#include "graphics/texture.h"

namespace {

// The framebuffer bound now; main thread only.
uint32_t s_boundFramebuffer = 0;

} // namespace

FrameBuffer::FrameBuffer()
{
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    m_fbo = fbo;
    if (m_fbo == 0)
        g_logger.warning("Unable to create framebuffer object");
}

FrameBuffer::~FrameBuffer()
{
    if (m_fbo == 0 || !g_graphics.isInitialized())
        return;
    const GLuint fbo = m_fbo;
    g_mainDispatcher.addEvent([fbo] {
        if (g_graphics.isInitialized())
            glDeleteFramebuffers(1, &fbo);
    });
}

uint32_t FrameBuffer::getBoundFramebuffer()
{
    return s_boundFramebuffer;
}

bool FrameBuffer::resize(const Size& size)
{
    if (m_texture && m_texture->getSize() == size)
        return false;
    m_texture = std::make_shared<Texture>(size);
    m_texture->setSmooth(m_smooth);
    m_texture->setUpsideDown(true);
    // A new texture's pixels are undefined until the next bind clears them.
    m_holdsPixels = true;
    m_projectionMatrix = Painter::calculateProjectionMatrix(size);
    m_fillQuad.clear();
    m_fillQuad.addRect(Rect(0, 0, size.width(), size.height()));

    internalBind();
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture->getId(), 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        g_logger.warning("Unable to setup framebuffer object");
    internalRelease();
    return true;
}

Size FrameBuffer::getSize() const
{
    return m_texture ? m_texture->getSize() : Size(-1, -1);
}

void FrameBuffer::internalBind()
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    m_previousFbo = s_boundFramebuffer;
    s_boundFramebuffer = m_fbo;
}

void FrameBuffer::internalRelease()
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_previousFbo);
    s_boundFramebuffer = m_previousFbo;
}

void FrameBuffer::bind()
{
    internalBind();
    if (m_resetPainterOnBind)
        g_painter.resetState();
    m_oldResolution = g_painter.getResolution();
    m_oldProjectionMatrix = g_painter.getProjectionMatrix();
    g_painter.setResolution(getSize(), m_projectionMatrix);
    g_painter.setAlphaWriting(m_alphaWriting);
    // Whole only with the clip rect reset; a fill of another colour is a
    // draw call of its own.
    m_drawCallsAtBind = g_glCalls.drawCalls;
    m_clearedAtBind = m_clearOnBind && m_resetPainterOnBind;
    if (!m_clearOnBind)
        return;
    if (m_color == Color::alpha) {
        g_painter.clear(Color::alpha);
    } else {
        g_painter.setTexture(0, 0);
        g_painter.setColor(m_color);
        g_painter.drawCoords(m_fillQuad, Painter::TriangleStrip);
    }
}

void FrameBuffer::release()
{
    m_holdsPixels = !m_clearedAtBind || g_glCalls.drawCalls != m_drawCallsAtBind;
    internalRelease();
    g_painter.setResolution(m_oldResolution, m_oldProjectionMatrix);
}

void FrameBuffer::prepare(const Rect& dest, const Rect& src, const Color& color, uint8_t flipMode)
{
    const Rect whole(0, 0, getSize().width(), getSize().height());
    const Rect to = dest.isValid() ? dest : whole;
    const Rect from = src.isValid() ? src : whole;
    if (color != m_color)
        m_color = color;
    m_copiesExactly = flipMode == FlipNone && to.size() == from.size();

    m_screenQuad.clear();
    // Source edges as floats: a mirrored quad has its left edge right of its right.
    const auto l = static_cast<float>(from.left());
    const auto t = static_cast<float>(from.top());
    const auto r = static_cast<float>(from.right());
    const auto b = static_cast<float>(from.bottom());
    RectF source = RectF::fromEdges(l, t, r, b);
    if (flipMode == FlipHorizontal)
        source = RectF::fromEdges(r + 1, t, l - 1, b);
    else if (flipMode == FlipVertical)
        source = RectF::fromEdges(l, b + 1, r, t - 1);
    m_screenQuad.addRect(RectF::fromEdges(static_cast<float>(to.left()), static_cast<float>(to.top()),
                                          static_cast<float>(to.right()), static_cast<float>(to.bottom())),
                         source);
}

void FrameBuffer::draw()
{
    // Without a texture the painter would draw whatever is bound.
    if (!m_texture)
        return;
    // A copy pixel for pixel samples every texel at its centre: the nearest
    // texel is what the smooth filter gives there, at a fraction of the
    // software rasteriser's cost for a window-sized layer.
    const bool exact = m_copiesExactly && g_painter.getTransformMatrix() == IdentityMatrix &&
                       g_painter.getProjectionMatrix() == Painter::calculateProjectionMatrix(g_painter.getResolution());
    m_texture->setSmooth(m_smooth && !exact);
    if (m_disableBlend)
        glDisable(GL_BLEND);
    g_painter.setCompositionMode(m_compositionMode);
    // Premultiplied pixels take a tint and an opacity on all four channels,
    // as the alpha of the draws they hold would have taken them: the
    // programs apply both to the alpha only.
    const Color tint = g_painter.getColor();
    const float opacity = g_painter.getOpacity();
    const bool scaled = !m_disableBlend && m_compositionMode == CompositionMode::Premultiplied &&
                        (tint != Color::white || opacity != 1.0f);
    if (scaled) {
        const float alpha = tint.a() * opacity;
        g_painter.setColor(Color::fromChannels(tint.r() * alpha, tint.g() * alpha, tint.b() * alpha, alpha));
        g_painter.setOpacity(1.0f);
    }
    g_painter.setTexture(m_texture);
    g_painter.drawCoords(m_screenQuad, Painter::TriangleStrip);
    if (scaled) {
        g_painter.setColor(tint);
        g_painter.setOpacity(opacity);
    }
    g_painter.resetCompositionMode();
    if (m_disableBlend)
        glEnable(GL_BLEND);
}

void FrameBuffer::draw(const Rect& dest, uint8_t flipMode)
{
    prepare(dest, Rect(), Color::alpha, flipMode);
    draw();
}

void FrameBuffer::setSmooth(bool smooth)
{
    m_smooth = smooth;
    m_texture.reset();
}

void FrameBuffer::doScreenshot(std::string fileName, uint16_t x, uint16_t y)
{
    if (fileName.empty())
        return;
    g_mainDispatcher.addEvent([weak = weak_from_this(), fileName = std::move(fileName), x, y] {
        const auto self = weak.lock();
        if (!self || !self->isValid())
            return;
        self->internalBind();
        const Size size = self->getSize();
        // GL rows start at the bottom, where the map keeps two sprite sizes.
        const Rect area(x / 3, static_cast<int>(y / 1.5), size.width() - x, size.height() - y);
        saveScreenshot(fileName, area, "Can't do map screenshot: ");
        self->internalRelease();
    });
}
