/*
 * Runs the global shader manager against a real GL context: creating programs by name, numbering
 * them, loading fragment files, caching extra uniforms and adding textures. The fixture empties
 * the manager around each test and serves a temporary directory as the resource root. Work asked
 * for on another thread waits in g_mainDispatcher, so those tests join the thread, check that
 * nothing has changed, then poll. GLEW is included first because it must precede other GL headers.
 */
#include <GL/glew.h>

#include <gmock/gmock.h>

#include <fstream>
#include <string>
#include <thread>

#include "common/tempdir.h"
#include "events/eventdispatcher.h"
#include "gltest.h"
#include "graphics/image.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/shadermanager.h"
#include "common/logcapture.h"
#include "resources/resourcemanager.h"

namespace {

using ::testing::ElementsAre;

// The colour depends on u_ItemId, so the linker cannot drop the uniform; dropped, its location
// would stay -1 even after setupItemShader.
constexpr const char* ItemFragment = R"(
varying vec2 v_TexCoord;
uniform sampler2D u_Tex0;
uniform float u_ItemId;
void main() { gl_FragColor = texture2D(u_Tex0, v_TexCoord) * u_ItemId; }
)";

class ShaderManagerTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // Returning from the base SetUp does not leave this one, so the window is checked again
        // before any shader work.
        if (!hasWindow())
            return;
        // The manager outlives each test; programs left in it would shift the ids that are
        // expected to start at 1.
        g_shaders.clear();
        g_resources.init("graphics_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
    }
    void TearDown() override
    {
        if (!hasWindow())
            return;
        g_shaders.clear();
        g_resources.terminate();
        // The current program is static state, so it is let go here and not carried into the next
        // test.
        ShaderProgram::release();
    }
    void writeFile(const std::string& name, const std::string& text)
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // shader is loaded from it.
        std::ofstream(m_dir.file(name)) << text;
    }

    TempDir m_dir;
};

TEST_F(ShaderManagerTest, ProgramsMadeOnTheLogicThreadAppearAtTheMainThreadsNextPoll)
{
    std::thread([] {
        g_shaders.createShader("outline", true);
        EXPECT_FALSE(g_shaders.getShader("outline"));
    }).join();
    // The thread has already been joined, so a miss here is due to the pending poll and not to
    // timing.
    EXPECT_FALSE(g_shaders.getShader("outline"));
    g_mainDispatcher.poll();
    const auto program = g_shaders.getShader("outline");
    ASSERT_TRUE(program);
    EXPECT_TRUE(program->useFramebuffer());
    // On the main thread a call runs at once.
    g_shaders.createShader("plain");
    EXPECT_TRUE(g_shaders.getShader("plain"));
    EXPECT_FALSE(g_shaders.getShader("Plain"));
}

TEST_F(ShaderManagerTest, AFirstProgramKeepsItsNameAndIdsCountFromOne)
{
    g_shaders.createShader("a");
    const auto first = g_shaders.getShader("a");
    // A taken name must neither replace the program nor use up an id: "b" below still gets 2, not
    // 3.
    g_shaders.createFragmentShaderFromCode("a", ItemFragment);
    g_shaders.createShader("b");
    EXPECT_EQ(g_shaders.getShader("a"), first);
    EXPECT_EQ(first->getRegistrationId(), 1);
    EXPECT_EQ(g_shaders.getShaderById(1), first);
    EXPECT_EQ(g_shaders.getShaderById(2), g_shaders.getShader("b"));
    EXPECT_FALSE(g_shaders.getShaderById(0));
    EXPECT_FALSE(g_shaders.getShaderById(3));

    // The id is eight bits wide.
    for (int i = 3; i <= 256; ++i)
        g_shaders.createShader("n" + std::to_string(i));
    // "a" and "b" hold 1 and 2, so program "nN" gets id N until 256 wraps to 0, the id for which
    // getShaderById found nothing above.
    EXPECT_EQ(g_shaders.getShader("n255")->getRegistrationId(), 255);
    EXPECT_EQ(g_shaders.getShader("n256")->getRegistrationId(), 0);
}

