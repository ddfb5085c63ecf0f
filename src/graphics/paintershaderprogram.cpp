/*
 * Wraps a GL program with CPU-side copies of the painter's uniforms, which the setters compare and
 * upload through uploadIfChanged(). link() names the attribute slots, links, then lets
 * setupUniforms() look up the uniform locations and send the cached copies, bringing a newly
 * linked program in step with them. Extra textures are loaded on the main thread and bound to the
 * units after unit 0, matching the sampler numbers set at the link. The two factories differ in
 * when the sources are compiled: at once, or inside the first link().
 */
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

// Takes the place of a null texture matrix, in the setter as well as at the link.
const Matrix3 Identity;

} // namespace

PainterShaderProgram::PainterShaderProgram() : m_startTime(g_clock.seconds()) {}

PainterShaderProgram::~PainterShaderProgram()
{
    m_multiTextures.clear();
}

bool PainterShaderProgram::link()
{
    if (!m_sourcesAtLink.empty()) {
        // Taking the sources out first means a second link() finds the member empty and does not
        // add the same shaders again.
        const std::vector<std::string> sources = std::move(m_sourcesAtLink);
        m_sourcesAtLink.clear();
        addShaderFromSourceCode(GL_VERTEX_SHADER, sources[0]);
        addShaderFromSourceCode(GL_FRAGMENT_SHADER, sources[1]);
    }
    // updateTime() measures from here, so a program linked long after its construction does not
    // count the wait.
    m_startTime = g_clock.seconds();
    // OpenGL applies attribute bindings at the next link, so these four must come before
    // ShaderProgram::link().
    bindAttributeLocation(VertexAttr, "a_Vertex");
    bindAttributeLocation(TexcoordAttr, "a_TexCoord");
    bindAttributeLocation(ColorAttr, "a_Color");
    bindAttributeLocation(SolidAttr, "a_Solid");
    // A failed link leaves before any uniform is looked up or uploaded, since there is no linked
    // program to ask.
    if (!ShaderProgram::link())
        return false;
    // Uniform uploads go to the program that is current, so it has to be bound around
    // setupUniforms().
    bind();
    setupUniforms();
    release();
    return true;
}

void PainterShaderProgram::setupUniforms()
{
    // The lookups come first because the uploads below address uniforms by slot. Slots from
    // OutfitIdUniform on get no name here.
    bindUniformLocation(TransformMatrixUniform, "u_TransformMatrix");
    bindUniformLocation(ProjectionMatrixUniform, "u_ProjectionMatrix");
    bindUniformLocation(TextureMatrixUniform, "u_TextureMatrix");
    bindUniformLocation(ColorUniform, "u_Color");
    bindUniformLocation(OpacityUniform, "u_Opacity");
    bindUniformLocation(TimeUniform, "u_Time");
    bindUniformLocation(Tex0Uniform, "u_Tex0");
    bindUniformLocation(Tex1Uniform, "u_Tex1");
    bindUniformLocation(Tex2Uniform, "u_Tex2");
    bindUniformLocation(Tex3Uniform, "u_Tex3");
    bindUniformLocation(ResolutionUniform, "u_Resolution");

    // These call setUniformValue() directly: through uploadIfChanged() each cached value would
    // equal itself and be skipped.
    setUniformValue(TransformMatrixUniform, m_transformMatrix);
    setUniformValue(ProjectionMatrixUniform, m_projectionMatrix);
    setUniformValue(TextureMatrixUniform, m_textureMatrix ? *m_textureMatrix : Identity);
    setUniformValue(ColorUniform, m_color);
    setUniformValue(OpacityUniform, m_opacity);
    setUniformValue(TimeUniform, m_time);
    // A sampler uniform holds a texture unit number. Units 1 to 3 are the ones bindMultiTextures()
    // fills, so both have to keep the same order.
    setUniformValue(Tex0Uniform, 0);
    setUniformValue(Tex1Uniform, 1);
    setUniformValue(Tex2Uniform, 2);
    setUniformValue(Tex3Uniform, 3);
    // Until setResolution() is called this sends -1 by -1, a size that no real resolution equals,
    // so the first real one counts as a change.
    setUniformValue(ResolutionUniform, static_cast<float>(m_resolution.width()),
                    static_cast<float>(m_resolution.height()));
}

