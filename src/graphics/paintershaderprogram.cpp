#include "graphics/paintershaderprogram.h"

#include <GL/glew.h>

#include "core/clock.h"
#include "core/logger.h"
#include "events/eventdispatcher.h"
#include "graphics/glcallcounter.h"
#include "graphics/image.h"
#include "graphics/texture.h"
#include "stdext/thread.h"

namespace {

const Matrix3 Identity;

} // namespace

PainterShaderProgram::PainterShaderProgram() : m_startTime(g_clock.seconds()) {}

PainterShaderProgram::~PainterShaderProgram()
{
    m_multiTextures.clear();
}

bool PainterShaderProgram::link()
{
    m_startTime = g_clock.seconds();
    bindAttributeLocation(VERTEX_ATTR, "a_Vertex");
    bindAttributeLocation(TEXCOORD_ATTR, "a_TexCoord");
    if (!ShaderProgram::link())
        return false;
    bind();
    setupUniforms();
    release();
    return true;
}

void PainterShaderProgram::setupUniforms()
{
    bindUniformLocation(TRANSFORM_MATRIX_UNIFORM, "u_TransformMatrix");
    bindUniformLocation(PROJECTION_MATRIX_UNIFORM, "u_ProjectionMatrix");
    bindUniformLocation(TEXTURE_MATRIX_UNIFORM, "u_TextureMatrix");
    bindUniformLocation(COLOR_UNIFORM, "u_Color");
    bindUniformLocation(OPACITY_UNIFORM, "u_Opacity");
    bindUniformLocation(TIME_UNIFORM, "u_Time");
    bindUniformLocation(TEX0_UNIFORM, "u_Tex0");
    bindUniformLocation(TEX1_UNIFORM, "u_Tex1");
    bindUniformLocation(TEX2_UNIFORM, "u_Tex2");
    bindUniformLocation(TEX3_UNIFORM, "u_Tex3");
    bindUniformLocation(RESOLUTION_UNIFORM, "u_Resolution");

    setUniformValue(TRANSFORM_MATRIX_UNIFORM, m_transformMatrix);
    setUniformValue(PROJECTION_MATRIX_UNIFORM, m_projectionMatrix);
    setUniformValue(TEXTURE_MATRIX_UNIFORM, m_textureMatrix ? *m_textureMatrix : Identity);
    setUniformValue(COLOR_UNIFORM, m_color);
    setUniformValue(OPACITY_UNIFORM, m_opacity);
    setUniformValue(TIME_UNIFORM, m_time);
    setUniformValue(TEX0_UNIFORM, 0);
    setUniformValue(TEX1_UNIFORM, 1);
    setUniformValue(TEX2_UNIFORM, 2);
    setUniformValue(TEX3_UNIFORM, 3);
    setUniformValue(RESOLUTION_UNIFORM, static_cast<float>(m_resolution.width()),
                    static_cast<float>(m_resolution.height()));
}

void PainterShaderProgram::setTransformMatrix(const Matrix3& transformMatrix)
{
    uploadIfChanged(m_transformMatrix, transformMatrix, TRANSFORM_MATRIX_UNIFORM, transformMatrix);
}

void PainterShaderProgram::setProjectionMatrix(const Matrix3& projectionMatrix)
{
    uploadIfChanged(m_projectionMatrix, projectionMatrix, PROJECTION_MATRIX_UNIFORM, projectionMatrix);
}

void PainterShaderProgram::setTextureMatrix(const Matrix3* textureMatrix)
{
    uploadIfChanged(m_textureMatrix, textureMatrix, TEXTURE_MATRIX_UNIFORM, textureMatrix ? *textureMatrix : Identity);
}

void PainterShaderProgram::setColor(const Color& color)
{
    uploadIfChanged(m_color, color, COLOR_UNIFORM, color);
}

void PainterShaderProgram::setOpacity(float opacity)
{
    uploadIfChanged(m_opacity, opacity, OPACITY_UNIFORM, opacity);
}

void PainterShaderProgram::setResolution(const Size& resolution)
{
    uploadIfChanged(m_resolution, resolution, RESOLUTION_UNIFORM, static_cast<float>(resolution.width()),
                    static_cast<float>(resolution.height()));
}

void PainterShaderProgram::updateTime()
{
    const float time = g_clock.seconds() - m_startTime;
    uploadIfChanged(m_time, time, TIME_UNIFORM, time);
}

void PainterShaderProgram::addMultiTexture(const std::string& file)
{
    // Lua calls this on the logic thread; making the texture is GL work.
    if (stdext::getThreadId() != g_mainThreadId) {
        g_mainDispatcher.addEvent([weak = weak_from_this(), file] {
            if (const auto self = weak.lock())
                static_cast<PainterShaderProgram&>(*self).addMultiTexture(file);
        });
        return;
    }
    if (m_multiTextures.size() >= MaxMultiTextures) {
        g_logger.error("cannot add more multi textures to shader, the max is 3");
        return;
    }
    // The texture manager's own loading with its message, until it
    // serves files itself.
    ImagePtr image;
    try {
        image = Image::load(file);
    } catch (const std::exception& e) {
        g_logger.error("Unable to load texture '{}': {}", file, e.what());
    }
    if (!image)
        return;
    auto texture = std::make_shared<Texture>(image);
    texture->setSmooth(true);
    texture->setRepeat(true);
    texture->create();
    m_multiTextures.push_back(std::move(texture));
}

void PainterShaderProgram::bindMultiTextures()
{
    if (m_multiTextures.empty())
        return;
    GLenum unit = GL_TEXTURE1;
    for (const auto& texture : m_multiTextures) {
        glActiveTexture(unit++);
        glBindTexture(GL_TEXTURE_2D, texture->getId());
        ++g_glCalls.textureBinds;
    }
    glActiveTexture(GL_TEXTURE0);
}

std::shared_ptr<PainterShaderProgram> PainterShaderProgram::createFromSources(const std::string& vertexSource,
                                                                              const std::string& fragmentSource)
{
    auto program = std::make_shared<PainterShaderProgram>();
    program->addShaderFromSourceCode(GL_VERTEX_SHADER, vertexSource);
    program->addShaderFromSourceCode(GL_FRAGMENT_SHADER, fragmentSource);
    program->link();
    return program;
}
