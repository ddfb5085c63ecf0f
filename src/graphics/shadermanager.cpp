/*
 * Builds painter programs and keeps them in a map for lookup by name and a list whose order gives
 * the ids. Creation, uniform setup and texture calls post events that do the work, and a program
 * is looked up when its event runs, so creation has to come before setup for the same name. The
 * mutex guards both containers and is held for an insert, a lookup or a clear, not while a program
 * compiles or links.
 */
#include "graphics/shadermanager.h"

#include <GL/glew.h>

#include "core/global.h"
#include "core/logger.h"
#include "events/eventdispatcher.h"
#include "graphics/shadersources.h"
#include "resources/resourcemanager.h"

namespace
{
    Global<ShaderManager> s_shaders;
}

constinit ShaderManager& g_shaders = s_shaders.object;

namespace {

std::string namedShaderVertexSource()
{
    return std::string(shadersources::TexcoordMainVertex) + std::string(shadersources::PositionVertex);
}

// The file with the extension "frag" when such a file exists, else the
// name as given.
std::string guessFragmentPath(const std::string& file)
{
    std::string guessed = ResourceManager::guessFilePath(file, "frag");
    return g_resources.fileExists(guessed) ? guessed : file;
}

} // namespace

void ShaderManager::init()
{
    ShaderProgram::release();
}

// Ids start again at 1 afterwards, since they follow the length of the list. A program that a
// caller still holds lives on through its shared pointer.
void ShaderManager::clear()
{
    std::lock_guard lock(m_mutex);
    m_shaders.clear();
    m_programs.clear();
}

// The first program under a name wins: a later one with the same name is dropped and gets no id.
// The map and the list change under one lock, so a lookup by name or id sees both or neither.
void ShaderManager::registerProgram(const std::string& name, const PainterShaderProgramPtr& program)
{
    std::lock_guard lock(m_mutex);
    if (!m_shaders.emplace(name, program).second)
        return;
    m_programs.push_back(program);
    // The id is the list size after the push, so the first program gets 1 and getShaderById(1)
    // reads index 0. That leaves 0 free to mean no program.
    program->setRegistrationId(static_cast<uint8_t>(m_programs.size()));
}

void ShaderManager::createShader(const std::string& name, bool useFramebuffer)
{
    g_mainDispatcher.addEvent([this, name, useFramebuffer] {
        auto program = std::make_shared<PainterShaderProgram>();
        program->setUseFramebuffer(useFramebuffer);
        registerProgram(name, program);
    });
}

void ShaderManager::createFragmentShader(const std::string& name, std::string file, bool useFramebuffer)
{
    // Relative to the calling script, which only this thread knows.
    file = g_resources.resolvePath(file);
    // The event carries the resolved path, so the search for a "frag" file can wait until it runs.
    g_mainDispatcher.addEvent([this, name, file = std::move(file), useFramebuffer] {
        createFragmentProgram(name, guessFragmentPath(file), true, useFramebuffer);
    });
}

void ShaderManager::createFragmentShaderFromCode(const std::string& name, const std::string& code,
                                                 bool useFramebuffer)
{
    g_mainDispatcher.addEvent([this, name, code, useFramebuffer] {
        createFragmentProgram(name, code, false, useFramebuffer);
    });
}

// Here `fragment` is a path when fromFile is set and GLSL text otherwise. Registration comes last,
// so a program that fails to load or link is never found by name, and an earlier program of that
// name stays in place.
void ShaderManager::createFragmentProgram(const std::string& name, const std::string& fragment, bool fromFile,
                                          bool useFramebuffer)
{
    auto program = std::make_shared<PainterShaderProgram>();
    program->setUseFramebuffer(useFramebuffer);
    // A vertex shader that fails is left out; the link decides.
    program->addShaderFromSourceCode(GL_VERTEX_SHADER, namedShaderVertexSource());
    // A file names itself in the messages; a text does not.
    const std::string source = fromFile ? fmt::format(" from source file '{}'", fragment) : std::string();
    const bool added = fromFile ? program->addShaderFromSourceFile(GL_FRAGMENT_SHADER, fragment)
                                : program->addShaderFromSourceCode(GL_FRAGMENT_SHADER, fragment);
    if (!added) {
        g_logger.error("unable to load fragment shader '{}'{}", name, source);
        return;
    }
    if (!program->link()) {
        g_logger.error("unable to link shader '{}'{}", name, fromFile ? fmt::format(" from file '{}'", fragment) : "");
        return;
    }
    registerProgram(name, program);
}

// The uniform names are kept as bare pointers until the event runs, so they must outlive the call;
// the string literals passed by the setup methods do. An unknown name is skipped without a
// message.
void ShaderManager::setupUniforms(const std::string& name, std::vector<std::pair<int, const char*>> uniforms)
{
    g_mainDispatcher.addEvent([this, name, uniforms = std::move(uniforms)] {
        // getShader takes and releases the mutex itself, so this event must not hold it already:
        // std::mutex is not recursive. The returned pointer keeps the program alive even if clear
        // runs meanwhile.
        const auto program = getShader(name);
        if (!program)
            return;
        for (const auto& [slot, uniform] : uniforms)
            program->bindUniformLocation(slot, uniform);
    });
}

void ShaderManager::setupMapShader(const std::string& name)
{
    setupUniforms(name, {{PainterShaderProgram::MapCenterCoordUniform, "u_MapCenterCoord"},
                         {PainterShaderProgram::MapGlobalCoordUniform, "u_MapGlobalCoord"},
                         {PainterShaderProgram::MapWalkoffsetUniform, "u_WalkOffset"},
                         {PainterShaderProgram::MapZoomUniform, "u_MapZoom"}});
}

void ShaderManager::setupItemShader(const std::string& name)
{
    setupUniforms(name, {{PainterShaderProgram::ItemIdUniform, "u_ItemId"}});
}

void ShaderManager::setupOutfitShader(const std::string& name)
{
    setupUniforms(name, {{PainterShaderProgram::OutfitIdUniform, "u_OutfitId"}});
}

void ShaderManager::setupMountShader(const std::string& name)
{
    setupUniforms(name, {{PainterShaderProgram::MountIdUniform, "u_MountId"}});
}

void ShaderManager::setupTextShader(const std::string& name)
{
    setupUniforms(name, {{PainterShaderProgram::TextOffsetUniform, "u_Offset"},
                         {PainterShaderProgram::TextCenterUniform, "u_Center"}});
}

void ShaderManager::addMultiTexture(const std::string& name, std::string file)
{
    // The path is resolved before posting, for the same reason as in createFragmentShader.
    file = g_resources.resolvePath(file);
    g_mainDispatcher.addEvent([this, name, file = std::move(file)] {
        if (const auto program = getShader(name))
            program->addMultiTexture(file);
    });
}

PainterShaderProgramPtr ShaderManager::getShader(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_shaders.find(name);
    return it != m_shaders.end() ? it->second : nullptr;
}

PainterShaderProgramPtr ShaderManager::getShaderById(uint8_t id)
{
    std::lock_guard lock(m_mutex);
    return id > 0 && id <= m_programs.size() ? m_programs[id - 1] : nullptr;
}
