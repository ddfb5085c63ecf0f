/*
 * Gives each font test freshly written fonts, loaded through the global managers, and empties
 * those managers afterwards.
 */
#include "fonttest.h"

#include "graphics/fontmanager.h"
#include "graphics/texturemanager.h"
#include "graphics/ttfloader.h"
#include "resources/resourcemanager.h"

void FontTest::SetUp()
{
    GLTest::SetUp();
    if (IsSkipped())
        return;
    fontfixtures::writeFonts(m_dir.path());
    g_resources.init("graphics_tests");
    ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
    TTFLoader::init();
    // The order matters: tests expect the first import to be the default font and the second the
    // default for widgets.
    ASSERT_TRUE(g_fonts.importFont("/cells"));
    ASSERT_TRUE(g_fonts.importFont("/fixed.kzfont"));
    m_cells = g_fonts.getFont("cells");
    m_fixed = g_fonts.getFont("fixed");
}

void FontTest::TearDown()
{
    if (!hasWindow())
        return;
    g_fonts.clearFonts();
    g_textures.clearCache();
    g_resources.terminate();
}
