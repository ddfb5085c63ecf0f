#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files.h"
#include "common/logcapture.h"
#include "fonttest.h"
#include "graphics/fontmanager.h"
#include "graphics/alignment.h"
#include "graphics/coordsbuffer.h"
#include "graphics/texture.h"

namespace {

using fontfixtures::cellsWidth;

TEST_F(FontTest, ADescriptionReadsItsGlyphWidthsFromTheTexture)
{
    const BitmapFont& font = *m_cells;
    EXPECT_EQ(font.getGlyphHeight(), 10);
    EXPECT_EQ(font.getYOffset(), 1);
    EXPECT_EQ(font.getGlyphSpacing(), Size(1, 1));
    ASSERT_TRUE(font.getTexture());
    EXPECT_EQ(font.getTexture()->getSize(), Size(128, 140));
    for (const int byte : {int('A'), int('b'), int('~'), 200})
        EXPECT_EQ(font.getGlyphsAdvance()[byte], cellsWidth(byte)) << byte;
    EXPECT_EQ(font.getGlyphsAdvance()['Z'], 8) << "an empty cell is a whole cell wide";
    EXPECT_EQ(font.getGlyphsAdvance()[' '], 3) << "space-width";
    EXPECT_EQ(font.getGlyphsAdvance()[127], 1);
    EXPECT_EQ(font.getGlyphsAdvance()[10], 0);
    // 'b' (98) is glyph 66: row 4, column 2.
    EXPECT_EQ(font.getGlyphsTextureCoords()['b'], Rect(16, 40, cellsWidth('b'), 10));
    EXPECT_EQ(m_fixed->getGlyphsAdvance()['b'], 4);
    EXPECT_EQ(m_fixed->getGlyphsAdvance()[' '], 2);
}

// A space wider than any picture would overflow its texture rectangle and
// the sums along a line: the cell's width stands in, with a warning.
TEST_F(FontTest, ASpaceWidthBeyondAnyPictureIsRefusedForTheCellWidth)
{
    for (const char* width : {"-2147483649", "2147483648", "-16385"}) {
        writeFile(m_dir.path() / "wide.kzfont", std::string("Font\n  name: wide\n  texture: cells.png\n"
                                                            "  glyph-size: 8 10\n  height: 10\n  space-width: ") +
                                                    width + "\n");
        LogCapture log;
        ASSERT_TRUE(g_fonts.importFont("/wide.kzfont")) << width;
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u) << width;
        EXPECT_THAT(lines[0], ::testing::HasSubstr("Font 'wide': space-width")) << width;
        const BitmapFontPtr font = g_fonts.getFont("wide");
        ASSERT_TRUE(font);
        EXPECT_EQ(font->getGlyphsAdvance()[' '], 8) << width;
        EXPECT_EQ(font->getGlyphsTextureCoords()[' '].width(), 8) << width;
    }
}

struct PlacementCase
{
    const char* name;
    std::string text;
    int align;
    Size textBox;
    // Expected x positions of the bytes, -1 for bytes not checked.
    std::vector<int> xs;
    std::vector<int> ys;
};

class GlyphPlacement : public FontTest, public ::testing::WithParamInterface<PlacementCase>
{
};

// The fixed font: glyphs 4 wide, the space 2, no spacing; the cells font
// adds 1 after every glyph but a line's last.
TEST_P(GlyphPlacement, PositionsAndTextBox)
{
    const PlacementCase& c = GetParam();
    const BitmapFontPtr& font = std::string(c.name).starts_with("Spaced") ? m_cells : m_fixed;
    std::vector<Point> positions;
    Size box;
    font->calculateGlyphsPositions(c.text, c.align, positions, &box);
    EXPECT_EQ(box, c.textBox);
    ASSERT_GE(positions.size(), c.text.size());
    for (size_t i = 0; i < c.xs.size(); ++i) {
        if (c.xs[i] >= 0) {
            EXPECT_EQ(positions[i], Point(c.xs[i], c.ys[i])) << "byte " << i;
        }
    }
}

const PlacementCase PlacementCases[] = {
    {"EmptyText", "", Fw::AlignTopLeft, {0, 10}, {}, {}},
    {"LeftTwoLines", "ab\nc d", Fw::AlignTopLeft, {10, 20}, {0, 4, -1, 0, 4, 6}, {0, 0, 0, 10, 10, 10}},
    {"RightShorterLineStartsAtTheDifference", "abc\nd", Fw::AlignRight, {12, 20}, {0, 4, 8, -1, 8}, {0, 0, 0, 0, 10}},
    {"CentreHalvesTheDifference", "abc\nd", Fw::AlignHorizontalCenter, {12, 20}, {0, 4, 8, -1, 4}, {0, 0, 0, 0, 10}},
    {"RightWinsOverCentre", "ab\nd", Fw::AlignRight | Fw::AlignHorizontalCenter, {8, 20}, {0, 4, -1, 4}, {0, 0, 0, 10}},
    {"ControlBytesTakeNoSpace", "a\tb", Fw::AlignTopLeft, {8, 10}, {0, -1, 4}, {0, 0, 0}},
    // 'a' 97 is 2 wide, 'b' 98 is 3: a line is 2 + 1 + 3; the second line
    // starts 10 + 1 lower; the text box adds the y-offset.
    {"SpacedLineWidthLeavesOutTheLastSpacing", "ab\nb", Fw::AlignRight, {6, 22}, {0, 3, -1, 3}, {0, 0, 0, 11}},
};

