/*
 * Compiles GLSL text into a GL shader object and reads back its status and messages. Source from a
 * file goes through the same path as source given as text, with the precision defines put in
 * front. Deletion is posted to the main dispatcher through a helper that takes a plain function
 * and a GL name, so it does not depend on the object that held the name.
 */
#include "graphics/shader.h"

#include <algorithm>

#include <GL/glew.h>

#include "core/logger.h"
#include "events/eventdispatcher.h"
#include "graphics/graphics.h"
#include "resources/resourcemanager.h"

namespace {

// Desktop GL knows no precision qualifiers; the shaders are written with them.
constexpr std::string_view PrecisionPrefix = "#define lowp\n#define mediump\n#define highp\n";

} // namespace

void deleteOnMainThread(void (*deleter)(uint32_t), uint32_t name)
{
    if (name == 0 || !g_graphics.isInitialized())
        return;
    // The context is checked again when the event runs, because graphics may have been shut down
    // after it was posted.
    g_mainDispatcher.addEvent([deleter, name] {
        if (g_graphics.isInitialized())
            deleter(name);
    });
}

Shader::Shader(uint32_t shaderType) : m_shaderId(glCreateShader(shaderType)), m_shaderType(shaderType)
{
    if (m_shaderId == 0)
        g_logger.fatal("Unable to create GL shader");
}

Shader::~Shader()
{
    deleteOnMainThread([](uint32_t id) { glDeleteShader(id); }, m_shaderId);
}

bool Shader::compileSourceCode(const std::string& sourceCode)
{
    // With the empty defines in front, "highp vec2 v" compiles as "vec2 v". GLSL wants a #version
    // directive before them, so the source must not bring one.
    const std::string text = std::string(PrecisionPrefix) + sourceCode;
    const char* pointer = text.c_str();
    glShaderSource(m_shaderId, 1, &pointer, nullptr);
    glCompileShader(m_shaderId);
    GLint status = GL_FALSE;
    glGetShaderiv(m_shaderId, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

bool Shader::compileSourceFile(const std::string& sourceFile)
{
    std::string source;
    try {
        source = g_resources.readFileContents(sourceFile);
    } catch (const std::exception& e) {
        g_logger.error("unable to load shader source form file '{}': {}", sourceFile, e.what());
        return false;
    }
    return compileSourceCode(source);
}

std::string readInfoLog(uint32_t name, bool ofProgram)
{
    GLint length = 0;
    if (ofProgram)
        glGetProgramiv(name, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(name, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminator, so 1 also means an empty log.
    if (length <= 1)
        return {};
    std::string text(static_cast<size_t>(length), '\0');
    if (ofProgram)
        glGetProgramInfoLog(name, length - 1, nullptr, text.data());
    else
        glGetShaderInfoLog(name, length - 1, nullptr, text.data());
    text.resize(std::min(text.size(), text.find('\0')));
    return text;
}

std::string Shader::log() const
{
    return readInfoLog(m_shaderId, false);
}
