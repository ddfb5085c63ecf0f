#pragma once

#include <cstdint>
#include <string>

// How wrapping treats a word that does not fit and the special characters,
// in the terms of CSS text wrapping.
struct TextWrapOptions
{
    enum WordBreak : int32_t { WordBreakNormal = 0, BreakAll = 1, KeepAll = 2 };
    enum OverflowWrap : int32_t { OverflowWrapNormal = 0, BreakWord = 1, Anywhere = 2 };
    enum Hyphens : int32_t { HyphensNone = 0, HyphensManual = 1, HyphensAuto = 2 };

    int32_t wordBreak{WordBreakNormal};
    int32_t overflowWrap{BreakWord};
    int32_t hyphens{HyphensManual};
    // U+00A0 glues its neighbours.
    bool noBreakSpaces{true};
    // U+00AD is an optional break that shows a hyphen when taken.
    bool softHyphens{true};
    // U+200B is an optional break.
    bool zeroWidthSpaces{true};
    // U+2060 glues its neighbours.
    bool wordJoiners{true};
    // The text's language ("text-lang"); kept for the caller, wrapping reads no dictionary.
    std::string language;
};
