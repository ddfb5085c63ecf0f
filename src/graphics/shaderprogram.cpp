/*
 * Wraps a GL program from attaching shaders through linking to binding it and uploading uniforms.
 * Attaching or detaching a shader clears the link state, and the next link call, or a bind of a
 * program that is not current, links again. The current program is recorded in one variable shared
 * by all instances, which lets repeated binds skip GL; a glUseProgram call made past bind and
 * release would leave that record stale. Binds and uploads are counted in g_glCalls.
 */
#include "graphics/shaderprogram.h"

#include <algorithm>

#include <GL/glew.h>

#include "core/logger.h"
#include "graphics/glcallcounter.h"
#include "stdext/color.h"
#include "stdext/geometry.h"

namespace {

// The program made current through bind; main thread only.
uint32_t s_currentProgram = 0;

} // namespace

ShaderProgram::ShaderProgram() : m_programId(glCreateProgram())
{
    // GL uses -1 for a uniform that does not exist, so a slot nobody has looked up is skipped by
    // the setters in the same way.
    m_uniformLocations.fill(-1);
    if (m_programId == 0)
        g_logger.fatal("Unable to create GL shader program");
}

ShaderProgram::~ShaderProgram()
{
    // A deleted program that is still current keeps its name until
    // another is made current, so the record never names a reused one.
    deleteOnMainThread([](uint32_t id) { glDeleteProgram(id); }, m_programId);
}

bool ShaderProgram::addShader(const ShaderPtr& shader)
{
    glAttachShader(m_programId, shader->getShaderId());
    m_linked = false;
    m_shaders.push_back(shader);
    // The hash comes from the program name alone, so attaching a second shader gives the same
    // value again. The shift folds the high bits of the product into the low ones.
    const uint64_t x = uint64_t(m_programId) * 0xff51afd7ed558ccdull;
    m_hash = x ^ (x >> 33);
    return true;
}

bool ShaderProgram::addShaderFromSourceCode(uint32_t shaderType, const std::string& sourceCode)
{
    const auto shader = std::make_shared<Shader>(shaderType);
    if (!shader->compileSourceCode(sourceCode)) {
        g_logger.error("failed to compile shader: {}", shader->log());
        return false;
    }
    return addShader(shader);
}

bool ShaderProgram::addShaderFromSourceFile(uint32_t shaderType, const std::string& sourceFile)
{
    const auto shader = std::make_shared<Shader>(shaderType);
    if (!shader->compileSourceFile(sourceFile)) {
        g_logger.error("failed to compile shader: {}", shader->log());
        return false;
    }
    return addShader(shader);
}

void ShaderProgram::removeShader(const ShaderPtr& shader)
{
    const auto it = std::find(m_shaders.begin(), m_shaders.end(), shader);
    if (it == m_shaders.end())
        return;
    // The detach has to come before the erase: removeAllShaders passes a reference to an element
    // of m_shaders, which is no longer valid once that element is erased.
    glDetachShader(m_programId, shader->getShaderId());
    m_shaders.erase(it);
    m_linked = false;
    m_hash = 0;
}

void ShaderProgram::removeAllShaders()
{
    while (!m_shaders.empty())
        removeShader(m_shaders.front());
}

bool ShaderProgram::link()
{
    if (m_linked)
        return true;
    glLinkProgram(m_programId);
    GLint status = GL_FALSE;
    glGetProgramiv(m_programId, GL_LINK_STATUS, &status);
    m_linked = status != GL_FALSE;
    if (!m_linked)
        g_logger.traceWarning(log());
    return m_linked;
}

std::string ShaderProgram::log() const
{
    return readInfoLog(m_programId, true);
}

bool ShaderProgram::bind()
{
    // False here means there was nothing to change, while false after the link attempt means the
    // program could not be used; the result alone does not tell them apart.
    if (s_currentProgram == m_programId)
        return false;
    if (!m_linked && !link())
        return false;
    glUseProgram(m_programId);
    ++g_glCalls.programBinds;
    s_currentProgram = m_programId;
    return true;
}

void ShaderProgram::release()
{
    if (s_currentProgram == 0)
        return;
    glUseProgram(0);
    ++g_glCalls.programBinds;
    s_currentProgram = 0;
}

uint32_t ShaderProgram::getCurrentProgram()
{
    return s_currentProgram;
}

void ShaderProgram::bindAttributeLocation(int location, const char* name)
{
    glBindAttribLocation(m_programId, static_cast<GLuint>(location), name);
}

// The lookup happens at once, so the program must already be linked, and a relink may move the
// locations and calls for a new lookup. The slot indexes the array unchecked and must lie between
// 0 and MaxUniformLocations - 1, that is 29.
void ShaderProgram::bindUniformLocation(int slot, const char* name)
{
    m_uniformLocations[slot] = glGetUniformLocation(m_programId, name);
}

void ShaderProgram::setUniformValue(int slot, const Matrix3& matrix)
{
    if (m_uniformLocations[slot] < 0)
        return;
    // GL_FALSE means no transpose: GL takes the nine floats in the order they are stored, column
    // by column.
    glUniformMatrix3fv(m_uniformLocations[slot], 1, GL_FALSE, matrix.data());
    ++g_glCalls.uniformUploads;
}

void ShaderProgram::setUniformValue(int slot, const Color& color)
{
    if (m_uniformLocations[slot] < 0)
        return;
    glUniform4f(m_uniformLocations[slot], color.r(), color.g(), color.b(), color.a());
    ++g_glCalls.uniformUploads;
}

void ShaderProgram::setUniformValue(int slot, int value)
{
    if (m_uniformLocations[slot] < 0)
        return;
    glUniform1i(m_uniformLocations[slot], value);
    ++g_glCalls.uniformUploads;
}

void ShaderProgram::setUniformValue(int slot, float value)
{
    if (m_uniformLocations[slot] < 0)
        return;
    glUniform1f(m_uniformLocations[slot], value);
    ++g_glCalls.uniformUploads;
}

void ShaderProgram::setUniformValue(int slot, float x, float y)
{
    if (m_uniformLocations[slot] < 0)
        return;
    glUniform2f(m_uniformLocations[slot], x, y);
    ++g_glCalls.uniformUploads;
}