void PainterShaderProgram::setTransformMatrix(const Matrix3& transformMatrix)
{
    uploadIfChanged(m_transformMatrix, transformMatrix, TransformMatrixUniform, transformMatrix);
}

void PainterShaderProgram::setProjectionMatrix(const Matrix3& projectionMatrix)
{
    uploadIfChanged(m_projectionMatrix, projectionMatrix, ProjectionMatrixUniform, projectionMatrix);
}

void PainterShaderProgram::setTextureMatrix(const Matrix3* textureMatrix)
{
    // The cache holds the pointer while the upload sends the matrix behind it. Changing a matrix
    // in place therefore goes unnoticed, and the matrix must outlive its use here because a later
    // link reads it again.
    uploadIfChanged(m_textureMatrix, textureMatrix, TextureMatrixUniform, textureMatrix ? *textureMatrix : Identity);
}

void PainterShaderProgram::setColor(const Color& color)
{
    uploadIfChanged(m_color, color, ColorUniform, color);
}

void PainterShaderProgram::setOpacity(float opacity)
{
    uploadIfChanged(m_opacity, opacity, OpacityUniform, opacity);
}

void PainterShaderProgram::setResolution(const Size& resolution)
{
    uploadIfChanged(m_resolution, resolution, ResolutionUniform, static_cast<float>(resolution.width()),
                    static_cast<float>(resolution.height()));
}

void PainterShaderProgram::updateTime()
{
    // With a start at 10.0 and the clock at 12.5 this gives 2.5. Calls that see the same clock
    // value upload once.
    const float time = g_clock.seconds() - m_startTime;
    uploadIfChanged(m_time, time, TimeUniform, time);
}

void PainterShaderProgram::addMultiTexture(const std::string& file)
{
    // Lua calls this on the logic thread; making the texture is GL work.
    if (stdext::getThreadId() != g_mainThreadId) {
        // The event holds a weak pointer and its own copy of the file name, so a program destroyed
        // before it runs is skipped. The program must be owned by a shared_ptr, or the weak
        // pointer is empty and nothing loads. The texture count grows only once the event has run.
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
    // Reached with null after an exception as well. The failed file takes no place, so if the
    // second of three fails, the third lands on unit 2.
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
    // The first texture goes to unit 1, the next to unit 2, in the order they were added; unit 0
    // is left alone.
    GLenum unit = GL_TEXTURE1;
    for (const auto& texture : m_multiTextures) {
        glActiveTexture(unit++);
        glBindTexture(GL_TEXTURE_2D, texture->getId());
        ++g_glCalls.textureBinds;
    }
    // The active unit is global GL state; without this, later texture binds that expect unit 0
    // would land on the last unit used here.
    glActiveTexture(GL_TEXTURE0);
}

std::shared_ptr<PainterShaderProgram> PainterShaderProgram::createFromSources(const std::string& vertexSource,
                                                                              const std::string& fragmentSource)
{
    auto program = std::make_shared<PainterShaderProgram>();
    // Added directly, so m_sourcesAtLink stays empty and link() has nothing more to add.
    program->addShaderFromSourceCode(GL_VERTEX_SHADER, vertexSource);
    program->addShaderFromSourceCode(GL_FRAGMENT_SHADER, fragmentSource);
    program->link();
    return program;
}

std::shared_ptr<PainterShaderProgram> PainterShaderProgram::createAtFirstBind(std::string vertexSource,
                                                                              std::string fragmentSource)
{
    auto program = std::make_shared<PainterShaderProgram>();
    // The order matters: link() compiles the first entry as the vertex shader and the second as
    // the fragment shader.
    program->m_sourcesAtLink = {std::move(vertexSource), std::move(fragmentSource)};
    return program;
}
