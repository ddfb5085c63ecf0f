/*
 * Wraps short texts with a fixed-width font and compares both the broken text and the colour runs
 * that travel with it. A table of cases drives one parameterised test, where each row gives the
 * text, the width limit, the options and the expected result. Two further tests pass a run list by
 * pointer: wrapText rewrites the start positions in place, so a list has to be refilled before it
 * serves another text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fonttest.h"

namespace {

// The fixed font: every glyph 4 wide, the space 2, no spacing.
struct WrapCase
{
    // Becomes the gtest case name through the lambda at the instantiation, so it must be unique in
    // the table and hold only letters, digits and underscores.
    const char* name;
    std::string text;
    int maxWidth;
    std::string wrapped;
    TextWrapOptions options{};
};

TextWrapOptions with(int wordBreak, int overflowWrap, int hyphens)
{
    TextWrapOptions options;
    options.wordBreak = wordBreak;
    options.overflowWrap = overflowWrap;
    options.hyphens = hyphens;
    return options;
}

class TextWrapping : public FontTest, public ::testing::WithParamInterface<WrapCase>
{
};

TEST_P(TextWrapping, BreaksLines)
{
    const WrapCase& c = GetParam();
    EXPECT_EQ(m_fixed->wrapText(c.text, c.maxWidth, c.options), c.wrapped);
}

const std::string SoftHyphen = "\xC2\xAD";
// Three bytes in UTF-8, where the soft hyphen and the no-break space take two. Run positions count
// bytes, so dropping one of these moves later runs back by three.
const std::string ZeroWidthSpace = "\xE2\x80\x8B";
const std::string NoBreakSpace = "\xC2\xA0";

// Widths are sums of glyphs: "ab cd " is 8 + 2 + 8 + 2 = 20 and fits a limit of 20, while "abcd "
// is 18 and sends its space on at 16. An added hyphen is not counted: "abc-" would be 16 wide, yet
// it stands at a limit of 12.
const WrapCase WrapCases[] = {
    {"FitsExactlyAtTheWidth", "abc", 12, "abc"},
    {"BreaksAtTheLastSpaceWhichStaysOnItsLine", "ab cd ef", 20, "ab cd \nef"},
    {"ASpaceThatDoesNotFitGoesToTheNewLine", "abcd e", 16, "abcd\n e"},
    {"ManualHyphenIsABreakAfterIt", "ab-cd", 14, "ab-\ncd"},
    {"SoftHyphenTakenShowsAHyphen", "a" + SoftHyphen + "b", 4, "a-\nb"},
    {"SoftHyphenWithHyphensNoneBreaksBare", "a" + SoftHyphen + "b", 4, "a\nb", with(0, 1, 0)},
    {"SoftHyphenNotTakenIsDropped", "a" + SoftHyphen + "b", 20, "ab"},
    {"ZeroWidthSpaceIsAlwaysDropped", "ab" + ZeroWidthSpace + "cd", 100, "abcd"},
    {"ZeroWidthSpaceIsABreak", "ab" + ZeroWidthSpace + "cd", 12, "ab\ncd"},
    {"NoBreakSpaceCarriesBothWords", "x ab" + NoBreakSpace + "cd", 24, "x \nab" + NoBreakSpace + "cd"},
    {"LongWordBreakWordWithoutHyphen", "abcdef", 12, "abc\ndef"},
    {"LongWordBreakWordHyphensAuto", "abcdef", 12, "abc-\ndef", with(0, 1, 2)},
    {"LongWordOverflowNormalStillBreaks", "abcdef", 12, "abc\ndef", with(0, 0, 2)},
    {"InputLineBreakResetsTheWidth", "abc\nabc", 12, "abc\nabc"},
    {"ZeroWidthLeavesTheText", "abc def", 0, "abc def"},
    {"EmptyText", "", 10, ""},
};

INSTANTIATE_TEST_SUITE_P(Font, TextWrapping, ::testing::ValuesIn(WrapCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Colour runs keep colouring the same characters: an inserted line break
// moves the runs behind it on, a dropped optional break moves them back.
TEST_F(FontTest, WrappingMovesTheColourRunsWithTheText)
{
    // Position 5 is the "e". The break goes in at 4, after the space, so the blue run ends at 6
    // and still starts on the "e".
    TextColors runs = {{0, Color::red}, {5, Color::blue}};
    EXPECT_EQ(m_fixed->wrapText("abc defg", 16, {}, &runs), "abc \ndefg");
    EXPECT_EQ(runs, (TextColors{{0, Color::red}, {6, Color::blue}}));

    runs = {{0, Color::red}, {2 + 3, Color::blue}};
    EXPECT_EQ(m_fixed->wrapText("ab" + ZeroWidthSpace + "cd", 100, {}, &runs), "abcd");
    EXPECT_EQ(runs, (TextColors{{0, Color::red}, {2, Color::blue}}));
}

// Runs in order are moved in one pass; runs out of order one by one: both
// end where they colour the same characters, over many breaks, hyphens and
// dropped optional breaks.
TEST_F(FontTest, ColourRunsInAndOutOfOrderMoveAlike)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += (i % 3 ? "word " : "long" + SoftHyphen + "er" + ZeroWidthSpace + "x ");
    TextColors inOrder;
    // A step of 7 bytes puts runs on word starts, inside words and inside multi-byte characters.
    // No two of the values start % 200 + 1 are equal here, so a swapped pair of runs would show.
    for (int start = 0; start < static_cast<int>(text.size()); start += 7)
        inOrder.emplace_back(start, Color::from8bit(start % 200 + 1));
    TextColors reversed(inOrder.rbegin(), inOrder.rend());
    const TextWrapOptions options = with(0, 1, 2);
    const std::string wrapped = m_fixed->wrapText(text, 30, options, &inOrder);
    EXPECT_EQ(m_fixed->wrapText(text, 30, options, &reversed), wrapped);
    // Turned round again, the second list must equal the first run by run, positions and colours
    // alike.
    EXPECT_EQ(TextColors(reversed.rbegin(), reversed.rend()), inOrder);
    EXPECT_GT(std::count(wrapped.begin(), wrapped.end(), '\n'), 20);
}

} // namespace
