#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/files.h"
#include "common/tempdir.h"
#include "core/clock.h"
#include "graphics/fontfixtures.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/fontmanager.h"
#include "graphics/pngfixtures.h"
#include "graphics/texture.h"
#include "graphics/textureatlas.h"
#include "graphics/texturemanager.h"
#include "resources/resourcemanager.h"
#include "ui/uidrawtest.h"
#include "ui/uitextedit.h"

// The editor drawn on the test window in the "fixed" font (glyphs 4 wide,
// 10 high, opaque white in their first 1 + byte % 6 columns), on a blue field at
// (10, 10), read back pixel by pixel on a driven clock.

namespace {

const GLTest::Rgba Blue{0, 0, 255, 255};
const GLTest::Rgba Red{255, 0, 0, 255};
const GLTest::Rgba Green{0, 255, 0, 255};
const GLTest::Rgba Yellow{255, 255, 0, 255};
const GLTest::Rgba Grey{160, 160, 160, 255};

class TextEditDrawTest : public UIDrawTest
{
protected:
    void SetUp() override
    {
        UIDrawTest::SetUp();
        if (IsSkipped())
            return;
        fontfixtures::writeFonts(m_dir.path());
        g_resources.init("ui_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
        ASSERT_TRUE(g_fonts.importFont("/cells"));
        ASSERT_TRUE(g_fonts.importFont("/fixed"));
        at(0);
        m_edit = addWidget<UITextEdit>();
        m_edit->setRect(Rect(10, 10, 100, 20));
        m_edit->setBackgroundColor(Color(0, 0, 255));
        m_edit->setColor(Color(255, 0, 0));
        m_edit->setFont("fixed");
        m_edit->focus();
    }
    void TearDown() override
    {
        if (!hasWindow())
            return;
        UIDrawTest::TearDown();
        g_fonts.clearFonts();
        g_textures.clearCache();
        g_resources.terminate();
    }

    // The driven clock at that many milliseconds.
    static void at(int64_t millis) { g_clock.setMicros(millis * 1000); }

    // A frame at that time.
    void frameAt(int64_t millis)
    {
        at(millis);
        drawFrame();
    }

    static void expectNear(const GLTest::Rgba& actual, const GLTest::Rgba& expected, const std::string& where)
    {
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(actual[channel], expected[channel], 8) << where << " channel " << channel;
    }

    TempDir m_dir{"kvn-text-edit-draw"};
    std::shared_ptr<UITextEdit> m_edit;
};

TEST_F(TextEditDrawTest, GlyphsTakeTheWidgetColourAndTheCursorBlinksOnItsPeriod)
{
    ASSERT_TRUE(m_edit->isActive());
    m_edit->setText("ab");
    m_edit->setCursorPos(2);
    frameAt(0);
    expectNear(pixel(10, 15), Red, "a");
    expectNear(pixel(14, 15), Red, "b");
    // The cursor stands at b's right edge, x 17, one line high.
    expectNear(pixel(17, 10), Red, "cursor top");
    expectNear(pixel(17, 19), Red, "cursor bottom");
    expectNear(pixel(17, 20), Blue, "below the cursor");
    expectNear(pixel(18, 15), Blue, "right of the cursor");

    frameAt(333);
    expectNear(pixel(17, 15), Red, "shown for a third of the period");
    for (const int64_t hidden : {334, 500, 665}) {
        frameAt(hidden);
        expectNear(pixel(17, 15), Blue, "hidden at " + std::to_string(hidden));
    }
    // At 666 a new period starts; it shows from the next frame.
    frameAt(666);
    frameAt(700);
    expectNear(pixel(17, 15), Red, "a new period");

    // Typing restarts the period.
    at(900);
    m_edit->appendText("a");
    frameAt(1000);
    expectNear(pixel(21, 15), Red, "after the second a");
}

TEST_F(TextEditDrawTest, TextTypedBetweenFramesDrawsFromTheFontsPlaceInTheAtlas)
{
    // Another texture takes the atlas's first place; the first replay
    // puts the font's texture beside it, at (16, 16).
    writeFile(m_dir.path() / "square.png", pngfixtures::solidPng(16, 0, 0, 255));
    const auto image = addWidget<UIWidget>();
    image->setRect(Rect(200, 10, 16, 16));
    image->setImageSource("/square.png");
    frameAt(0);
    frameAt(0);
    m_edit->setText("ab");
    frameAt(0);
    frameAt(0);
    ASSERT_NE(g_drawPool.getAtlases().getForegroundAtlas()->findRegion(m_edit->getBitmapFont()->getTexture()->getId()), nullptr);
    // Changed outside a frame, and drawn from the atlas once, not moved twice.
    m_edit->setText("ca");
    frameAt(0);
    // "c" fills its 4 columns, "a" its first 2.
    expectNear(pixel(10, 15), Red, "c");
    expectNear(pixel(13, 15), Red, "c's last column");
    expectNear(pixel(15, 15), Red, "a");
    expectNear(pixel(16, 15), Blue, "beside a");
}

TEST_F(TextEditDrawTest, TheSelectionDrawsOnItsBackgroundEvenWithoutTheWidgetColour)
{
    m_edit->setText("abc");
    m_edit->setSelectionColor(Color(255, 255, 0));
    m_edit->setSelectionBackgroundColor(Color(0, 255, 0));
    m_edit->setColor(Color(0, 0, 0, 0));
    m_edit->setCursorVisible(false);
    m_edit->setSelection(1, 2);
    frameAt(0);
    expectNear(pixel(10, 15), Blue, "a is not drawn");
    expectNear(pixel(14, 15), Yellow, "b in the selection colour");
    expectNear(pixel(18, 15), Blue, "c is not drawn");
    // Below the glyph, inside the line, the selection background shows.
    expectNear(pixel(17, 15), Green, "beside b's strokes, in its cell");
    expectNear(pixel(14, 21), Blue, "below the line");
}

TEST_F(TextEditDrawTest, AnEmptyEditorShowsItsPlaceholderAndACursorAtItsPaddingEdge)
{
    m_edit->setPaddingLeft(6);
    m_edit->setPlaceholder("name");
    m_edit->setPlaceholderFont("fixed");
    m_edit->setPlaceholderAlign(Fw::AlignTopLeft);
    m_edit->setText("x");
    m_edit->setText("");
    frameAt(0);
    expectNear(pixel(16, 15), Red, "the cursor at the padding edge");
    expectNear(pixel(20, 12), Grey, "the placeholder's second glyph");

    m_edit->setText("x");
    frameAt(0);
    expectNear(pixel(24, 12), Blue, "the placeholder is gone");
}

} // namespace
