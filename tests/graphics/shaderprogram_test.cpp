/*
 * Checks shader programs on a real GL context: compiling, linking, binding, and uploading uniforms
 * only when needed. Programs are built from source strings, then driven through their setters
 * while g_glCalls counts the binds and uploads that reach GL. Each count is reset just before the
 * calls it measures, so building a program does not add to it. Uploaded values are read back from
 * GL itself and not from the program's own cache. Each test that has a window ends by releasing
 * the current program, which is static state shared by all programs.
 */
#include <GL/glew.h>

#include <gmock/gmock.h>

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "core/clock.h"
#include "gltest.h"
#include "graphics/glcallcounter.h"
#include "graphics/painter.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/shadersources.h"
#include "common/logcapture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string texturedVertex()
{
    return std::string(shadersources::TexcoordMainVertex) + std::string(shadersources::PositionVertex);
}

// Uses every standard uniform, so that none is optimised away.
std::string texturedFragment()
{
    return R"(
varying vec2 v_TexCoord;
uniform vec4 u_Color;
uniform float u_Opacity;
uniform float u_Time;
uniform vec2 u_Resolution;
uniform sampler2D u_Tex0;
void main()
{
    gl_FragColor = texture2D(u_Tex0, v_TexCoord) * u_Color * u_Opacity + vec4(u_Resolution, u_Time, 0.0);
}
)";
}

// The array must hold nine floats, as GL writes a whole mat3. For a name that is not an active
// uniform the location is -1, GL records an error and the zeros stay.
std::array<float, 9> uniformMatrix(const PainterShaderProgram& program, const char* name)
{
    std::array<float, 9> values{};
    glGetUniformfv(program.getProgramId(), glGetUniformLocation(program.getProgramId(), name), values.data());
    return values;
}

// Four floats fit the largest vector; a smaller uniform fills only the front, so u_Opacity is read
// at [0] and the rest stays 0.
std::array<float, 4> uniformFloats(const PainterShaderProgram& program, const char* name)
{
    std::array<float, 4> values{};
    glGetUniformfv(program.getProgramId(), glGetUniformLocation(program.getProgramId(), name), values.data());
    return values;
}

// Keeps the matrix's own storage order, the order in which uniformMatrix reads it back, so the two
// arrays can be compared directly.
std::array<float, 9> valuesOf(const Matrix3& matrix)
{
    std::array<float, 9> values{};
    std::copy(matrix.data(), matrix.data() + 9, values.begin());
    return values;
}

class ShaderProgramTest : public GLTest
{
protected:
    void TearDown() override
    {
        if (!hasWindow())
            return;
        ShaderProgram::release();
    }
};

