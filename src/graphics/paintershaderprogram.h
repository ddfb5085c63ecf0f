#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graphics/declarations.h"
#include "graphics/shaderprogram.h"
#include "stdext/color.h"
#include "stdext/geometry.h"

// The program the painter draws with: binds the painter's vertex
// attributes, looks up its standard uniforms and uploads each only when
// its value changes. Every named shader of g_shaders is one.
class PainterShaderProgram : public ShaderProgram
{
public:
    enum Location : int
    {
        VertexAttr = 0,
        TexcoordAttr = 1,
        // The textured and the fill programs' colour of each vertex, and
        // the textured program's flag that tells a fill (1) from a textured
        // draw (0).
        ColorAttr = 2,
        SolidAttr = 3,
        ProjectionMatrixUniform = 0,
        TextureMatrixUniform = 1,
        ColorUniform = 2,
        OpacityUniform = 3,
        TimeUniform = 4,
        Tex0Uniform = 5,
        Tex1Uniform = 6,
        Tex2Uniform = 7,
        Tex3Uniform = 8,
        ResolutionUniform = 9,
        TransformMatrixUniform = 10,
        OutfitIdUniform = 11,
        MountIdUniform = 12,
        ItemIdUniform = 13,
        MapZoomUniform = 14,
        MapWalkoffsetUniform = 15,
        MapCenterCoordUniform = 16,
        MapGlobalCoordUniform = 17,
        TextOffsetUniform = 18,
        TextCenterUniform = 19,
    };
    static constexpr size_t MaxMultiTextures = 3;

    PainterShaderProgram();
    ~PainterShaderProgram() override;

    // Restarts the time at zero and uploads every cached value.
    bool link() override;
    virtual void setupUniforms();

    void setTransformMatrix(const Matrix3& transformMatrix);
    void setProjectionMatrix(const Matrix3& projectionMatrix);
    // Compared by the pointer: the matrices are shared registry entries.
    // None uploads the identity.
    void setTextureMatrix(const Matrix3* textureMatrix);
    void setColor(const Color& color);
    void setOpacity(float opacity);
    void setResolution(const Size& resolution);
    void updateTime();

    // Loads the image as a smooth, repeating texture for units 1 to 3; any
    // thread, the loading runs on the main thread.
    void addMultiTexture(const std::string& file);
    void bindMultiTextures();

    void setUseFramebuffer(bool useFramebuffer) { m_useFramebuffer = useFramebuffer; }
    bool useFramebuffer() const { return m_useFramebuffer; }
    float getStartTime() const { return m_startTime; }
    size_t getMultiTextureCount() const { return m_multiTextures.size(); }

    // Makes a program of the two sources and links it; returned whatever
    // the outcome, which has been logged.
    static std::shared_ptr<PainterShaderProgram> createFromSources(const std::string& vertexSource,
                                                                   const std::string& fragmentSource);
    // The same program compiled and linked at its first bind (main thread),
    // so a start-up that draws nothing yet pays no shader compiler.
    static std::shared_ptr<PainterShaderProgram> createAtFirstBind(std::string vertexSource,
                                                                   std::string fragmentSource);

private:
    // Makes the program current and uploads only when the value differs
    // from the cached one and the program has the uniform: the built-in
    // programs lack most of them (the time, the resolution), and a missing
    // one is neither uploaded nor a reason to switch programs. The link
    // uploads every cached value.
    template<typename T, typename... Upload>
    void uploadIfChanged(T& cached, const T& value, int slot, const Upload&... upload)
    {
        if (value == cached)
            return;
        cached = value;
        if (getUniformLocation(slot) < 0)
            return;
        bind();
        setUniformValue(slot, upload...);
    }

    bool m_useFramebuffer{false};
    float m_startTime;
    float m_opacity{1.0f};
    float m_time{0.0f};
    Color m_color{Color::white};
    Matrix3 m_transformMatrix;
    Matrix3 m_projectionMatrix;
    const Matrix3* m_textureMatrix{nullptr};
    Size m_resolution{-1, -1};
    std::vector<TexturePtr> m_multiTextures;
    // Vertex and fragment sources compiled by the first link.
    std::vector<std::string> m_sourcesAtLink;
};

using PainterShaderProgramPtr = std::shared_ptr<PainterShaderProgram>;