INSTANTIATE_TEST_SUITE_P(Font, GlyphPlacement, ::testing::ValuesIn(PlacementCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ClipCase
{
    const char* name;
    std::string text;
    int align;
    Rect screen;
    // (dest, src) of each glyph that shows.
    std::vector<std::pair<Rect, Rect>> glyphs;
};

class GlyphClipping : public FontTest, public ::testing::WithParamInterface<ClipCase>
{
};

TEST_P(GlyphClipping, VisibleGlyphsAndTheirSources)
{
    const ClipCase& c = GetParam();
    std::vector<Point> positions;
    Size box;
    m_fixed->calculateGlyphsPositions(c.text, c.align, positions, &box);
    EXPECT_EQ(m_fixed->getDrawTextCoords(c.text, box, c.align, c.screen, positions), c.glyphs);
}

// Cells: 'a' (97, glyph 65) at (8, 40), 'b' at (16, 40), 'c' at (24, 40).
const ClipCase ClipCases[] = {
    {"InsideTheRectangle", "ab", Fw::AlignTopLeft, Rect(100, 50, 20, 20),
     {{Rect(100, 50, 4, 10), Rect(8, 40, 4, 10)}, {Rect(104, 50, 4, 10), Rect(16, 40, 4, 10)}}},
    {"CutOnTheRightAndDroppedPastIt", "abc", Fw::AlignTopLeft, Rect(0, 0, 6, 10),
     {{Rect(0, 0, 4, 10), Rect(8, 40, 4, 10)}, {Rect(4, 0, 2, 10), Rect(16, 40, 2, 10)}}},
    {"RightAlignedWiderTextIsCutOnTheLeft", "abc", Fw::AlignRight, Rect(10, 0, 6, 10),
     {{Rect(10, 0, 2, 10), Rect(18, 40, 2, 10)}, {Rect(12, 0, 4, 10), Rect(24, 40, 4, 10)}}},
    {"BottomAlignedTallerTextLosesItsTop", "a\nb", Fw::AlignBottom | Fw::AlignLeft, Rect(0, 0, 10, 14),
     {{Rect(0, 0, 4, 4), Rect(8, 46, 4, 4)}, {Rect(0, 4, 4, 10), Rect(16, 40, 4, 10)}}},
    {"CentredBothWays", "a", Fw::AlignCenter, Rect(0, 0, 9, 13), {{Rect(2, 1, 4, 10), Rect(8, 40, 4, 10)}}},
    {"EmptyRectangleShowsNothing", "a", Fw::AlignTopLeft, Rect(0, 0, 0, 0), {}},
};

INSTANTIATE_TEST_SUITE_P(Font, GlyphClipping, ::testing::ValuesIn(ClipCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Colour runs sort the glyphs into one buffer a colour; runs that start at
// the same byte all take effect there.
TEST_F(FontTest, ColourRunsSortGlyphsIntoOneBufferPerColour)
{
    const std::string text = "abcdef";
    std::vector<Point> positions;
    Size box;
    m_fixed->calculateGlyphsPositions(text, Fw::AlignTopLeft, positions, &box);
    const TextColors runs = {{0, Color::red}, {2, Color::green}, {2, Color::blue}, {4, Color::red}};
    std::vector<std::pair<Color, std::shared_ptr<CoordsBuffer>>> buffers;
    m_fixed->fillTextColorCoords(buffers, text, runs, box, Fw::AlignTopLeft, Rect(0, 0, 100, 20), positions);
    ASSERT_EQ(buffers.size(), 2u);
    for (const auto& [color, coords] : buffers) {
        EXPECT_NE(color, Color::green);
        // Six vertices a glyph: red a, b, e, f; blue c, d.
        EXPECT_EQ(coords->getVertexCount(), color == Color::red ? 24 : 12) << color.rgba();
    }

    // Without runs every glyph is transparent black.
    m_fixed->fillTextColorCoords(buffers, text, {}, box, Fw::AlignTopLeft, Rect(0, 0, 100, 20), positions);
    ASSERT_EQ(buffers.size(), 1u);
    EXPECT_EQ(buffers[0].first, Color(0, 0, 0, 0));
}

} // namespace
