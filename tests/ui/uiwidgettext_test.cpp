/*
 * Checks what a widget makes of its text, from the string it is given to the rectangles its glyphs
 * and links take up. Event tags and colour groups are taken out of the text into events and colour
 * runs; the overflow cut and wrapping then make the drawn text, and glyphs and click areas are
 * laid out from that. getText stays uncut and unwrapped throughout, which is why many tests read
 * both forms. Expected pixels rest on the "fixed" font: 4 per letter, 2 per space, 10 per line.
 * Most cases sit in tables, with a fresh widget for each row.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include <string>

#include "common/logcapture.h"
#include "graphics/bitmapfont.h"
#include "graphics/coordsbuffer.h"
#include "ui/textwidgettest.h"
#include "ui/uitextedit.h"

namespace {

using Changes = std::vector<std::pair<std::string, std::string>>;

TEST_F(TextWidgetTest, WidgetsStartWithTheWidgetDefaultFont)
{
    const auto widget = std::make_shared<UIWidget>();
    EXPECT_EQ(widget->getFont(), "fixed");
    EXPECT_EQ(widget->getTextAlign(), Fw::AlignCenter);
    EXPECT_EQ(widget->getTextOverflowCharacter(), "...");
    // Text editors start with the default font instead.
    EXPECT_EQ(std::make_shared<UITextEdit>()->getFont(), "cells");
}

TEST_F(TextWidgetTest, SetTextRaisesTheChangeOnceAndUpperCasesWhenAsked)
{
    const auto widget = widgetAt(Rect(0, 0, 100, 20));
    widget->setText("abc");
    widget->setText("abc");
    // The second, equal setText adds nothing, so one entry of new and old text remains.
    EXPECT_EQ(widget->changes, (Changes{{"abc", ""}}));
    widget->setText("x", true);
    EXPECT_EQ(widget->changes.size(), 1u) << "no event asked";

    // The same text clears colour runs and is a change then.
    widget->setColoredText("{x, red}");
    widget->setText("x");
    EXPECT_TRUE(widget->getTextColors().empty());
    // Two more entries since the silent call: the coloured text and the plain one after it each
    // count, although the text was "x" all along.
    EXPECT_EQ(widget->changes.size(), 3u);

    // Turning the option on converts the text already set, and texts set later are converted as
    // they arrive.
    widget->setTextOnlyUpperCase(true);
    EXPECT_EQ(widget->getText(), "X");
    widget->setText("abc");
    EXPECT_EQ(widget->getText(), "ABC");
}

// The overflow cut, then wrapping: what the widget draws.
TEST_F(TextWidgetTest, DrawnTextIsCutAndWrapped)
{
    const struct
    {
        const char* name;
        std::string text;
        // Counts the characters kept including the mark: a limit of 5 leaves 5 - 3 = 2 letters
        // before "...". Zero means no limit. With a limit below the mark's own length no letters
        // are dropped, yet the mark is still appended.
        uint16_t overflowLength;
        bool wrap;
        // In pixels. Width 16 holds "abc " (4 + 4 + 4 + 2 = 14) but not the next word. Width 12
        // holds three glyphs, so "abcd...", already cut to 7, breaks after "abc" and again after
        // "d..".
        int width;
        std::string drawn;
    } cases[] = {
        {"cut to five", "abcdefgh", 5, false, 100, "ab..."},
        {"a mark longer than the limit keeps the text", "abcdefgh", 2, false, 100, "abcdefgh..."},
        {"short enough", "abc", 5, false, 100, "abc"},
        {"no limit", "abcdefgh", 0, false, 100, "abcdefgh"},
        {"wrapped to the width", "abc defg", 0, true, 16, "abc \ndefg"},
        {"cut, then wrapped", "abcdefgh", 7, true, 12, "abc\nd..\n."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto widget = widgetAt(Rect(0, 0, c.width, 40));
        widget->setTextOverflowLength(c.overflowLength);
        widget->setTextWrap(c.wrap);
        widget->setText(c.text);
        EXPECT_EQ(widget->getDrawText(), c.drawn);
        // Cutting and wrapping touch only the drawn copy; the stored text must stay whole.
        EXPECT_EQ(widget->getText(), c.text);
    }
}

TEST_F(TextWidgetTest, ColourGroupsBecomeRunsOfTheText)
{
    const Color base = Color::white;
    const struct
    {
        // The last comma parts the text from its colour, so "{x, y, #ff0000}" keeps "x, y" as
        // text. Braces without a comma are no group and stay in the text as they are.
        std::string colored;
        std::string text;
        // Each run is the offset where it starts and its colour, and lasts until the next run.
        // Offsets count the final text, without braces or tags: in the "go now" case the base
        // colour resumes at 2, right after "go".
        TextColors runs;
    } cases[] = {
        {"a{b, red}c", "abc", {{0, base}, {1, Color::red}, {2, base}}},
        {"{x, y, #ff0000}", "x, y", {{0, Color::red}}},
        {"{b,blue}", "b", {{0, Color::blue}}},
        {"no groups {here}", "no groups {here}", {{0, base}}},
        {"{[text-event]go[/text-event], red} now", "go now", {{0, Color::red}, {2, base}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colored);
        const auto widget = widgetAt(Rect(0, 0, 100, 20));
        widget->setColoredText(c.colored);
        EXPECT_EQ(widget->getText(), c.text);
        EXPECT_EQ(widget->getTextColors(), c.runs);
    }

    // A new widget colour recolours the runs that had the old one.
    const auto recoloured = widgetAt(Rect(0, 0, 100, 20));
    recoloured->setColoredText("a{b, red}c");
    recoloured->setColor(Color::blue);
    // Only the white runs at 0 and 2 turn blue; the red one was set by its group and keeps its
    // colour.
    EXPECT_EQ(recoloured->getTextColors(), (TextColors{{0, Color::blue}, {1, Color::red}, {2, Color::blue}}));

    // Wrapping moves the runs behind a break it puts in.
    const auto widget = widgetAt(Rect(0, 0, 16, 40));
    widget->setTextWrap(true);
    widget->setColoredText("abc d{efg, red}");
    EXPECT_EQ(widget->getDrawText(), "abc \ndefg");
    // The red run starts at 5 in the text, after "abc d", and at 6 in the drawn text because the
    // inserted line break takes one place.
    EXPECT_EQ(widget->getDrawTextColors(), (TextColors{{0, base}, {6, Color::red}}));
}

TEST_F(TextWidgetTest, TextEventTagsAreTakenOutAndRecorded)
{
    // Kept apart from the text that follows it because a hex escape takes in every hex digit after
    // it: "\x01a" in one literal would be the single character 0x1a.
    const std::string flag = "\x01";
    const struct
    {
        const char* name;
        std::string piece;
        std::string drawn;
        // An event holds its text, start, end (one past the last byte) and flag. Offsets count the
        // text without tags or flag byte, from the base of 10 passed below: "cd" after "ab" runs
        // from 10 + 2 = 12 to 14. In the nested case the first closing tag ends the event, so it
        // holds "ab" and not "c".
        std::vector<TextEvent> events;
    } cases[] = {
        {"no tags", "plain text here", "plain text here", {}},
        {"one event", "ab[text-event]cd[/text-event]ef", "abcdef", {{"cd", 12, 14, false}}},
        {"two events count texts, not tags", "[text-event]a[/text-event]-[text-event]bc[/text-event]", "a-bc",
         {{"a", 10, 11, false}, {"bc", 12, 14, false}}},
        {"flagged", "[text-event]" + flag + "go[/text-event]", "go", {{"go", 10, 12, true}}},
        {"a line break is no event but loses its tags", "[text-event]a\nb[/text-event] [text-event]c[/text-event]",
         "a\nb c", {{"c", 14, 15, false}}},
        {"an unclosed tag stays", "x [text-event]y", "x [text-event]y", {}},
        {"a flag goes from a region that is no event",
         "[text-event]" + flag + "a\nb[/text-event] [text-event]c[/text-event]", "a\nb c", {{"c", 14, 15, false}}},
        {"an event keeps what is drawn of its text",
         "[text-event]a[text-event]b[/text-event]c[/text-event]", "abc", {{"ab", 10, 12, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto widget = widgetAt(Rect(0, 0, 100, 20));
        EXPECT_EQ(widget->extractTextEvents(c.piece, 10), c.drawn);
        EXPECT_EQ(widget->getTextEvents(), c.events);
    }

    // Parsing the widget's own text: a region 6 to 10 after six bytes.
    const auto widget = widgetAt(Rect(0, 0, 200, 20));
    widget->setText("Hello [text-event]" + flag + "here[/text-event] and [text-event]there[/text-event]");
    widget->parseTextEvents();
    EXPECT_EQ(widget->getText(), "Hello here and there");
    // "Hello " is six bytes, so "here" covers 6 to 10; " and " adds five more, which puts "there"
    // at 15 to 20. The flag byte is not counted.
    EXPECT_EQ(widget->getTextEvents(), (std::vector<TextEvent>{{"here", 6, 10, true}, {"there", 15, 20, false}}));
}

// A widget without a rectangle takes its size from the text; the
// auto-resize bits follow the text in their direction.
TEST_F(TextWidgetTest, AutoSizeFollowsTheText)
{
    const auto fresh = std::make_shared<UIWidget>();
    fresh->setPaddingLeft(1);
    fresh->setPaddingRight(2);
    fresh->setText("abc");
    // Three letters of 4 plus paddings 1 and 2 make 15; one line is 10 high.
    EXPECT_EQ(fresh->getSize(), Size(15, 10));

    const auto horizontal = widgetAt(Rect(5, 5, 50, 50));
    horizontal->setTextOffset(Point(3, 0));
    horizontal->setTextHorizontalAutoResize(true);
    horizontal->setText("ab");
    // Two letters are 8 wide and the text offset adds 3, giving 11. Position and height stay, as
    // only the horizontal bit is set.
    EXPECT_EQ(horizontal->getRect(), Rect(5, 5, 11, 50));

    const auto wrapped = widgetAt(Rect(0, 0, 12, 50));
    wrapped->setTextWrap(true);
    wrapped->setTextAutoResize(true);
    wrapped->setText("abcdef");
    // Three letters fit in 12 pixels, so six make two lines of 10.
    EXPECT_EQ(wrapped->getSize(), Size(12, 20)) << "the width stays, the height takes both lines";

    const auto scaled = widgetAt(Rect(0, 0, 50, 50));
    scaled->setFontScale(2.0f);
    scaled->setText("ab");
    EXPECT_TRUE(scaled->resizeToText());
    EXPECT_EQ(scaled->getSize(), Size(16, 20));
}

// Sizes are the text's times the scale in integers: a scale that is not a
// number, infinite, huge, zero or negative is refused and the last stays.
TEST_F(TextWidgetTest, AFontScaleThatWouldOverflowTheSizesIsRefused)
{
    const auto scaled = widgetAt(Rect(0, 0, 50, 50));
    scaled->setId("scaled");
    scaled->setFontScale(2.0f);
    scaled->setText("ab");
    for (const float scale : {1e10f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                              0.0f, -3.0f}) {
        // A new capture for each scale, so that the single expected line belongs to this refusal
        // alone.
        LogCapture log;
        scaled->setFontScale(scale);
        EXPECT_FLOAT_EQ(scaled->getFontScale(), 2.0f) << scale;
        const auto lines = log.lines();
        // Fatal on purpose: the next check indexes the first line, which must exist.
        ASSERT_EQ(lines.size(), 1u) << scale;
        EXPECT_THAT(lines[0], ::testing::HasSubstr("Widget 'scaled': the font scale")) << scale;
    }
    EXPECT_TRUE(scaled->resizeToText());
    // Still twice the 8 x 10 of "ab", so the refused scales left nothing behind in the size
    // calculation either.
    EXPECT_EQ(scaled->getSize(), Size(16, 20));
}

TEST_F(TextWidgetTest, WrappedTextWrapsAgainWhenTheWidgetResizes)
{
    const auto widget = widgetAt(Rect(0, 0, 100, 40));
    widget->setTextWrap(true);
    widget->setText("abc defg");
    EXPECT_EQ(widget->getDrawText(), "abc defg");
    widget->setWidth(16);
    // Runs the queued events before the drawn text is read again; the text itself is not set a
    // second time.
    g_dispatcher.poll();
    EXPECT_EQ(widget->getDrawText(), "abc \ndefg");
}

// Glyph rectangles in the padding area: aligned, cut at the right and
// bottom, none for line breaks; an inverted rectangle keeps the old ones.
TEST_F(TextWidgetTest, GlyphsArePlacedInThePaddingArea)
{
    const auto widget = widgetAt(Rect(10, 20, 30, 30));
    widget->setPaddingRight(2);
    widget->setTextAlign(Fw::AlignTopRight);
    widget->setText("ab\nc");
    widget->layoutTextGlyphs();
    const std::vector<Rect>& glyphs = widget->getGlyphRects();
    // One rectangle per character of the drawn text, the line break included, so indices into the
    // text and into this list agree.
    ASSERT_EQ(glyphs.size(), 4u);
    EXPECT_EQ(glyphs[1].right(), 10 + 30 - 1 - 2) << "the text's right edge on the padding's";
    // The padding area ends at x = 37. "ab" is 8 wide, so 'a' starts at 30 and 'b' at 34; 'c',
    // alone on the second line, also starts at 34.
    EXPECT_EQ(glyphs[0], Rect(30, 20, 4, 10));
    EXPECT_FALSE(glyphs[2].isValid()) << "a line break";
    EXPECT_EQ(glyphs[3], Rect(34, 30, 4, 10));

    widget->setTextAlign(Fw::AlignTopLeft);
    widget->setText("abcdefghij");
    widget->layoutTextGlyphs();
    // From x = 10 the seventh glyph starts at 10 + 6 * 4 = 34 and ends exactly on 37; the eighth
    // would start at 38, outside the area.
    EXPECT_EQ(widget->getGlyphRects()[6], Rect(34, 20, 4, 10));
    EXPECT_FALSE(widget->getGlyphRects()[7].isValid()) << "past the right edge";

    widget->setText("zz");
    // A copy, since comparing the widget's own list with itself would prove nothing.
    const std::vector<Rect> before = widget->getGlyphRects();
    // The right edge, 5, lies left of the left edge, 10, so there is no area to lay glyphs out in.
    widget->setRect(Rect::fromEdges(10, 20, 5, 40));
    widget->layoutTextGlyphs();
    EXPECT_EQ(widget->getGlyphRects(), before);
}

// Text-event areas follow the wrapped lines: an event over a break gives
// one area a line, each underlined unless flagged.
TEST_F(TextWidgetTest, TextEventAreasSplitAtWrappedLines)
{
    const auto widget = widgetAt(Rect(0, 0, 20, 40));
    widget->setTextAlign(Fw::AlignTopLeft);
    widget->setTextWrap(true);
    widget->setText("ab [text-event]cd ef[/text-event]");
    // No explicit parse is called here: with the listener registered, the tags must already be
    // gone from the text and the event known.
    widget->setEventListener(Fw::EventTextClick);
    EXPECT_EQ(widget->getText(), "ab cd ef");
    EXPECT_EQ(widget->getDrawText(), "ab cd \nef");
    const auto& areas = widget->getTextEventAreas();
    ASSERT_EQ(areas.size(), 2u);
    // "ab " takes 4 + 4 + 2 = 10 pixels, so the first area starts at 10; it is 10 wide because the
    // space after "cd" belongs to the event. The second covers just "ef", 8 wide.
    EXPECT_EQ(areas[0].first, Rect(10, 0, 10, 10));
    EXPECT_EQ(areas[1].first, Rect(0, 10, 8, 10));
    // A hit on either part gives the event's whole text, not the piece on that line. The point in
    // the next check lies on "ab", outside the event.
    EXPECT_EQ(widget->getTextByPos(Point(3, 15)), "cd ef");
    EXPECT_EQ(widget->getTextByPos(Point(3, 5)), "");

    widget->removeEventListener(Fw::EventTextClick);
    EXPECT_TRUE(widget->getTextEvents().empty());
    EXPECT_EQ(widget->getTextByPos(Point(3, 15)), "");
}

TEST_F(TextWidgetTest, StyleKeysSetTextAndFonts)
{
    const auto widget = widgetAt(Rect(0, 0, 100, 30));
    // Size 8 over a font height of 10 gives the scale 0.8. "BREAK-ALL" in capitals is not taken as
    // a value, so word breaking stays normal, and "right" alone is centred vertically.
    widget->applyStyle(style("S\n  text: hello\n  text-align: right\n  text-wrap: true\n  font: cells\n"
                             "  font-size: 8\n  word-break: BREAK-ALL\n  overflow-wrap: anywhere\n  hyphens: none\n"
                             "  text-overflow-length: 20\n  text-overflow-character: >>\n"));
    EXPECT_EQ(widget->getText(), "hello");
    EXPECT_EQ(widget->getTextAlign(), Fw::AlignRightCenter);
    EXPECT_TRUE(widget->isTextWrap());
    EXPECT_EQ(widget->getFont(), "cells");
    EXPECT_FLOAT_EQ(widget->getFontScale(), 0.8f);
    EXPECT_EQ(widget->getTextWrapOptions().wordBreak, TextWrapOptions::WordBreakNormal);
    EXPECT_EQ(widget->getTextWrapOptions().overflowWrap, TextWrapOptions::Anywhere);
    EXPECT_EQ(widget->getTextWrapOptions().hyphens, TextWrapOptions::HyphensNone);
    EXPECT_EQ(widget->getTextOverflowLength(), 20);
    EXPECT_EQ(widget->getTextOverflowCharacter(), ">>");

    widget->applyStyle(style("S\n  font-size: 0\n  font-size: -3\n"));
    // Sizes of zero and below are ignored, leaving the earlier scale.
    EXPECT_FLOAT_EQ(widget->getFontScale(), 0.8f);
}

class TrueTypeWidgetTest : public TextWidgetTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first; the directory is then added to the resources so that the
        // tests can name the font file without a path.
        TextWidgetTest::SetUp();
        ASSERT_TRUE(g_resources.addSearchPath(fontfixtures::dejaVuDirectory().string()));
    }
};

TEST_F(TrueTypeWidgetTest, TrueTypeFontsAreSharedByNameAndStrokesRebuildThem)
{
    const auto widget = widgetAt(Rect(0, 0, 100, 30));
    // The TrueType keys make one font; "font" is ignored beside them.
    widget->applyStyle(style("S\n  font: cells\n  ttf-font: DejaVuSans.ttf\n  ttf-font-size: 14\n  stroke: 2 red\n"));
    // The name is the key for sharing: file stem, size, then "_s" with the stroke width and its
    // colour as RGBA hex. Without a stroke the last two parts are absent, as after setStroke(0)
    // below.
    EXPECT_EQ(widget->getFont(), "DejaVuSans_14_s2_ff0000ff");
    EXPECT_EQ(widget->getStrokeWidth(), 2);

    const auto other = widgetAt(Rect(0, 0, 100, 30));
    other->setTTFFont("DejaVuSans.ttf", 14, 2, Color::red);
    // Compares the font objects, not their names: style keys and a direct call with equal values
    // must meet in the same one.
    EXPECT_EQ(other->getBitmapFont(), widget->getBitmapFont()) << "one font for both";

    widget->setStroke(0, Color::black);
    EXPECT_EQ(widget->getFont(), "DejaVuSans_14");

    // A TrueType font set by name takes its file and size from the name.
    const auto byName = widgetAt(Rect(0, 0, 100, 30));
    byName->setFont("DejaVuSans_14");
    byName->setStroke(1, Color::blue);
    EXPECT_EQ(byName->getFont(), "DejaVuSans_14_s1_0000ffff");

    // A bitmap font's name has no size: only the stroke is kept.
    const auto bitmap = widgetAt(Rect(0, 0, 100, 30));
    bitmap->setStroke(3, Color::red);
    EXPECT_EQ(bitmap->getFont(), "fixed");
    EXPECT_EQ(bitmap->getStrokeWidth(), 3);

    LogCapture log;
    bitmap->setTTFFont("Missing.ttf", 12);
    // A failed load leaves the current font in place and is reported in the log.
    EXPECT_EQ(bitmap->getFont(), "fixed");
    EXPECT_NE(log.text().find("Failed to load TTF font: Missing.ttf"), std::string::npos);
}

TEST_F(TextWidgetTest, CollapsedWhiteSpace)
{
    const struct
    {
        std::string text;
        // When false, line breaks count as white space like the rest and a run shrinks to one
        // space. When true they survive, even two in a row or one at the end.
        bool keepLineBreaks;
        std::string collapsed;
    } cases[] = {
        {"  a \t\n b  ", false, "a b"},
        {"a \n\n b", true, "a \n\n b"},
        {" \t\r\n ", false, ""},
        {"x\n", true, "x\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto widget = widgetAt(Rect(0, 0, 100, 20));
        widget->setText(c.text);
        widget->collapseWhiteSpace(c.keepLineBreaks);
        EXPECT_EQ(widget->getText(), c.collapsed);
    }
}

} // namespace
