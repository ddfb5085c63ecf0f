/*
 * Draws vertex arrays into the current GL target while leaving out state calls that would change
 * nothing. Setters for blending, clipping, texture and alpha writing call GL at once when their
 * value differs; colour, opacity and matrices are only stored and reach a shader when something is
 * drawn. drawCoords picks a program and shares drawBuiltIn with drawColoredTriangles, or sets up
 * the draw itself for other programs. init must come before the first draw, and refreshState puts
 * GL back in step after outside code has changed its state.
 */
#include "graphics/painter.h"

#include <GL/glew.h>

#include <algorithm>

#include "core/global.h"
#include "graphics/coordsbuffer.h"
#include "graphics/glcallcounter.h"
#include "graphics/graphics.h"
#include "graphics/shadersources.h"
#include "graphics/texture.h"
#include "graphics/texturebinding.h"
#include "graphics/texturematrices.h"

// Default-constructed just like m_transformMatrix, so a new painter's transform already compares
// equal to it.
const Matrix3 IdentityMatrix;

namespace {

// Constant initialization means g_painter refers to its object before any constructor of another
// global runs. The programs still have to wait for init.
constinit Global<Painter> s_painter;

std::string join(std::string_view main, std::string_view second)
{
    return std::string(main) + std::string(second);
}

} // namespace

constinit Painter& g_painter = s_painter.object;

void Painter::init()
{
    using namespace shadersources;
    // A painter of an earlier init belongs to a context that may be gone.
    *this = Painter();
    // The reset above put back the size of -1 × -1, so a viewport size seen in an earlier init is
    // not taken as unchanged here.
    setResolution(g_graphics.getViewportSize(), IdentityMatrix);
    m_texturedProgram = PainterShaderProgram::createAtFirstBind(join(PaintMainVertex, PositionVertex),
                                                                join(OpacityMainFragment, PaintPixelFragment));
    m_solidColorProgram = PainterShaderProgram::createAtFirstBind(join(ColorMainVertex, PositionVertex),
                                                                  std::string(SolidColorFragment));
    m_maskedColorProgram = PainterShaderProgram::createAtFirstBind(join(TexcoordMainVertex, PositionVertex),
                                                                   join(OpacityMainFragment, MaskedPixelFragment));
    m_plainProgram = PainterShaderProgram::createAtFirstBind(std::string(PlainVertex), std::string(PlainFragment));
    PainterShaderProgram::release();
    // Has to follow the creation of the programs: isInitialized() looks at m_texturedProgram, and
    // refreshState touches the attribute arrays only when it is set.
    refreshState();
    // The position array is switched on here once, and setVertexArrays never touches it. The three
    // flags below must match these calls exactly, because later draws call GL only where a flag
    // differs.
    glEnableVertexAttribArray(PainterShaderProgram::VertexAttr);
    glEnableVertexAttribArray(PainterShaderProgram::TexcoordAttr);
    glDisableVertexAttribArray(PainterShaderProgram::ColorAttr);
    glDisableVertexAttribArray(PainterShaderProgram::SolidAttr);
    m_textureCoordArray = true;
    m_colorArray = false;
    m_fillFlagArray = false;
}

void Painter::terminate()
{
    *this = Painter();
}

// Maps pixels with y pointing down to GL's -1 to 1 range with y pointing up; the last three values
// are the offset. At 800 × 600, (0, 0) becomes (-1, 1), (400, 300) becomes (0, 0) and (800, 600)
// becomes (1, -1).
Matrix3 Painter::calculateProjectionMatrix(const Size& size)
{
    return {2.0f / size.width(), 0.0f, 0.0f, 0.0f, -2.0f / size.height(), 0.0f, -1.0f, 1.0f, 1.0f};
}

