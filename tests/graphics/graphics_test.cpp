/*
 * Compares what the graphics set-up reports with direct GL queries, then follows the texture
 * counters in the statistics report. The first test needs the shared window. The second runs
 * without the GL fixture and reads counters that go on from test to test, so it checks their
 * change and not their values.
 */
#include <GL/glew.h>

#include <gmock/gmock.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/stats.h"
#include "gltest.h"
#include "graphics/graphics.h"
#include "graphics/texture.h"

namespace {

// Needs a current GL context: glGetString() gives null on failure, and no string can be made from
// that.
std::string glString(GLenum name) { return reinterpret_cast<const char*>(glGetString(name)); }

using GraphicsTest = GLTest;

TEST_F(GraphicsTest, TheSetUpReadsTheNamesAndLimitsOfTheGlImplementation)
{
    EXPECT_TRUE(g_graphics.isInitialized());
    EXPECT_EQ(g_graphics.getVendor(), glString(GL_VENDOR));
    EXPECT_EQ(g_graphics.getRenderer(), glString(GL_RENDERER));
    EXPECT_EQ(g_graphics.getVersion(), glString(GL_VERSION));
    EXPECT_THAT(g_graphics.getExtensions(), ::testing::HasSubstr("GL_ARB_framebuffer_object"));
    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    EXPECT_EQ(g_graphics.getMaxTextureSize(), value);
    glGetIntegerv(GL_ALPHA_BITS, &value);
    EXPECT_EQ(g_graphics.getAlphaBits(), value);
    // Blending stays on for the whole run; the framebuffer calls are there.
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    // GLEW's function pointers are null where the driver lacks the call.
    EXPECT_TRUE(glGenFramebuffers && glBindFramebuffer && glFramebufferTexture2D && glCheckFramebufferStatus &&
                glDeleteFramebuffers && glGenerateMipmap);
    g_graphics.resize(Size(320, 200));
    EXPECT_EQ(g_graphics.getViewportSize(), Size(320, 200));
}

struct TextureCounts
{
    unsigned live{0}, destroyed{0}, created{0};
};

TextureCounts textureCounts()
{
    TextureCounts counts;
    const std::string report = g_stats.getWidgetsInfo(1, true);
    const size_t at = report.find("Textures: ");
    // An entry "Textures: 5 (2/7)" reads as 5 live, 2 destroyed and 7 created; without the entry
    // the counts stay 0.
    if (at != std::string::npos)
        std::sscanf(report.c_str() + at, "Textures: %u (%u/%u)", &counts.live, &counts.destroyed, &counts.created);
    return counts;
}

TEST(TextureCounters, TheStatisticsCountMadeAndDestroyedTextures)
{
    const TextureCounts before = textureCounts();
    auto texture = std::make_unique<Texture>();
    const TextureCounts made = textureCounts();
    EXPECT_EQ(made.created, before.created + 1);
    EXPECT_EQ(made.live, before.live + 1);
    texture.reset();
    const TextureCounts gone = textureCounts();
    EXPECT_EQ(gone.destroyed, before.destroyed + 1);
    EXPECT_EQ(gone.live, before.live);
}

} // namespace
