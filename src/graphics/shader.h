#pragma once

#include <cstdint>
#include <memory>
#include <string>

// One compiled vertex or fragment shader. Main thread only, but the last
// owner may let go anywhere: the GL name is deleted on the main thread.
class Shader
{
public:
    // GL_VERTEX_SHADER or GL_FRAGMENT_SHADER.
    explicit Shader(uint32_t shaderType);
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    bool compileSourceCode(const std::string& sourceCode);
    // Reads the file through the resource manager.
    bool compileSourceFile(const std::string& sourceFile);
    // The driver's compile messages.
    std::string log() const;

    uint32_t getShaderId() const { return m_shaderId; }
    uint32_t getShaderType() const { return m_shaderType; }

private:
    uint32_t m_shaderId;
    uint32_t m_shaderType;
};

using ShaderPtr = std::shared_ptr<Shader>;

// The info log of a shader or a program, empty when it has none.
std::string readInfoLog(uint32_t name, bool ofProgram);

// Deletes a GL object on the main thread while the GL context lives; a
// call made there runs at once.
void deleteOnMainThread(void (*deleter)(uint32_t), uint32_t name);