void Painter::setResolution(const Size& resolution, const Matrix3& projectionMatrix)
{
    if (resolution == m_resolution)
        return;
    // Passing the identity asks for the plain pixel projection; any other matrix is taken as it
    // is.
    const Matrix3 projection = projectionMatrix == IdentityMatrix ? calculateProjectionMatrix(resolution)
                                                                   : projectionMatrix;
    if (projection != m_projectionMatrix)
        m_projectionMatrix = projection;
    // Stored before the clip is refreshed below, as refreshClipRect works from the new height.
    m_resolution = resolution;
    // A frame buffer released before the window's first frame gives back
    // no size; GL refuses a negative one.
    if (resolution.isValid())
        glViewport(0, 0, resolution.width(), resolution.height());
    ++g_glCalls.stateChanges;
    // GL counts the scissor's rows from the bottom of the target: a clip
    // kept across a target of another height moves with it.
    if (m_clipRect.isValid())
        refreshClipRect();
}

void Painter::setCompositionMode(CompositionMode compositionMode)
{
    if (compositionMode == m_compositionMode)
        return;
    m_compositionMode = compositionMode;
    applyCompositionMode();
}

// Sends the stored mode without comparing, which lets refreshState use it too. The factors weigh
// the drawn colour first and the colour already in the target second.
void Painter::applyCompositionMode()
{
    switch (m_compositionMode) {
    case CompositionMode::Normal:
        // The alpha a frame buffer keeps is that of the colours laid over
        // each other, so it composes over what lies under it as they would.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case CompositionMode::Multiply:
        // Gives source × target plus target × (1 - source alpha): opaque white leaves the target's
        // colour as it was, opaque black turns it black.
        glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case CompositionMode::Add:
        glBlendFunc(GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR);
        break;
    case CompositionMode::Replace:
        glBlendFunc(GL_ONE, GL_ZERO);
        break;
    case CompositionMode::DestinationBlending:
        // The target's alpha decides: where it is 1 the target stays, where it is 0 the drawn
        // pixel takes its place.
        glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA);
        break;
    case CompositionMode::Light:
        // Multiplies the target by the drawn colour and adds nothing, so white keeps it and black
        // blackens it.
        glBlendFunc(GL_ZERO, GL_SRC_COLOR);
        break;
    case CompositionMode::Premultiplied:
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    default:
        // An unknown value leaves the previous blending in force and is not counted.
        return;
    }
    ++g_glCalls.stateChanges;
}

void Painter::setBlendEquation(uint32_t blendEquation)
{
    if (blendEquation == m_blendEquation)
        return;
    m_blendEquation = blendEquation;
    glBlendEquation(blendEquation);
    ++g_glCalls.stateChanges;
}

void Painter::setClipRect(const Rect& clipRect)
{
    if (clipRect == m_clipRect)
        return;
    m_clipRect = clipRect;
    refreshClipRect();
}

void Painter::refreshClipRect()
{
    if (!m_clipRect.isValid()) {
        // No size before the first setResolution; GL refuses a negative one.
        if (m_resolution.isValid())
            glScissor(0, 0, m_resolution.width(), m_resolution.height());
        glDisable(GL_SCISSOR_TEST);
    } else {
        glEnable(GL_SCISSOR_TEST);
        // Turns the top-based rectangle into GL's bottom-based one. The bottom is the last row
        // inside the clip, hence the extra 1: in a target 600 high, a bottom of 29 gives 600 - 29
        // - 1 = 570.
        glScissor(m_clipRect.left(), m_resolution.height() - m_clipRect.bottom() - 1, m_clipRect.width(),
                  m_clipRect.height());
    }
    g_glCalls.stateChanges += 2;
}

// While this is off the target keeps its alpha, even through clear(), because GL's colour mask
// applies to glClear as well.
void Painter::setAlphaWriting(bool enable)
{
    if (enable == m_alphaWriting)
        return;
    m_alphaWriting = enable;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, enable ? GL_TRUE : GL_FALSE);
    ++g_glCalls.stateChanges;
}

