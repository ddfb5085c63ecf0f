#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/coordsbuffer.h"
#include "graphics/declarations.h"
#include "graphics/painter.h"
#include "stdext/color.h"
#include "stdext/geometry.h"

// An off-screen render target: a GL framebuffer object with one colour
// texture. Between bind and release the painter draws into it in the
// buffer's own pixel coordinates; bindings nest. GL work on the main
// thread; the destructor may run anywhere.
class FrameBuffer : public std::enable_shared_from_this<FrameBuffer>
{
public:
    enum FlipMode : uint8_t
    {
        FlipNone = 0,
        FlipHorizontal = 1,
        FlipVertical = 2,
    };

    FrameBuffer();
    ~FrameBuffer();
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    // False when the texture already has that size.
    bool resize(const Size& size);
    Size getSize() const;

    void bind();
    void release();

    // Where and how the next draw puts the buffer; an invalid rectangle
    // stands for the whole buffer.
    void prepare(const Rect& dest, const Rect& src, const Color& color = Color::alpha, uint8_t flipMode = FlipNone);
    void draw();
    void draw(const Rect& dest, uint8_t flipMode = FlipNone);

    // Any thread, on a buffer held by a shared pointer: the pixels are read
    // on the main thread (unless the buffer is gone by then) and saved as a
    // PNG on the worker pool, leaving out x / 3 columns on the left,
    // 2x / 3 on the right, and y / 3 rows at the top, 2y / 3 at the bottom.
    void doScreenshot(std::string fileName, uint16_t x, uint16_t y);

    // Drops the texture; the next resize makes one with the new filter.
    void setSmooth(bool smooth);
    void disableBlend() { m_disableBlend = true; }
    void setAlphaWriting(bool alphaWriting) { m_alphaWriting = alphaWriting; }
    void setResetPainterOnBind(bool reset) { m_resetPainterOnBind = reset; }
    void setClearOnBind(bool clear) { m_clearOnBind = clear; }
    void setCompositionMode(CompositionMode mode) { m_compositionMode = mode; }

    const TexturePtr& getTexture() const { return m_texture; }
    const Color& getColor() const { return m_color; }
    CompositionMode getCompositionMode() const { return m_compositionMode; }
    uint32_t getId() const { return m_fbo; }
    bool isSmooth() const { return m_smooth; }
    bool isValid() const { return m_texture != nullptr; }
    // False when the last bind cleared the buffer to transparent and nothing
    // was drawn before its release: composed normally, it changes no pixel.
    bool holdsPixels() const { return m_holdsPixels; }
    bool composesNormally() const
    {
        return !m_disableBlend &&
               (m_compositionMode == CompositionMode::Normal || m_compositionMode == CompositionMode::Premultiplied);
    }

    // The framebuffer bound now; 0 is the window.
    static uint32_t getBoundFramebuffer();

private:
    void internalBind();
    void internalRelease();

    Color m_color{Color::alpha};
    Size m_oldResolution{-1, -1};
    Matrix3 m_projectionMatrix;
    Matrix3 m_oldProjectionMatrix;
    TexturePtr m_texture;
    uint32_t m_fbo{0};
    uint32_t m_previousFbo{0};
    // Cleared to transparent and drawn into with alpha blending, its pixels
    // carry their alpha already: composed normally, they would be blended twice.
    CompositionMode m_compositionMode{CompositionMode::Premultiplied};
    bool m_smooth{true};
    bool m_alphaWriting{true};
    bool m_disableBlend{false};
    bool m_resetPainterOnBind{false};
    bool m_clearOnBind{true};
    bool m_holdsPixels{true};
    bool m_clearedAtBind{false};
    // Whether the prepared quad copies the buffer pixel for pixel, where
    // sampling the nearest texel gives what a smooth filter would.
    bool m_copiesExactly{false};
    uint64_t m_drawCallsAtBind{0};
    CoordsBuffer m_screenQuad;
    CoordsBuffer m_fillQuad;
};

using FrameBufferPtr = std::shared_ptr<FrameBuffer>;