TEST_F(ShaderManagerTest, FragmentFilesAreFoundWithTheirDefaultExtensionBesideNoneAndFailuresNameThePath)
{
    writeFile("glow.frag", ItemFragment);
    writeFile("plain", ItemFragment);
    writeFile("broken.frag", "void main() { broken }");
    LogCapture log;
    g_shaders.createFragmentShader("glow", "/glow");
    g_shaders.createFragmentShader("plain", "/plain");
    g_shaders.createFragmentShader("broken", "/broken");
    g_shaders.createFragmentShaderFromCode("code", "void main() { broken }");
    EXPECT_TRUE(g_shaders.getShader("glow"));
    EXPECT_TRUE(g_shaders.getShader("glow")->isLinked());
    EXPECT_TRUE(g_shaders.getShader("plain"));
    EXPECT_FALSE(g_shaders.getShader("broken"));
    EXPECT_FALSE(g_shaders.getShader("code"));
    std::vector<std::string> ours;
    for (const auto& line : log.lines()) {
        // The driver's compile messages are logged too and differ between machines, so only the
        // manager's own lines are compared.
        if (line.starts_with("ERROR: unable"))
            ours.push_back(line);
    }
    EXPECT_THAT(ours, ElementsAre("ERROR: unable to load fragment shader 'broken' from source file '/broken.frag'",
                                  "ERROR: unable to load fragment shader 'code'"));
}

TEST_F(ShaderManagerTest, SetupCallsCacheTheirUniformsBesideTheStandardOnes)
{
    g_shaders.createFragmentShaderFromCode("item", ItemFragment);
    const auto program = g_shaders.getShader("item");
    ASSERT_TRUE(program);
    // The shader uses u_ItemId, but its location reads -1 until the item setup looks it up.
    EXPECT_EQ(program->getUniformLocation(PainterShaderProgram::ItemIdUniform), -1);
    LogCapture log;
    g_shaders.setupItemShader("item");
    // An unknown name is passed over without a log line, as the empty log below shows.
    g_shaders.setupItemShader("unknown");
    g_shaders.setupMapShader("item");
    EXPECT_TRUE(log.lines().empty());
    EXPECT_NE(program->getUniformLocation(PainterShaderProgram::ItemIdUniform), -1);
    EXPECT_NE(program->getUniformLocation(PainterShaderProgram::TransformMatrixUniform), -1);
    // The map's uniforms are not in this shader.
    EXPECT_EQ(program->getUniformLocation(PainterShaderProgram::MapZoomUniform), -1);
}

TEST_F(ShaderManagerTest, AProgramTakesThreeExtraTexturesAtMost)
{
    const uint8_t rgba[] = {10, 20, 30, 255};
    // Writing into the directory that is also searched lets "/tex.png" be loaded back as "/tex".
    ASSERT_TRUE(g_resources.setWriteDir(m_dir.path().string()));
    Image(Size(1, 1), 4, rgba).savePNG("/tex.png");
    g_shaders.createFragmentShaderFromCode("multi", ItemFragment);
    LogCapture log;
    for (int i = 0; i < 4; ++i)
        g_shaders.addMultiTexture("multi", "/tex");
    g_shaders.addMultiTexture("unknown", "/tex");
    EXPECT_EQ(g_shaders.getShader("multi")->getMultiTextureCount(), 3u);
    // The one line comes from the fourth texture; the unknown program adds none.
    EXPECT_EQ(log.lines().size(), 1u);

    // Called on a program from the logic thread, it loads at the main thread's next poll.
    g_shaders.createFragmentShaderFromCode("other", ItemFragment);
    const auto other = g_shaders.getShader("other");
    std::thread([&] { other->addMultiTexture("/tex"); }).join();
    EXPECT_EQ(other->getMultiTextureCount(), 0u);
    g_mainDispatcher.poll();
    EXPECT_EQ(other->getMultiTextureCount(), 1u);
    EXPECT_THAT(log.lines(), ElementsAre("ERROR: cannot add more multi textures to shader, the max is 3"));
}

} // namespace
