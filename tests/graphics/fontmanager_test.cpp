#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <thread>

#include "common/files.h"
#include "common/logcapture.h"
#include "events/eventdispatcher.h"
#include "fonttest.h"
#include "graphics/fontmanager.h"
#include "graphics/texture.h"
#include "graphics/ttfloader.h"
#include "resources/resourcemanager.h"

namespace {

TEST_F(FontTest, DescriptionsSetTheDefaultsInImportOrder)
{
    // The first description is the default font, the next the widgets'.
    EXPECT_EQ(g_fonts.getDefaultFont(), m_cells);
    EXPECT_EQ(g_fonts.getDefaultWidgetFont(), m_fixed);

    writeFile(m_dir.path() / "third.kzfont", "Font\n  name: third\n  texture: cells.png\n  glyph-size: 8 10\n"
                                             "  height: 10\n  widget-default: true\n");
    ASSERT_TRUE(g_fonts.importFont("/third"));
    EXPECT_EQ(g_fonts.getDefaultWidgetFont()->getName(), "third");

    // A re-import replaces the entry; a holder keeps the old font.
    const BitmapFontPtr held = m_cells;
    ASSERT_TRUE(g_fonts.importFont("/cells"));
    EXPECT_NE(g_fonts.getFont("cells"), held);
    EXPECT_EQ(held->getGlyphsAdvance()['A'], fontfixtures::cellsWidth('A'));
    EXPECT_EQ(g_fonts.getFonts().size(), 3u);
}

TEST_F(FontTest, FailedImportsAreLoggedAndChangeNothing)
{
    writeFile(m_dir.path() / "noheight.kzfont", "Font\n  name: noheight\n  texture: cells.png\n  glyph-size: 8 10\n");
    writeFile(m_dir.path() / "nofont.kzfont", "Other\n  name: x\n");
    const struct
    {
        const char* file;
        const char* logged;
    } cases[] = {
        {"/noheight", "Unable to load font from file '/noheight.kzfont': "},
        {"/nofont", "Unable to load font from file '/nofont.kzfont': "},
        {"/missing", "Unable to load font from file '/missing"},
        {"/missing.ttf", "TTF font file not found: /missing.ttf (searched in /data/fonts/ and other locations)"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_FALSE(g_fonts.importFont(c.file)) << c.file;
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
    }
    EXPECT_FALSE(g_fonts.fontExists("noheight"));
    EXPECT_EQ(g_fonts.getFonts().size(), 2u);

    LogCapture log;
    EXPECT_EQ(g_fonts.getFont("nothing"), m_cells);
    EXPECT_NE(log.text().find("font 'nothing' not found"), std::string::npos);
}

// A description whose texture is gone lays text out with no advances and
// has nothing to draw.
TEST_F(FontTest, AFontWithoutTextureLaysOutNothing)
{
    writeFile(m_dir.path() / "blind.kzfont", "Font\n  name: blind\n  texture: gone.png\n  glyph-size: 8 10\n  height: 10\n");
    LogCapture log;
    ASSERT_TRUE(g_fonts.importFont("/blind"));
    const BitmapFontPtr font = g_fonts.getFont("blind");
    EXPECT_EQ(font->calculateTextRectSize("abc"), Size(0, 10));
    std::vector<Point> positions;
    EXPECT_TRUE(font->getDrawTextCoords("abc", Size(0, 10), 5, Rect(0, 0, 50, 50), positions).empty());
}

// Bytes below "first-glyph" have no image: they take no room and draw nothing.
TEST_F(FontTest, BytesBelowTheFirstGlyphDrawNothing)
{
    writeFile(m_dir.path() / "late.kzfont", "Font\n  name: late\n  texture: cells.png\n  glyph-size: 8 10\n"
                                            "  height: 10\n  first-glyph: 40\n  fixed-glyph-width: 4\n");
    ASSERT_TRUE(g_fonts.importFont("/late"));
    const BitmapFontPtr font = g_fonts.getFont("late");
    std::vector<Point> positions;
    Size box;
    // "!" (33) after an "a" on the second line.
    font->calculateGlyphsPositions("a\na!", 5, positions, &box);
    EXPECT_EQ(box, Size(4, 20));
    const auto glyphs = font->getDrawTextCoords("a\na!", box, 5, Rect(0, 0, 50, 50), positions);
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[1].first, Rect(0, 10, 4, 10));
}

// A cell size from a description is outside data: cells above the
// texture hold no pixels, so their glyphs take the whole cell width.
TEST_F(FontTest, CellsAboveTheTextureMeasureAsEmpty)
{
    writeFile(m_dir.path() / "upward.kzfont",
              "Font\n  name: upward\n  texture: cells.png\n  glyph-size: 8 -100000\n  height: 10\n");
    ASSERT_TRUE(g_fonts.importFont("/upward"));
    const BitmapFontPtr font = g_fonts.getFont("upward");
    for (const int byte : {int('A'), int('b'), int('~'), 200})
        EXPECT_EQ(font->getGlyphsAdvance()[byte], 8) << byte;
    // Glyphs of the first texture row are measured as in any font.
    EXPECT_EQ(font->getGlyphsAdvance()['!'], fontfixtures::cellsWidth('!'));
}

// Glyphs or cells far larger than the texture are measured over the
// texture's own pixels, not over every row or column they name.
TEST_F(FontTest, HugeGlyphsAreMeasuredWithinTheTexture)
{
    using fontfixtures::cellsWidth;
    using fontfixtures::CellWidth;
    const struct
    {
        const char* name;
        const char* cell;
        const char* height;
        int byte;
        int width;
    } cases[] = {
        // The last row of cells has nothing below it: its own cell decides.
        {"tall", "8 10", "1000000000", 250, cellsWidth(250)},
        // Every glyph's cell is the first row of cells, whose last filled
        // column is that of its last cell (byte 47).
        {"wide", "1000000000 10", "10", 'A', 15 * CellWidth + cellsWidth(47)},
        // Cells below the first row lie beyond the texture: empty, a whole cell wide.
        {"deep", "8 1000000000", "10", 'A', 8},
        {"deep", "8 1000000000", "10", '!', cellsWidth('!')},
    };
    for (const auto& c : cases) {
        writeFile(m_dir.path() / (std::string(c.name) + ".kzfont"),
                  fmt::format("Font\n  name: {}\n  texture: cells.png\n  glyph-size: {}\n  height: {}\n", c.name,
                              c.cell, c.height));
        ASSERT_TRUE(g_fonts.importFont(std::string("/") + c.name)) << c.name;
        EXPECT_EQ(g_fonts.getFont(c.name)->getGlyphsAdvance()[c.byte], c.width) << c.name << " " << c.byte;
    }
}

TEST(TrueTypeNames, NameCarriesSizeAndOutline)
{
    EXPECT_EQ(TTFLoader::fontName("fonts/arial", 16, 0, Color::black), "arial_16");
    EXPECT_EQ(TTFLoader::fontName("fonts\\arial.ttf", 16, 2, Color::red), "arial_16_s2_ff0000ff");
    EXPECT_EQ(TTFLoader::fontName("a.b/sans.otf", 9, 1, Color(0, 128, 255, 64)), "sans_9_s1_0080ff40");
}

class TrueTypeTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(std::filesystem::exists(fontfixtures::dejaVuDirectory() / "DejaVuSans.ttf"));
        ASSERT_TRUE(g_resources.addSearchPath(fontfixtures::dejaVuDirectory().string()));
    }
};

