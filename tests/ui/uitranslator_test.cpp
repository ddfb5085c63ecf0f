/*
 * Feeds words to the translate functions of Fw and compares the numbers they return. Each table
 * goes through a lambda that turns the function's result into an int, so one helper serves them
 * all. The rows show how the treatment of case, blanks and unknown words differs between the
 * functions.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "ui/uitranslator.h"

namespace
{

struct Case
{
    std::string_view text;
    int expected;
};

// Takes a plain function pointer, to which only lambdas without captures convert.
void expectAll(int (*translate)(std::string_view), std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(translate(c.text), c.expected) << '"' << c.text << '"';
}

TEST(UITranslatorTest, AlignmentsIgnoreCaseAndBlanks)
{
    // Blanks are dropped even between words, but hyphens are not: " Bottom Right " gives 10 and
    // "center-left" the 0 of an unknown word.
    expectAll([](std::string_view t) -> int { return Fw::translateAlignment(t); },
              {{"topLeft", 5}, {"topright", 6}, {"bottomleft", 9}, {" Bottom Right ", 10}, {"BOTTOMRIGHT", 10},
               {"left", 33}, {"right", 34}, {"top", 20}, {"bottom", 24}, {"center", 48}, {"center-left", 0},
               {"", 0}, {"middle", 0}});
}

TEST(UITranslatorTest, AnchorEdgesIgnoreCaseAndBlanks)
{
    expectAll([](std::string_view t) -> int { return Fw::translateAnchorEdge(t); },
              {{"top", 1}, {"Bottom", 2}, {"left", 3}, {"right", 4}, {"verticalCenter", 5},
               {"HORIZONTAL CENTER", 6}, {"centre", 0}, {"none", 0}});
}

TEST(UITranslatorTest, AutoFocusAndStatesAreTrimmedNotStripped)
{
    expectAll([](std::string_view t) -> int { return Fw::translateAutoFocusPolicy(t); },
              {{"first", 1}, {"  LAST ", 2}, {"none", 0}, {"la st", 0}});
    // Unknown states give -1, not 0, and the known ones are separate bits.
    expectAll([](std::string_view t) -> int { return Fw::translateState(t); },
              {{" HOVER ", 4}, {"active", 1}, {"focus", 2}, {"pressed", 8}, {"disabled", 16}, {"checked", 32},
               {"on", 64}, {"first", 128}, {"middle", 256}, {"last", 512}, {"alternate", 1024},
               {"dragging", 2048}, {"hidden", 4096}, {"mobile", 8192}, {"hovered", -1}, {"!hover", -1}, {"", -1}});
}

TEST(UITranslatorTest, CssAlignmentsKeepBlanksAndFallBackToTopLeft)
{
    // Both orders of a hyphenated pair match. Other unmatched text gives 5, as "top-left" does,
    // while empty text and "auto" give 0.
    expectAll([](std::string_view t) -> int { return Fw::translateCssAlignment(t); },
              {{"", 0}, {"auto", 0}, {"top-left", 5}, {"top-right", 6}, {"bottom-left", 9}, {"bottom-right", 10},
               {"left-center", 33}, {"center-left", 33}, {"CENTER-RIGHT", 34}, {"right-center", 34},
               {"top-center", 20}, {"center-top", 20}, {"bottom-center", 24}, {"center-bottom", 24},
               {"center", 48}, {"middle", 48}, {"top left", 5}, {"bottom right", 5}, {" center", 5}});
}

} // namespace
