#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "graphics/paintershaderprogram.h"

// The named shaders of the running modules: painter programs made of the
// built-in vertex shader and a fragment shader from a file or a text.
// Every call that touches GL is posted to the main thread; a call made
// there runs at once. Lookups and clear run on the calling thread.
class ShaderManager
{
public:
    // Makes no program current.
    void init();
    void clear();

    void createShader(const std::string& name, bool useFramebuffer = false);
    void createFragmentShader(const std::string& name, std::string file, bool useFramebuffer = false);
    void createFragmentShaderFromCode(const std::string& name, const std::string& code, bool useFramebuffer = false);

    void setupMapShader(const std::string& name);
    void setupItemShader(const std::string& name);
    void setupOutfitShader(const std::string& name);
    void setupMountShader(const std::string& name);
    void setupTextShader(const std::string& name);

    void addMultiTexture(const std::string& name, std::string file);

    PainterShaderProgramPtr getShader(const std::string& name);
    // The program registered as id (1-based); none for 0 or beyond the list.
    PainterShaderProgramPtr getShaderById(uint8_t id);

private:
    void registerProgram(const std::string& name, const PainterShaderProgramPtr& program);
    void createFragmentProgram(const std::string& name, const std::string& fragment, bool fromFile,
                               bool useFramebuffer);
    // Caches the named program's locations of the uniforms in the slots.
    void setupUniforms(const std::string& name, std::vector<std::pair<int, const char*>> uniforms);

    std::mutex m_mutex;
    absl::flat_hash_map<std::string, PainterShaderProgramPtr> m_shaders;
    std::vector<PainterShaderProgramPtr> m_programs;
};

extern ShaderManager& g_shaders;