void Painter::setTexture(Texture* texture)
{
    if (!texture) {
        setTexture(0, 0);
        return;
    }
    // Comes before the id and matrix are read, since it uploads a pending image and those values
    // have to describe the result.
    texture->create();
    setTexture(texture->getId(), texture->getTransformMatrixId());
}

void Painter::setTexture(uint32_t textureId, uint16_t textureMatrixId)
{
    // A texture that bound itself meanwhile left another one bound.
    if (textureId == m_textureId && (textureId == 0 || textureId == texturebinding::bound()))
        return;
    m_textureId = textureId;
    // Zero is only remembered and nothing is unbound in GL. The textured draws test m_textureId
    // and return without drawing.
    if (textureId == 0)
        return;
    m_textureMatrix = g_textureMatrices.getMatrix(textureMatrixId);
    // A solid draw between two of the same texture left it bound.
    if (textureId == texturebinding::bound())
        return;
    texturebinding::bind(textureId);
    ++g_glCalls.textureBinds;
}

void Painter::setColor(const Color& color)
{
    if (color != m_color)
        m_color = color;
}

void Painter::setTransformMatrix(const Matrix3& transformMatrix)
{
    if (transformMatrix != m_transformMatrix)
        m_transformMatrix = transformMatrix;
}

void Painter::resetTransformMatrix()
{
    setTransformMatrix(IdentityMatrix);
}

// Resolution, projection and the chosen texture are left alone. Each call goes through its setter,
// so values already at their default cost no GL call.
void Painter::resetState()
{
    resetColor();
    resetOpacity();
    resetCompositionMode();
    resetBlendEquation();
    resetClipRect();
    resetShaderProgram();
    resetAlphaWriting();
    resetTransformMatrix();
}

// Skips the comparisons of the setters, because it is needed just when the stored values and GL
// may disagree.
void Painter::refreshState()
{
    if (m_resolution.isValid())
        glViewport(0, 0, m_resolution.width(), m_resolution.height());
    applyCompositionMode();
    glBlendEquation(m_blendEquation);
    refreshClipRect();
    if (m_textureId != 0)
        texturebinding::bind(m_textureId);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, m_alphaWriting ? GL_TRUE : GL_FALSE);
    g_glCalls.stateChanges += 3;
    // The constant attributes are set again by the next draw.
    m_attributeColorKnown = false;
    m_attributeSolid = -1.0f;
    // init also passes here with all three flags still false, and switches the arrays to their
    // starting state right afterwards.
    if (isInitialized()) {
        (m_textureCoordArray ? glEnableVertexAttribArray : glDisableVertexAttribArray)(PainterShaderProgram::TexcoordAttr);
        (m_colorArray ? glEnableVertexAttribArray : glDisableVertexAttribArray)(PainterShaderProgram::ColorAttr);
        (m_fillFlagArray ? glEnableVertexAttribArray : glDisableVertexAttribArray)(PainterShaderProgram::SolidAttr);
    }
}

void Painter::clear(const Color& color)
{
    glClearColor(color.r(), color.g(), color.b(), color.a());
    glClear(GL_COLOR_BUFFER_BIT);
    g_glCalls.stateChanges += 2;
}

void Painter::clearRect(const Color& color, const Rect& rect)
{
    // glClear obeys the scissor test, so the clip rectangle does the limiting. The caller's clip
    // is put back afterwards.
    const Rect kept = m_clipRect;
    setClipRect(rect);
    clear(color);
    setClipRect(kept);
}

// The stored colour, opacity and matrices reach the shader here, so a draw has to call this after
// the last setter. It also records the program for getDrawProgram.
void Painter::useProgram(PainterShaderProgram& program)
{
    m_drawProgram = &program;
    program.bind();
    program.setTransformMatrix(m_transformMatrix);
    program.setProjectionMatrix(m_projectionMatrix);
    program.setOpacity(m_opacity);
    program.setColor(m_color);
    program.setResolution(m_resolution);
    program.updateTime();
}

