#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/shader.h"
#include "lua/luaobject.h"

class Color;
class Matrix3;

// A GL program with its attached shaders, its link state and the uniform
// locations looked up so far, by slot. Main thread only, apart from the
// destructor.
class ShaderProgram : public LuaObject
{
public:
    static constexpr size_t MaxUniformLocations = 30;

    ShaderProgram();
    ~ShaderProgram() override;

    bool addShader(const ShaderPtr& shader);
    bool addShaderFromSourceCode(uint32_t shaderType, const std::string& sourceCode);
    bool addShaderFromSourceFile(uint32_t shaderType, const std::string& sourceFile);
    void removeShader(const ShaderPtr& shader);
    void removeAllShaders();
    virtual bool link();
    std::string log() const;

    // Makes the program current, linking it first when needed. True only
    // when the current program changed.
    bool bind();
    // Makes no program current.
    static void release();
    static uint32_t getCurrentProgram();

    // Take effect at the next link.
    void bindAttributeLocation(int location, const char* name);
    void bindUniformLocation(int slot, const char* name);
    int getUniformLocation(int slot) const { return m_uniformLocations[slot]; }

    // Upload to a slot's location; the program must be current. A slot the
    // program lacks (location -1) calls no GL and counts no upload.
    void setUniformValue(int slot, const Matrix3& matrix);
    void setUniformValue(int slot, const Color& color);
    void setUniformValue(int slot, int value);
    void setUniformValue(int slot, float value);
    void setUniformValue(int slot, float x, float y);

    bool isLinked() const { return m_linked; }
    uint32_t getProgramId() const { return m_programId; }
    uint64_t getHash() const { return m_hash; }
    const std::vector<ShaderPtr>& getShaders() const { return m_shaders; }
    uint8_t getRegistrationId() const { return m_registrationId; }
    void setRegistrationId(uint8_t id) { m_registrationId = id; }

private:
    bool m_linked{false};
    uint32_t m_programId;
    uint64_t m_hash{0};
    std::vector<ShaderPtr> m_shaders;
    std::array<int, MaxUniformLocations> m_uniformLocations;
    uint8_t m_registrationId{0};
};

using ShaderProgramPtr = std::shared_ptr<ShaderProgram>;