TEST_F(TrueTypeTest, ImportsByFileNameWithAndWithoutExtension)
{
    EXPECT_EQ(g_fonts.importTTF("DejaVuSans", 16), "DejaVuSans_16");
    ASSERT_TRUE(g_fonts.importFontWithSize("/DejaVuSans.ttf", 20));
    const BitmapFontPtr font = g_fonts.getFont("DejaVuSans_20");
    ASSERT_EQ(font->getName(), "DejaVuSans_20");
    EXPECT_TRUE(font->getTexture()->isSmooth());
    EXPECT_EQ(font->getFirstGlyph(), 32);
    EXPECT_GE(font->getGlyphHeight(), 20);
    // The space draws nothing but advances; a capital is taller than a
    // lower-case x and sits on the same baseline.
    EXPECT_EQ(font->getGlyphsSize()[' '], Size(0, 0));
    EXPECT_GT(font->getGlyphsAdvance()[' '], 0);
    const int baselineH = font->getGlyphsOffset()['H'].y + font->getGlyphsSize()['H'].height();
    const int baselineX = font->getGlyphsOffset()['x'].y + font->getGlyphsSize()['x'].height();
    EXPECT_EQ(baselineH, baselineX);
    EXPECT_GT(font->getGlyphsSize()['H'].height(), font->getGlyphsSize()['x'].height());
    EXPECT_EQ(font->getGlyphsAdvance()[127], 1);

    // The outline widens every glyph by twice its width and its advance by it.
    EXPECT_EQ(g_fonts.importTTF("DejaVuSans.ttf", 20, 2, Color::red), "DejaVuSans_20_s2_ff0000ff");
    const BitmapFontPtr outlined = g_fonts.getFont("DejaVuSans_20_s2_ff0000ff");
    EXPECT_EQ(outlined->getGlyphsAdvance()['H'], font->getGlyphsAdvance()['H'] + 2);
    EXPECT_NEAR(outlined->getGlyphsSize()['H'].width(), font->getGlyphsSize()['H'].width() + 4, 1);
}

