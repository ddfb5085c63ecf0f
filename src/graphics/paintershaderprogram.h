#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graphics/declarations.h"
#include "graphics/shaderprogram.h"
#include "stdext/color.h"
#include "stdext/geometry.h"

// The program the painter draws with: binds the painter's two vertex
// attributes, looks up its standard uniforms and uploads each only when
// its value changes. Every named shader of g_shaders is one.
class PainterShaderProgram : public ShaderProgram
{
public:
    enum Location : int
    {
        VERTEX_ATTR = 0,
        TEXCOORD_ATTR = 1,
        PROJECTION_MATRIX_UNIFORM = 0,
        TEXTURE_MATRIX_UNIFORM = 1,
        COLOR_UNIFORM = 2,
        OPACITY_UNIFORM = 3,
        TIME_UNIFORM = 4,
        TEX0_UNIFORM = 5,
        TEX1_UNIFORM = 6,
        TEX2_UNIFORM = 7,
        TEX3_UNIFORM = 8,
        RESOLUTION_UNIFORM = 9,
        TRANSFORM_MATRIX_UNIFORM = 10,
        OUTFIT_ID_UNIFORM = 11,
        MOUNT_ID_UNIFORM = 12,
        ITEM_ID_UNIFORM = 13,
        MAP_ZOOM_UNIFORM = 14,
        MAP_WALKOFFSET_UNIFORM = 15,
        MAP_CENTER_COORD_UNIFORM = 16,
        MAP_GLOBAL_COORD_UNIFORM = 17,
        TEXT_OFFSET_UNIFORM = 18,
        TEXT_CENTER_UNIFORM = 19,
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

private:
    // Makes the program current and uploads only when the value differs
    // from the cached one.
    template<typename T, typename... Upload>
    void uploadIfChanged(T& cached, const T& value, int slot, const Upload&... upload)
    {
        if (value == cached)
            return;
        bind();
        setUniformValue(slot, upload...);
        cached = value;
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
};

using PainterShaderProgramPtr = std::shared_ptr<PainterShaderProgram>;
