#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/declarations.h"
#include "graphics/paintershaderprogram.h"
#include "stdext/color.h"
#include "stdext/geometry.h"

class CoordsBuffer;
class VertexArray;

// How a drawn pixel meets the pixel under it.
enum class CompositionMode : uint32_t
{
    Normal = 0,
    Multiply = 1,
    Add = 2,
    Replace = 3,
    DestinationBlending = 4,
    Light = 5,
    // For a picture whose colours already carry their alpha (a layer drawn
    // into a transparent frame buffer): blending by alpha again would darken
    // every half-transparent pixel.
    Premultiplied = 6,
};

// The renderer's GL state machine, main thread only: keeps a shadow copy
// of every piece of GL state that drawing changes and calls GL only when
// a value differs from it. Draws with one of its four built-in programs
// unless a program is set; the textured one draws runs of fills and
// textured draws in one, the fill program fills alone.
class Painter
{
public:
    enum DrawMode : uint32_t
    {
        Triangles = 0x0004,
        TriangleStrip = 0x0005,
    };
    static constexpr uint32_t BlendEquationAdd = 0x8006;

    // Needs the GL context and its entry points: makes the four programs
    // (each compiled at its first bind) and applies the state of a new
    // painter. Graphics::init calls it.
    void init();
    // Drops the programs and the state; Graphics::terminate calls it.
    void terminate();
    // Between init and terminate.
    bool isInitialized() const { return m_texturedProgram != nullptr; }

    void setResolution(const Size& resolution, const Matrix3& projectionMatrix);
    static Matrix3 calculateProjectionMatrix(const Size& size);

    void setCompositionMode(CompositionMode compositionMode);
    void setBlendEquation(uint32_t blendEquation);
    void setClipRect(const Rect& clipRect);
    void setAlphaWriting(bool enable);
    // Uploads the texture's pending image first (create).
    void setTexture(Texture* texture);
    void setTexture(const TexturePtr& texture) { setTexture(texture.get()); }
    void setTexture(uint32_t textureId, uint16_t textureMatrixId);
    void setColor(const Color& color);
    void setOpacity(float opacity) { m_opacity = opacity; }
    void setShaderProgram(PainterShaderProgram* shaderProgram) { m_shaderProgram = shaderProgram; }
    void setShaderProgram(const PainterShaderProgramPtr& shaderProgram) { setShaderProgram(shaderProgram.get()); }
    void setTransformMatrix(const Matrix3& transformMatrix);

    void resetColor() { setColor(Color::white); }
    void resetOpacity() { setOpacity(1.0f); }
    void resetCompositionMode() { setCompositionMode(CompositionMode::Normal); }
    void resetBlendEquation() { setBlendEquation(BlendEquationAdd); }
    void resetClipRect() { setClipRect(Rect()); }
    void resetShaderProgram() { setShaderProgram(nullptr); }
    void resetAlphaWriting() { setAlphaWriting(false); }
    void resetTransformMatrix();
    void resetState();
    // Applies every shadow copy to GL again.
    void refreshState();

    void clear(const Color& color);
    // Clears only the rectangle.
    void clearRect(const Color& color, const Rect& rect);

    void drawCoords(const CoordsBuffer& coordsBuffer, DrawMode drawMode = Triangles);
    // Triangles with a colour for each vertex (its four channels as floats)
    // through a built-in program, whatever program is set: fills of many
    // colours in one draw; with texture coordinates, draws of the bound
    // texture; with a fill flag for each vertex too (1 for a fill's, whose
    // texture coordinates go unused), fills and draws of the bound texture
    // in one. The painter's colour stays.
    void drawColoredTriangles(const VertexArray& vertices, const std::vector<float>& colors,
                              const VertexArray* textureCoords = nullptr,
                              const std::vector<float>* fillFlags = nullptr);
    // A strip of anti-aliased lines through `count` vertices (x, y pairs)
    // in the current colour, without opacity.
    void drawLine(const float* vertices, int count, int width);

    // GL was called behind the painter's back: the next setTexture binds again.
    void forgetBoundTexture() { m_textureId = 0; }

    const Matrix3& getTransformMatrix() const { return m_transformMatrix; }
    Matrix3 getProjectionMatrix() const { return m_projectionMatrix; }
    const Matrix3* getTextureMatrix() const { return m_textureMatrix; }
    uint32_t getBlendEquation() const { return m_blendEquation; }
    bool getAlphaWriting() const { return m_alphaWriting; }
    uint32_t getTextureId() const { return m_textureId; }
    float getOpacity() const { return m_opacity; }
    PainterShaderProgram* getShaderProgram() const { return m_shaderProgram; }
    CompositionMode getCompositionMode() const { return m_compositionMode; }
    const Color& getColor() const { return m_color; }
    const Size& getResolution() const { return m_resolution; }
    const Rect& getClipRect() const { return m_clipRect; }
    PainterShaderProgram* getDrawProgram() const { return m_drawProgram; }
    const PainterShaderProgramPtr& getTexturedProgram() const { return m_texturedProgram; }
    const PainterShaderProgramPtr& getSolidColorProgram() const { return m_solidColorProgram; }
    const PainterShaderProgramPtr& getMaskedColorProgram() const { return m_maskedColorProgram; }
    const PainterShaderProgramPtr& getPlainProgram() const { return m_plainProgram; }

private:
    void applyCompositionMode();
    void refreshClipRect();
    // Makes the program current with the painter's values.
    void useProgram(PainterShaderProgram& program);
    // Enables the texture-coordinate, colour and fill-flag arrays that are
    // wanted and disables the others (the vertex array stays enabled).
    void setVertexArrays(bool textureCoords, bool colors, bool fillFlags = false);
    // The arrays a draw through the textured or the fill program takes its
    // vertices from.
    struct BuiltInArrays
    {
        const float* vertices;
        // None: untextured.
        const float* textureCoords{nullptr};
        // None: the painter's colour.
        const float* colors{nullptr};
        // None: all fills without texture coordinates, none with them.
        const float* fillFlags{nullptr};
    };
    void drawBuiltIn(PainterShaderProgram& program, const BuiltInArrays& arrays, int vertexCount, DrawMode drawMode);
    // The values the built-in program's colour and fill flag take while
    // their arrays are off.
    void setAttributeColor(const Color& color);
    void setAttributeSolid(bool solid);

    Matrix3 m_transformMatrix;
    Matrix3 m_projectionMatrix;
    const Matrix3* m_textureMatrix{nullptr};
    uint32_t m_blendEquation{BlendEquationAdd};
    bool m_alphaWriting{false};
    uint32_t m_textureId{0};
    float m_opacity{1.0f};
    PainterShaderProgram* m_shaderProgram{nullptr};
    CompositionMode m_compositionMode{CompositionMode::Normal};
    Color m_color{Color::white};
    Size m_resolution{-1, -1};
    Rect m_clipRect;
    PainterShaderProgram* m_drawProgram{nullptr};
    bool m_textureCoordArray{false};
    bool m_colorArray{false};
    bool m_fillFlagArray{false};
    // Shadows of the constant colour and fill flag; unknown until set.
    Color m_attributeColor;
    bool m_attributeColorKnown{false};
    float m_attributeSolid{-1.0f};
    PainterShaderProgramPtr m_texturedProgram;
    PainterShaderProgramPtr m_solidColorProgram;
    PainterShaderProgramPtr m_maskedColorProgram;
    PainterShaderProgramPtr m_plainProgram;
};

// Ready between Graphics::init and Graphics::terminate.
extern Painter& g_painter;

// The one identity every comparison with the identity uses.
extern const Matrix3 IdentityMatrix;
