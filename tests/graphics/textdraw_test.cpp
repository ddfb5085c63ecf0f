#include <gtest/gtest.h>

#include <string>

#include "fonttest.h"
#include "graphics/alignment.h"
#include "graphics/cachedtext.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/fontmanager.h"
#include "graphics/graphics.h"
#include "graphics/texture.h"
#include "graphics/textureatlas.h"
#include "resources/resourcemanager.h"

namespace {

class TextDrawTest : public WithDrawPools<FontTest, DrawPoolType::FOREGROUND>
{
protected:
    void SetUp() override
    {
        WithDrawPools::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_window = g_graphics.getViewportSize();
        g_drawPool.get(DrawPoolType::FOREGROUND)->setFrameBufferSize(m_window);
    }

    void drawFrame(const std::function<void()>& draw)
    {
        g_drawPool.preDraw(DrawPoolType::FOREGROUND, draw, Rect(0, 0, m_window.width(), m_window.height()), Rect(),
                           Color::alpha);
        g_drawPool.draw();
    }
    static Rgba at(int x, int y) { return windowPixel(Point(x, y)); }

    Size m_window;
};

// A kzfont text and an outlined TrueType text on the screen: the glyph
// boxes are solid where the layout puts them, the gaps between them empty,
// the outline around the TrueType glyph and the glyph white inside it.
TEST_F(TextDrawTest, BitmapAndOutlinedTrueTypeTextShowAtTheirGlyphBoxes)
{
    ASSERT_TRUE(g_resources.addSearchPath(fontfixtures::dejaVuDirectory().string()));
    const std::string outlinedName = g_fonts.importTTF("DejaVuSans", 32, 2, Color::red);
    ASSERT_EQ(outlinedName, "DejaVuSans_32_s2_ff0000ff");
    CachedText outlined;
    outlined.setFont(g_fonts.getFont(outlinedName));
    outlined.setAlign(Fw::AlignTopLeft);
    outlined.setText("I");
    const Rect outlinedRect(60, 10, 60, 60);

    drawFrame([&] {
        m_cells->drawText("ab", Rect(10, 10, 40, 20), Color::green, Fw::AlignTopLeft);
        outlined.draw(outlinedRect, Color::white);
    });

    // 'a' is 2 wide, then one pixel of spacing, then 'b' 3 wide; 10 high.
    for (const Point p : {Point(10, 10), Point(11, 19), Point(13, 10), Point(15, 19)})
        EXPECT_TRUE(rgbaNear(at(p.x, p.y), {0, 255, 0, 255})) << p.x << "," << p.y;
    for (const Point p : {Point(12, 15), Point(16, 15), Point(10, 20), Point(9, 15)})
        EXPECT_TRUE(rgbaNear(at(p.x, p.y), {0, 0, 0, 255})) << p.x << "," << p.y;

    const BitmapFont& font = *outlined.getFont();
    std::vector<Point> positions;
    Size box;
    font.calculateGlyphsPositions("I", Fw::AlignTopLeft, positions, &box);
    const auto glyphs = font.getDrawTextCoords("I", box, Fw::AlignTopLeft, outlinedRect, positions);
    ASSERT_EQ(glyphs.size(), 1u);
    const Rect glyph = glyphs[0].first;
    ASSERT_GE(glyph.width(), 6);
    const int middle = glyph.center().y;
    EXPECT_TRUE(rgbaNear(at(glyph.center().x, middle), {255, 255, 255, 255}, 40)) << "the glyph";
    EXPECT_TRUE(rgbaNear(at(glyph.left() + 1, middle), {255, 0, 0, 255}, 60)) << "its outline";
    EXPECT_TRUE(rgbaNear(at(glyph.right() - 1, middle), {255, 0, 0, 255}, 60)) << "its outline";
    EXPECT_TRUE(rgbaNear(at(glyph.left() - 2, middle), {0, 0, 0, 255})) << "outside";
    EXPECT_TRUE(rgbaNear(at(glyph.right() + 2, middle), {0, 0, 0, 255})) << "outside";
    EXPECT_TRUE(rgbaNear(at(glyph.center().x, glyph.top() - 2), {0, 0, 0, 255})) << "above";
}

// The first texture coordinate pair of a buffer, as a point in a rectangle.
Rect glyphSource(const CoordsBuffer& buffer)
{
    const float* uv = buffer.getTextureCoordArray().data();
    return buffer.getTextureCoordCount() ? Rect(static_cast<int>(uv[0]), static_cast<int>(uv[1]), 1, 1) : Rect();
}

// A cached text fills its buffer once per rectangle: an unchanged redraw
// only queues it, a moved one refills it, a new text lays out again.
TEST_F(TextDrawTest, ACachedTextRefillsOnlyWhenItsRectangleOrTextChanges)
{
    CachedText text;
    text.draw(Rect(0, 0, 50, 20), Color::white);
    EXPECT_EQ(text.getTextSize(), Size(-1, -1)) << "no font, no layout";

    text.setFont(m_fixed);
    text.setText("abc");
    EXPECT_EQ(text.getTextSize(), Size(12, 10));
    const auto& buffer = text.getCoordsBuffer();
    const Rect rect(0, 0, 50, 20);
    drawFrame([&] { text.draw(rect, Color::white); });
    EXPECT_EQ(buffer->getVertexCount(), 18);
    // Once a replay has put the texture into the pool's atlas, the next
    // draw refills the buffer with sources in the atlas.
    const AtlasRegion* region = nullptr;
    for (int frame = 0; frame < 3 && !region; ++frame) {
        drawFrame([&] {
            text.draw(rect, Color::white);
            region = m_fixed->getAtlasRegion();
        });
    }
    const Rect source = glyphSource(*buffer);
    if (region)
        EXPECT_EQ(source.topLeft(), Point(8 + region->x, 40 + region->y));
    else
        EXPECT_EQ(source.topLeft(), Point(8, 40));

    // Emptied behind its back, the buffer stays empty on an unchanged redraw.
    buffer->clear();
    drawFrame([&] { text.draw(rect, Color::white); });
    EXPECT_EQ(buffer->getVertexCount(), 0);
    text.setText("abc");
    drawFrame([&] { text.draw(rect, Color::white); });
    EXPECT_EQ(buffer->getVertexCount(), 0) << "the same text changes nothing";

    Rect moved = rect;
    moved.translate(1, 0);
    drawFrame([&] { text.draw(moved, Color::white); });
    EXPECT_EQ(buffer->getVertexCount(), 18);

    buffer->clear();
    text.wrapText(100);
    EXPECT_EQ(text.getText(), "abc");
    drawFrame([&] { text.draw(moved, Color::white); });
    EXPECT_EQ(buffer->getVertexCount(), 18) << "wrapping empties the rectangle even when the text fits";

    text.wrapText(8);
    EXPECT_EQ(text.getText(), "ab\nc");
    EXPECT_EQ(text.getTextSize(), Size(8, 20));
}

} // namespace