TEST_F(ShaderProgramTest, EveryBuiltInProgramCompilesAndLinksAtItsFirstBind)
{
    // The list holds the addresses of the painter's handles, so the body can tell by address which
    // program it has.
    for (const auto* program : {&g_painter.getTexturedProgram(), &g_painter.getSolidColorProgram(),
                                &g_painter.getMaskedColorProgram(), &g_painter.getPlainProgram()}) {
        // Stops the test before an empty handle is dereferenced.
        ASSERT_TRUE(*program);
        (*program)->bind();
        EXPECT_TRUE((*program)->isLinked());
        EXPECT_EQ((*program)->getShaders().size(), 2u);
        // The textured and the fill programs' colour comes with each vertex,
        // the others' as a uniform.
        if (program == &g_painter.getSolidColorProgram() || program == &g_painter.getTexturedProgram())
            EXPECT_EQ(glGetAttribLocation((*program)->getProgramId(), "a_Color"), PainterShaderProgram::ColorAttr);
        else
            EXPECT_NE((*program)->getUniformLocation(PainterShaderProgram::ColorUniform), -1);
    }
    EXPECT_NE(g_painter.getTexturedProgram()->getUniformLocation(PainterShaderProgram::TextureMatrixUniform), -1);
    // GL keeps an error flag until it is read, so this one check covers the calls made for all
    // four programs.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShaderProgramTest, AShaderThatFailsToCompileIsLoggedWithTheDriversMessageAndLeftOut)
{
    LogCapture log;
    const auto program = PainterShaderProgram::createFromSources(texturedVertex(), "void main() { undeclared = 1; }");
    // One message, the driver's own lines after the prefix.
    EXPECT_THAT(log.text(), StartsWith("ERROR: failed to compile shader: "));
    EXPECT_EQ(log.count("ERROR: "), 1u);
    EXPECT_EQ(log.count("WARNING: "), 0u);
    // The driver says what is wrong.
    EXPECT_THAT(log.text(), HasSubstr("undeclared"));
    // Only the vertex shader was attached. The assertion also guards the index on the next line.
    ASSERT_EQ(program->getShaders().size(), 1u);
    EXPECT_EQ(program->getShaders()[0]->getShaderType(), GLenum(GL_VERTEX_SHADER));
}

TEST_F(ShaderProgramTest, AProgramThatFailsToLinkIsNeverMadeCurrent)
{
    LogCapture log;
    // The fragment shader calls a function no shader defines.
    const auto program = PainterShaderProgram::createFromSources(
        texturedVertex(), "lowp vec4 calculatePixel();\nvoid main() { gl_FragColor = calculatePixel(); }");
    // The declaration alone lets the shader compile; the missing body shows up only at the link.
    EXPECT_FALSE(program->isLinked());
    ASSERT_FALSE(log.lines().empty());
    EXPECT_THAT(log.lines()[0], StartsWith("WARNING: "));
    g_glCalls.reset();
    // bind() also returns false for a program that is already current, so the bind count and the
    // current program are checked as well to show a refusal.
    EXPECT_FALSE(program->bind());
    EXPECT_EQ(g_glCalls.programBinds, 0u);
    EXPECT_NE(ShaderProgram::getCurrentProgram(), program->getProgramId());
}

TEST_F(ShaderProgramTest, BindingTheCurrentProgramAndReleasingNothingCallNoGl)
{
    const auto program = PainterShaderProgram::createFromSources(texturedVertex(), texturedFragment());
    ASSERT_TRUE(program->isLinked());
    // Linking a program that is already linked reports success.
    EXPECT_TRUE(program->link());

    g_glCalls.reset();
    // True means that this call made the program current. The second call finds it current and
    // returns false, which leaves the count at 1.
    EXPECT_TRUE(program->bind());
    EXPECT_FALSE(program->bind());
    EXPECT_EQ(g_glCalls.programBinds, 1u);
    ShaderProgram::release();
    ShaderProgram::release();
    // One bind and the first release make 2; the second release has nothing to let go and adds
    // none.
    EXPECT_EQ(g_glCalls.programBinds, 2u);

    // A shader attached later unlinks it; the next bind links again.
    const auto shader = std::make_shared<Shader>(GL_FRAGMENT_SHADER);
    // It has no main(), since a second one beside the fragment shader's would make the link fail.
    ASSERT_TRUE(shader->compileSourceCode("void unused() {}"));
    program->addShader(shader);
    EXPECT_FALSE(program->isLinked());
    EXPECT_TRUE(program->bind());
    EXPECT_TRUE(program->isLinked());
    program->removeShader(shader);
    EXPECT_FALSE(program->isLinked());
    // Removing a shader unlinks the program as adding one does, and an unlinked program's hash
    // reads 0.
    EXPECT_EQ(program->getHash(), 0u);
    EXPECT_EQ(program->getShaders().size(), 2u);
}

// One row of the table below: a label for the trace, the setter call, and a check of the value GL
// holds afterwards.
struct UniformSetter
{
    const char* name;
    std::function<void(PainterShaderProgram&)> set;
    std::function<bool(const PainterShaderProgram&)> uploaded;
};

TEST_F(ShaderProgramTest, EverySetterUploadsOnlyAChangedValue)
{
    const auto program = PainterShaderProgram::createFromSources(texturedVertex(), texturedFragment());
    // A new program carries the resolution no painter has set yet.
    EXPECT_EQ(uniformFloats(*program, "u_Resolution")[0], -1.0f);
    EXPECT_EQ(uniformFloats(*program, "u_Resolution")[1], -1.0f);

    // Static, so that the lambdas can use the matrices without capturing them. The 4 and 5 sit off
    // the diagonal, so a transposed upload would not compare equal.
    static const Matrix3 scaled(2, 0, 0, 0, 3, 0, 4, 5, 1);
    static const Matrix3 textureMatrix(0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 1);
    // Each value must differ from what a new program holds, or the first call would upload
    // nothing. The expected floats (1.0, 0.25, 480) are exact, so == is enough.
    const UniformSetter setters[] = {
        {"colour", [](auto& p) { p.setColor(Color(255, 0, 0, 128)); },
         [](const auto& p) { return uniformFloats(p, "u_Color")[0] == 1.0f; }},
        {"opacity", [](auto& p) { p.setOpacity(0.25f); },
         [](const auto& p) { return uniformFloats(p, "u_Opacity")[0] == 0.25f; }},
        {"resolution", [](auto& p) { p.setResolution(Size(640, 480)); },
         [](const auto& p) { return uniformFloats(p, "u_Resolution")[1] == 480.0f; }},
        {"transform", [](auto& p) { p.setTransformMatrix(scaled); },
         [](const auto& p) { return uniformMatrix(p, "u_TransformMatrix") == valuesOf(scaled); }},
        {"projection", [](auto& p) { p.setProjectionMatrix(scaled); },
         [](const auto& p) { return uniformMatrix(p, "u_ProjectionMatrix") == valuesOf(scaled); }},
        {"texture matrix", [](auto& p) { p.setTextureMatrix(&textureMatrix); },
         [](const auto& p) { return uniformMatrix(p, "u_TextureMatrix") == valuesOf(textureMatrix); }},
    };
    for (const auto& setter : setters) {
        SCOPED_TRACE(setter.name);
        g_glCalls.reset();
        setter.set(*program);
        EXPECT_EQ(g_glCalls.uniformUploads, 1u);
        EXPECT_TRUE(setter.uploaded(*program));
        setter.set(*program);
        // The second call passes the same value, so the count stays at 1.
        EXPECT_EQ(g_glCalls.uniformUploads, 1u);
    }
}

TEST_F(ShaderProgramTest, TheTextureMatrixIsComparedByItsAddressAndNoneUploadsTheIdentity)
{
    const auto program = PainterShaderProgram::createFromSources(texturedVertex(), texturedFragment());
    Matrix3 shared(0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 1);
    program->setTextureMatrix(&shared);
    // Changes the matrix in place from 0.5 to 0.125. The address is the same, so the next call
    // uploads nothing and GL keeps 0.5; a caller with new values has to pass another matrix
    // object.
    shared.setValue(0, 0, 0.125f);
    g_glCalls.reset();
    program->setTextureMatrix(&shared);
    EXPECT_EQ(g_glCalls.uniformUploads, 0u);
    EXPECT_EQ(uniformMatrix(*program, "u_TextureMatrix")[0], 0.5f);

    // Null differs from the remembered address, so this call does upload.
    program->setTextureMatrix(nullptr);
    EXPECT_EQ(uniformMatrix(*program, "u_TextureMatrix"), valuesOf(Matrix3()));
}

TEST_F(ShaderProgramTest, TimeCountsFromTheLastLink)
{
    // The clock's reading moves on at update(), so the start time can be compared exactly with the
    // reading at the link.
    g_clock.update();
    const auto program = PainterShaderProgram::createFromSources(texturedVertex(), texturedFragment());
    EXPECT_EQ(program->getStartTime(), g_clock.seconds());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Without this the sleep would not show and the elapsed time would be 0.
    g_clock.update();
    program->updateTime();
    const float expected = g_clock.seconds() - program->getStartTime();
    EXPECT_GT(expected, 0.0f);
    EXPECT_FLOAT_EQ(uniformFloats(*program, "u_Time")[0], expected);
    g_glCalls.reset();
    // The clock has not been updated since, so the time is the same and is not sent again.
    program->updateTime();
    EXPECT_EQ(g_glCalls.uniformUploads, 0u);
}

TEST_F(ShaderProgramTest, AUniformTheProgramLacksIsNeitherUploadedNorMakesTheProgramCurrent)
{
    // The plain program has no time, resolution or texture matrix.
    const auto plain = PainterShaderProgram::createFromSources(std::string(shadersources::PlainVertex),
                                                               std::string(shadersources::PlainFragment));
    const auto textured = PainterShaderProgram::createFromSources(texturedVertex(), texturedFragment());
    static const Matrix3 textureMatrix(0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 1);
    const std::pair<const char*, std::function<void(PainterShaderProgram&)>> setters[] = {
        {"time", [](auto& p) { p.updateTime(); }},
        {"resolution", [](auto& p) { p.setResolution(Size(320, 200)); }},
        {"texture matrix", [](auto& p) { p.setTextureMatrix(&textureMatrix); }},
    };
    // Moves the clock past the link, so that updateTime() has a new value to upload to the
    // textured program.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    g_clock.update();
    for (const auto& [name, set] : setters) {
        SCOPED_TRACE(name);
        // With the textured program current, a needless bind of the plain one would show in both
        // the bind count and the current program.
        textured->bind();
        g_glCalls.reset();
        set(*plain);
        EXPECT_EQ(g_glCalls.uniformUploads, 0u);
        EXPECT_EQ(g_glCalls.programBinds, 0u);
        EXPECT_EQ(ShaderProgram::getCurrentProgram(), textured->getProgramId());
        // The program that has it still gets the value.
        set(*textured);
        // The count was 0 after the plain program's turn, so this one upload belongs to the
        // textured program.
        EXPECT_EQ(g_glCalls.uniformUploads, 1u);
    }
    EXPECT_EQ(uniformFloats(*textured, "u_Resolution")[0], 320.0f);
}

} // namespace
