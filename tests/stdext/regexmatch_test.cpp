/*
 * Pins what the match-all helper returns and when it throws: one row per match with the whole
 * match first, no rows for a pattern that does not compile, and an exception for oversized input.
 */
#include <gtest/gtest.h>

#include <string>

#include "stdext/exception.h"
#include "stdext/regexmatch.h"

namespace {

TEST(RegexMatchAll, RowsOfTheMatchAndItsGroups)
{
    EXPECT_EQ(stdext::regex_match_all("a1b22", "([a-z])(\\d+)"),
              (stdext::RegexRows{{"a1", "a", "1"}, {"b22", "b", "22"}}));
    EXPECT_EQ(stdext::regex_match_all("abc", "("), stdext::RegexRows{});
}

// The refusals are the caller's to report; the Lua global logs them.
TEST(RegexMatchAll, TextsAndPatternsBeyondTheBoundsThrow)
{
    try {
        stdext::regex_match_all(std::string(20000, 'a'), "(((a)))*");
        FAIL() << "no exception";
    } catch (const stdext::exception& e) {
        EXPECT_STREQ(e.what(), "text of 20000 bytes exceeds the limit of 16384 bytes for this pattern");
    }
    // The text is tiny here; it is the length of the pattern that gets refused.
    EXPECT_THROW(stdext::regex_match_all("aaa", std::string(100000, 'a')), stdext::exception);
}

} // namespace