// GL belongs to the main thread: a font imported on another thread keeps
// its texture pending until the main thread's next poll uploads it.
TEST_F(TrueTypeTest, AFontImportedOffTheMainThreadIsUploadedByTheMainThread)
{
    std::string name;
    std::thread logic([&] { name = g_fonts.importTTF("DejaVuSans", 18); });
    logic.join();
    ASSERT_EQ(name, "DejaVuSans_18");
    const TexturePtr& texture = g_fonts.getFont(name)->getTexture();
    EXPECT_EQ(texture->getId(), 0u);
    EXPECT_TRUE(texture->hasImage());
    g_mainDispatcher.poll();
    EXPECT_NE(texture->getId(), 0u);
    EXPECT_FALSE(texture->hasImage());
}

TEST_F(TrueTypeTest, ASizeOrOutlineWhoseAtlasNoTextureHoldsFails)
{
    const struct
    {
        int size;
        int stroke;
        const char* name;
        const char* logged;
    } cases[] = {
        {100000, 0, "DejaVuSans_100000", "its pixel size of 100000 makes a glyph atlas beyond the texture limit of "},
        // Refused before any glyph is stroked, not after rendering them all.
        {12, 4000, "DejaVuSans_12_s4000_ff0000ff",
         "its outline width of 4000 makes a glyph atlas beyond the texture limit of "},
    };
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_EQ(g_fonts.importTTF("DejaVuSans", c.size, c.stroke, Color::red), "");
        EXPECT_NE(log.text().find(std::string("Exception loading TTF font DejaVuSans: ") + c.logged), std::string::npos)
            << log.text();
        EXPECT_FALSE(g_fonts.fontExists(c.name));
    }
    // An outline that fits still loads.
    EXPECT_EQ(g_fonts.importTTF("DejaVuSans", 12, 8, Color::red), "DejaVuSans_12_s8_ff0000ff");
}

TEST_F(TrueTypeTest, ALoadWithoutFreeTypeFails)
{
    TTFLoader::terminate();
    LogCapture log;
    EXPECT_EQ(g_fonts.importTTF("DejaVuSans", 16), "");
    EXPECT_NE(log.text().find("FreeType library not initialized. Call TTFLoader::init() first"), std::string::npos);
    EXPECT_NE(log.text().find("Failed to load TTF font: DejaVuSans"), std::string::npos);
    TTFLoader::init();
}

} // namespace