// A flag and its GL array must change together. An array left enabled by mistake would make the
// next draw read through the pointer of an earlier one, whose memory may be gone.
void Painter::setVertexArrays(bool textureCoords, bool colors, bool fillFlags)
{
    if (fillFlags != m_fillFlagArray) {
        m_fillFlagArray = fillFlags;
        (fillFlags ? glEnableVertexAttribArray : glDisableVertexAttribArray)(PainterShaderProgram::SolidAttr);
    }
    if (textureCoords != m_textureCoordArray) {
        m_textureCoordArray = textureCoords;
        (textureCoords ? glEnableVertexAttribArray : glDisableVertexAttribArray)(PainterShaderProgram::TexcoordAttr);
    }
    if (colors != m_colorArray) {
        m_colorArray = colors;
        (colors ? glEnableVertexAttribArray : glDisableVertexAttribArray)(PainterShaderProgram::ColorAttr);
    }
}

void Painter::drawCoords(const CoordsBuffer& coordsBuffer, DrawMode drawMode)
{
    const int vertexCount = coordsBuffer.getVertexCount();
    if (vertexCount == 0)
        return;
    const bool textured = coordsBuffer.getTextureCoordCount() > 0;
    // Coordinates without a chosen texture draw nothing, rather than sampling whatever GL still
    // has bound.
    if (textured && m_textureId == 0)
        return;

    const float* vertices = coordsBuffer.getVertexArray().data();
    const float* textureCoords = textured ? coordsBuffer.getTextureCoordArray().data() : nullptr;
    PainterShaderProgram* program = m_shaderProgram;
    // A program that was set wins; otherwise the presence of texture coordinates decides.
    if (!program)
        program = textured ? m_texturedProgram.get() : m_solidColorProgram.get();
    // The textured program takes both kinds of draw, since its fill flag can turn texturing off.
    // The fill program qualifies only without coordinates; set explicitly for a textured draw, it
    // takes the general path below.
    if (program == m_texturedProgram.get() || (program == m_solidColorProgram.get() && !textured)) {
        drawBuiltIn(*program, {vertices, textureCoords}, vertexCount, drawMode);
        return;
    }
    useProgram(*program);
    if (textured) {
        program->setTextureMatrix(m_textureMatrix);
        program->bindMultiTextures();
        setVertexArrays(true, false);
        glVertexAttribPointer(PainterShaderProgram::TexcoordAttr, 2, GL_FLOAT, GL_FALSE, 0, textureCoords);
    } else {
        setVertexArrays(false, false);
    }
    // A stride of 0 means tightly packed pairs. These are pointers to the caller's memory rather
    // than offsets, and GL reads through them during glDrawArrays, so the buffer must stay
    // unchanged until that returns.
    glVertexAttribPointer(PainterShaderProgram::VertexAttr, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glDrawArrays(drawMode, 0, vertexCount);
    ++g_glCalls.drawCalls;
}

void Painter::drawColoredTriangles(const VertexArray& vertices, const std::vector<float>& colors,
                                   const VertexArray* textureCoords, const std::vector<float>* fillFlags)
{
    // The shortest array sets the count so that GL does not read past any of them. With 6 vertices
    // and 20 colour floats, 20 / 4 = 5 vertices are passed; GL draws one triangle and ignores the
    // 2 left over. Fill flags matter only together with texture coordinates.
    int vertexCount = std::min(vertices.vertexCount(), static_cast<int>(colors.size() / 4));
    if (textureCoords)
        vertexCount = std::min(vertexCount, textureCoords->vertexCount());
    if (textureCoords && fillFlags)
        vertexCount = std::min(vertexCount, static_cast<int>(fillFlags->size()));
    if (vertexCount == 0 || (textureCoords && m_textureId == 0))
        return;
    drawBuiltIn(textureCoords ? *m_texturedProgram : *m_solidColorProgram,
                {vertices.data(), textureCoords ? textureCoords->data() : nullptr, colors.data(),
                 textureCoords && fillFlags ? fillFlags->data() : nullptr},
                vertexCount, Triangles);
}

// A null array means its attribute takes one constant value for the whole draw. The caller must
// have checked that each given array covers vertexCount.
void Painter::drawBuiltIn(PainterShaderProgram& program, const BuiltInArrays& arrays, int vertexCount,
                          DrawMode drawMode)
{
    useProgram(program);
    if (arrays.textureCoords)
        program.setTextureMatrix(m_textureMatrix);
    setVertexArrays(arrays.textureCoords != nullptr, arrays.colors != nullptr, arrays.fillFlags != nullptr);
    if (arrays.colors)
        glVertexAttribPointer(PainterShaderProgram::ColorAttr, 4, GL_FLOAT, GL_FALSE, 0, arrays.colors);
    else
        setAttributeColor(m_color);
    // Without flags the whole draw is of one kind: the textured program gets 1 for a draw without
    // coordinates and 0 for one with them. The fill program is not given a value.
    if (arrays.fillFlags)
        glVertexAttribPointer(PainterShaderProgram::SolidAttr, 1, GL_FLOAT, GL_FALSE, 0, arrays.fillFlags);
    else if (&program == m_texturedProgram.get())
        setAttributeSolid(arrays.textureCoords == nullptr);
    if (arrays.textureCoords)
        glVertexAttribPointer(PainterShaderProgram::TexcoordAttr, 2, GL_FLOAT, GL_FALSE, 0, arrays.textureCoords);
    glVertexAttribPointer(PainterShaderProgram::VertexAttr, 2, GL_FLOAT, GL_FALSE, 0, arrays.vertices);
    glDrawArrays(drawMode, 0, vertexCount);
    ++g_glCalls.drawCalls;
    // GL leaves the constant value of an attribute drawn from an array undefined.
    if (arrays.colors)
        m_attributeColorKnown = false;
    if (arrays.fillFlags)
        m_attributeSolid = -1.0f;
}

// The separate known flag is needed because every colour is a valid one, so none could stand for a
// value that has been lost.
void Painter::setAttributeColor(const Color& color)
{
    if (m_attributeColorKnown && color == m_attributeColor)
        return;
    m_attributeColor = color;
    m_attributeColorKnown = true;
    glVertexAttrib4f(PainterShaderProgram::ColorAttr, color.r(), color.g(), color.b(), color.a());
    ++g_glCalls.stateChanges;
}

// Here -1 marks the lost value: it equals neither 0 nor 1, so the next call always reaches GL.
void Painter::setAttributeSolid(bool solid)
{
    const float value = solid ? 1.0f : 0.0f;
    if (value == m_attributeSolid)
        return;
    m_attributeSolid = value;
    glVertexAttrib1f(PainterShaderProgram::SolidAttr, value);
    ++g_glCalls.stateChanges;
}

void Painter::drawLine(const float* vertices, int count, int width)
{
    // A strip through count points has count - 1 segments, so a single point would draw nothing.
    if (count < 2)
        return;
    PainterShaderProgram& program = *m_plainProgram;
    // Hands over the values itself instead of calling useProgram, so getDrawProgram keeps
    // reporting the program of the draw before.
    program.bind();
    program.setTransformMatrix(m_transformMatrix);
    program.setProjectionMatrix(m_projectionMatrix);
    program.setTextureMatrix(m_textureMatrix);
    program.setColor(m_color);
    // GL smooths a line by lowering the alpha at its edges, so it shows only under a composition
    // mode that blends by alpha. It is switched off again below to keep other draws unaffected.
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(static_cast<float>(width));
    setVertexArrays(false, false);
    glVertexAttribPointer(PainterShaderProgram::VertexAttr, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glDrawArrays(GL_LINE_STRIP, 0, count);
    ++g_glCalls.drawCalls;
    glDisable(GL_LINE_SMOOTH);
    g_glCalls.stateChanges += 3;
}
